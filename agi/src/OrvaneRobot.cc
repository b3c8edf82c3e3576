/*
 * Loads an XML template into two name-to-value maps, one for input variables and one for AGI
 * variables. load reads the file through XmlTools, records the path it resolved, and passes the
 * root to loadFromXML. loadFromXML hands each "inputs" or "agis" element to loadList, and each
 * entry's attributes go through getEntry into store. A failure raised as OrvaneAgiException makes
 * load return false, and the libxml document is freed either way. The lookups return nullptr for
 * an unknown or null name.
 */
#include "agi/OrvaneRobot.h"

#include <libxml/parser.h>

#include <cstring>

#include "agi/OrvaneAgiException.h"
#include "agi/XmlTools.h"

OrvaneRobot::OrvaneRobot() = default;

// Writes nothing and returns false for any argument.
bool OrvaneRobot::toXML(const char*) { return false; }

const char* OrvaneRobot::getFilename() const { return filename_.get(); }

void OrvaneRobot::setFilename(const char* filename) { filename_.set(filename); }

bool OrvaneRobot::load(const char* name) {
  // Declared outside the try block so that a document read before an exception can still be freed
  // below.
  xmlDocPtr document = nullptr;
  bool loaded = false;
  try {
    std::string path;
    document = XmlTools::readAgiFile(name, path);
    // The filename is recorded before the content is checked, so it stays set even when loading
    // then fails.
    setFilename(path.c_str());
    // Turning a false result into an exception sends content errors through the same catch as read
    // errors.
    if (!loadFromXML(xmlDocGetRootElement(document))) {
      throw OrvaneAgiException(409, "Failure on load Orvane Agi Template");
    }
    loaded = true;
  } catch (const OrvaneAgiException&) {
    loaded = false;
  }
  if (document != nullptr) xmlFreeDoc(document);
  return loaded;
}

bool OrvaneRobot::loadFromXML(xmlNodePtr root) {
  if (root == nullptr) return false;
  for (xmlNodePtr child = XmlTools::getElementNode(root->children); child != nullptr;
       child = XmlTools::getElementNode(child->next)) {
    const char* name = reinterpret_cast<const char*>(child->name);
    // "inputs" and "agis" may come in any order and more than once; each occurrence adds to its
    // own map.
    if (std::strcmp(name, "inputs") == 0) {
      loadInputs(child);
    } else if (std::strcmp(name, "agis") == 0) {
      loadAgis(child);
    } else {
      // Any other element ends loading with false, but the entries already stored stay in the
      // maps.
      return false;
    }
  }
  return true;
}

bool OrvaneRobot::loadInputs(xmlNodePtr node) { return loadList(node, "input", false); }

bool OrvaneRobot::loadAgis(xmlNodePtr node) { return loadList(node, "agi", true); }

bool OrvaneRobot::loadList(xmlNodePtr node, const char* entryName, bool agis) {
  if (node == nullptr) return false;
  for (xmlNodePtr child = XmlTools::getElementNode(node->children); child != nullptr;
       child = XmlTools::getElementNode(child->next)) {
    // The first child with another name, or an entry with an unknown attribute, ends the list
    // quietly; the list still counts as loaded.
    if (std::strcmp(reinterpret_cast<const char*>(child->name), entryName) != 0) break;
    if (!getEntry(child, agis)) break;
  }
  return true;
}

bool OrvaneRobot::getInput(xmlNodePtr node) { return getEntry(node, false); }

bool OrvaneRobot::getAgi(xmlNodePtr node) { return getEntry(node, true); }

bool OrvaneRobot::getEntry(xmlNodePtr node, bool agis) {
  if (node == nullptr) return false;
  std::string name;
  std::string value;
  bool hasName = false;
  bool hasValue = false;
  for (xmlAttrPtr attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
    const char* attributeName = reinterpret_cast<const char*>(attribute->name);
    bool isName = std::strcmp(attributeName, "variable") == 0;
    // Only "variable" and "value" are accepted; any other attribute makes the whole entry fail
    // before anything is stored.
    if (!isName && std::strcmp(attributeName, "value") != 0) return false;  // "Unknown property"
    // With inLine set to 1, the attribute's text children are joined into one string; a null
    // result is read as empty text.
    xmlChar* text = xmlNodeListGetString(node->doc, attribute->children, 1);
    std::string content = text != nullptr ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    if (isName) {
      name = content;
      hasName = true;
    } else {
      value = content;
      hasValue = true;
    }
  }
  // An entry that lacks either attribute is skipped but still counts as read. A repeated attribute
  // keeps its last value.
  if (hasName && hasValue) {
    if (agis) {
      setVariableAgi(name.c_str(), value.c_str());
    } else {
      setVariable(name.c_str(), value.c_str());
    }
  }
  return true;
}

bool OrvaneRobot::store(Values& values, const char* name, const char* value) {
  if (name == nullptr) return false;
  // operator[] creates the entry when it is missing, and an existing name is overwritten.
  values[name].set(value);
  return true;
}

const char* OrvaneRobot::lookup(const Values& values, const char* name) {
  if (name == nullptr) return nullptr;
  Values::const_iterator found = values.find(name);
  return found != values.end() ? found->second.get() : nullptr;
}

bool OrvaneRobot::setVariable(const char* name, const char* value) { return store(inputs_, name, value); }

bool OrvaneRobot::setVariableAgi(const char* name, const char* value) {
  return store(agis_, name, value);
}

const char* OrvaneRobot::getVariableValue(const char* name) const { return lookup(inputs_, name); }

const char* OrvaneRobot::getAsteriskVariableValue(const char* name) const {
  return lookup(agis_, name);
}
