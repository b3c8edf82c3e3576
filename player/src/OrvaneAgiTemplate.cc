#include "player/OrvaneAgiTemplate.h"

#include <cstdlib>
#include <cstring>

#include "PlayerTools.h"
#include "agi/StringTools.h"
#include "agi/OrvaneAgiException.h"
#include "agi/XmlTools.h"
#include "data/OrvaneAgiDataSource.h"

OrvaneAgiTemplate::OrvaneAgiTemplate() = default;

OrvaneAgiTemplate::~OrvaneAgiTemplate() {
  setFilename(nullptr);
  setSoundDir(nullptr);
  setLanguage(nullptr);
  setContext(nullptr);
  clearDataSources();
  for (StepBlocks::value_type& entry : steps_) delete entry.second;
  steps_.clear();
}

void OrvaneAgiTemplate::clearDataSources() {
  for (DataSources::value_type& entry : dataSources_) delete entry.second;
  dataSources_.clear();
}

bool OrvaneAgiTemplate::toXML(const char*) { return false; }

bool OrvaneAgiTemplate::loadFromXML(xmlNodePtr node) {
  try {
    if (node == nullptr) throw OrvaneAgiException(500, "node is null");
  } catch (const OrvaneAgiException&) {
    return false;
  }
  for (xmlNodePtr child = XmlTools::getElementNode(node->children); child != nullptr;
       child = XmlTools::getElementNode(child->next)) {
    bool loaded = false;
    if (PlayerTools::nameIs(child, "sound-dir")) {
      loaded = loadSoundDirFromXml(child);
    } else if (PlayerTools::nameIs(child, "language")) {
      loaded = loadLanguageFromXml(child);
    } else if (PlayerTools::nameIs(child, "context")) {
      loaded = loadContextFromXml(child);
    } else if (PlayerTools::nameIs(child, "data-sources")) {
      loaded = loadDataSources(child);
    } else if (PlayerTools::nameIs(child, "steps")) {
      loaded = loadSteps(child);
    }
    if (!loaded) return false;
  }
  return true;
}

bool OrvaneAgiTemplate::loadSingleValue(xmlNodePtr node, const char* attributeName,
                                        void (OrvaneAgiTemplate::*setter)(const char*)) {
  if (node == nullptr) return false;
  for (xmlAttrPtr attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
    if (!PlayerTools::nameIs(attribute, attributeName)) return false;
    (this->*setter)(PlayerTools::attributeValue(node, attribute).c_str());
  }
  return XmlTools::getElementNode(node->children) == nullptr;  // holds no element
}

bool OrvaneAgiTemplate::loadSoundDirFromXml(xmlNodePtr node) {
  return loadSingleValue(node, "value", &OrvaneAgiTemplate::setSoundDir);
}

bool OrvaneAgiTemplate::loadLanguageFromXml(xmlNodePtr node) {
  return loadSingleValue(node, "value", &OrvaneAgiTemplate::setLanguage);
}

bool OrvaneAgiTemplate::loadContextFromXml(xmlNodePtr node) {
  return loadSingleValue(node, "default", &OrvaneAgiTemplate::setContext);
}

bool OrvaneAgiTemplate::loadDataSources(xmlNodePtr node) {
  if (node->properties != nullptr) return false;  // the element takes no attribute
  for (xmlNodePtr child = XmlTools::getElementNode(node->children); child != nullptr;
       child = XmlTools::getElementNode(child->next)) {
    if (!PlayerTools::nameIs(child, "data-source")) return false;
    OrvaneAgiDataSource* dataSource = new OrvaneAgiDataSource();
    if (!dataSource->loadFromXML(child) || dataSource->getAlias() == nullptr) {
      delete dataSource;
      return false;
    }
    if (dataSources_.count(dataSource->getAlias()) != 0) {
      delete dataSource;  // the first source of an alias stays
      continue;
    }
    dataSources_[dataSource->getAlias()] = dataSource;
  }
  return true;
}

bool OrvaneAgiTemplate::loadSteps(xmlNodePtr node) {
  OrvaneAgiSteps* steps = new OrvaneAgiSteps();
  if (!steps->loadFromXML(node)) {
    delete steps;
    return false;
  }
  if (steps_.count(steps->getId()) != 0) {
    delete steps;  // the first block of an id stays
    return true;
  }
  steps_[steps->getId()] = steps;
  return true;
}

const char* OrvaneAgiTemplate::getFilename() const { return filename_; }
void OrvaneAgiTemplate::setFilename(const char* filename) { StringTools::assign(filename_, filename); }
const char* OrvaneAgiTemplate::getSoundDir() const { return soundDir_; }

void OrvaneAgiTemplate::setSoundDir(const char* soundDir) {
  if (soundDir == nullptr) {
    StringTools::assign(soundDir_, nullptr);
    return;
  }
  std::string directory = soundDir;
  if (!directory.empty() && (directory.back() == '/' || directory.back() == '\\')) directory.pop_back();
  StringTools::assign(soundDir_, directory.c_str());
}

const char* OrvaneAgiTemplate::getLanguage() const { return language_; }
void OrvaneAgiTemplate::setLanguage(const char* language) { StringTools::assign(language_, language); }
const char* OrvaneAgiTemplate::getContext() const { return context_; }
void OrvaneAgiTemplate::setContext(const char* context) { StringTools::assign(context_, context); }

OrvaneAgiTemplate::DataSources& OrvaneAgiTemplate::getDataSources() { return dataSources_; }

void OrvaneAgiTemplate::setDataSources(const DataSources& dataSources) {
  if (&dataSources == &dataSources_) return;
  clearDataSources();
  for (const DataSources::value_type& entry : dataSources) {
    if (entry.second != nullptr) dataSources_[entry.first] = entry.second;
  }
}

OrvaneAgiSteps* OrvaneAgiTemplate::getSteps(const char* id) const {
  if (id == nullptr) return nullptr;
  StepBlocks::const_iterator found = steps_.find(id);
  return found != steps_.end() ? found->second : nullptr;
}

OrvaneAgiDataSource* OrvaneAgiTemplate::getDataSource(const char* alias) const {
  if (alias == nullptr) return nullptr;
  DataSources::const_iterator found = dataSources_.find(alias);
  return found != dataSources_.end() ? found->second : nullptr;
}
