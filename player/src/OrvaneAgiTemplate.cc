/*
 * Reads a template XML element into its sound directory, language, default context, data sources
 * keyed by alias and step blocks keyed by id, failing on any child element it does not know. The
 * one-attribute elements share loadSingleValue. Data sources and step blocks are built in a fresh
 * object and stored only when they load whole, so getSteps and getDataSource return a loaded entry
 * or nullptr.
 */
#include "player/OrvaneAgiTemplate.h"

#include "agi/OrvaneAgiException.h"
#include "agi/XmlTools.h"
#include "data/DataSourceLoader.h"
#include "data/XmlElementReader.h"

bool OrvaneAgiTemplate::toXML(const char*) { return false; }

bool OrvaneAgiTemplate::loadFromXML(xmlNodePtr node) {
  try {
    // A null node gives false.
    if (node == nullptr) throw OrvaneAgiException(500, "node is null");
  } catch (const OrvaneAgiException&) {
    return false;
  }
  for (xmlNodePtr child = XmlTools::getElementNode(node->children); child != nullptr;
       child = XmlTools::getElementNode(child->next)) {
    // loaded starts false, so an unknown element name fails the template. Loading stops at the
    // first failure and keeps what was stored before it.
    bool loaded = false;
    if (XmlElementReader::nameIs(child, "sound-dir")) {
      loaded = loadSoundDirFromXml(child);
    } else if (XmlElementReader::nameIs(child, "language")) {
      loaded = loadLanguageFromXml(child);
    } else if (XmlElementReader::nameIs(child, "context")) {
      loaded = loadContextFromXml(child);
    } else if (XmlElementReader::nameIs(child, "data-sources")) {
      loaded = loadDataSources(child);
    } else if (XmlElementReader::nameIs(child, "steps")) {
      loaded = loadSteps(child);
    }
    if (!loaded) return false;
  }
  return true;
}

// Every attribute must carry attributeName, and each one found is passed to setter. An element
// with no attribute succeeds without calling setter; one holding a child element fails even after
// setter ran.
bool OrvaneAgiTemplate::loadSingleValue(xmlNodePtr node, const char* attributeName,
                                        void (OrvaneAgiTemplate::*setter)(const char*)) {
  if (node == nullptr) return false;
  for (xmlAttrPtr attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
    if (!XmlElementReader::nameIs(attribute, attributeName)) return false;
    (this->*setter)(XmlElementReader::attributeValue(node, attribute).str().c_str());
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
  // Any attribute on data-sources fails the template.
  if (node->properties != nullptr) return false;  // the element takes no attribute
  for (xmlNodePtr child = XmlTools::getElementNode(node->children); child != nullptr;
       child = XmlTools::getElementNode(child->next)) {
    if (!XmlElementReader::nameIs(child, "data-source")) return false;
    auto dataSource = std::make_unique<OrvaneAgiDataSource>();
    // An alias is required because it is the map key and is copied below.
    if (!DataSourceLoader::load(child, *dataSource) || dataSource->getAlias() == nullptr) return false;
    const std::string alias = dataSource->getAlias();
    dataSources_.emplace(alias, std::move(dataSource));  // the first source of an alias stays
  }
  return true;
}

bool OrvaneAgiTemplate::loadSteps(xmlNodePtr node) {
  auto steps = std::make_unique<OrvaneAgiSteps>();
  if (!steps->loadFromXML(node)) return false;
  // getId is not null here, since OrvaneAgiSteps::loadFromXML rejects a block without an id.
  const std::string id = steps->getId();
  steps_.emplace(id, std::move(steps));  // the first block of an id stays
  return true;
}

const char* OrvaneAgiTemplate::getFilename() const { return filename_.get(); }
void OrvaneAgiTemplate::setFilename(const char* filename) { filename_.set(filename); }
const char* OrvaneAgiTemplate::getSoundDir() const { return soundDir_.get(); }

// Stores the text, then drops one trailing '/' or '\': "sounds/" becomes "sounds", while
// "sounds//" keeps one slash.
void OrvaneAgiTemplate::setSoundDir(const char* soundDir) {
  soundDir_.set(soundDir);
  // A null directory stays null and is not trimmed.
  if (soundDir_.isNull()) return;
  std::string directory = soundDir_.str();
  if (!directory.empty() && (directory.back() == '/' || directory.back() == '\\')) directory.pop_back();
  soundDir_.set(directory);
}

const char* OrvaneAgiTemplate::getLanguage() const { return language_.get(); }
void OrvaneAgiTemplate::setLanguage(const char* language) { language_.set(language); }
const char* OrvaneAgiTemplate::getContext() const { return context_.get(); }
void OrvaneAgiTemplate::setContext(const char* context) { context_.set(context); }

OrvaneAgiTemplate::DataSources& OrvaneAgiTemplate::getDataSources() { return dataSources_; }

// Moves the entries out of the passed map and skips null sources.
void OrvaneAgiTemplate::setDataSources(DataSources dataSources) {
  dataSources_.clear();
  for (DataSources::value_type& entry : dataSources) {
    if (entry.second != nullptr) dataSources_.emplace(entry.first, std::move(entry.second));
  }
}

// A null or unknown id gives nullptr; ids match exactly.
OrvaneAgiSteps* OrvaneAgiTemplate::getSteps(const char* id) const {
  if (id == nullptr) return nullptr;
  StepBlocks::const_iterator found = steps_.find(id);
  return found != steps_.end() ? found->second.get() : nullptr;
}

// A null or unknown alias gives nullptr.
OrvaneAgiDataSource* OrvaneAgiTemplate::getDataSource(const char* alias) const {
  if (alias == nullptr) return nullptr;
  DataSources::const_iterator found = dataSources_.find(alias);
  return found != dataSources_.end() ? found->second.get() : nullptr;
}
