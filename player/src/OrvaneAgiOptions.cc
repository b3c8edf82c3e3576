#include "player/OrvaneAgiOptions.h"

#include <cstdlib>

#include "PlayerTools.h"
#include "agi/StringTools.h"
#include "agi/XmlTools.h"

OrvaneAgiOptions::OrvaneAgiOptions() = default;

OrvaneAgiOptions::~OrvaneAgiOptions() {
  clearOptions();
  std::free(variable_);
  std::free(field_);
}

void OrvaneAgiOptions::clearOptions() {
  for (OrvaneAgiOption* option : options_) delete option;
  options_.clear();
}

bool OrvaneAgiOptions::toXML(const char*) { return false; }

bool OrvaneAgiOptions::loadFromXML(xmlNodePtr node) {
  if (node == nullptr) return false;
  for (xmlAttrPtr attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
    const std::string value = PlayerTools::attributeValue(node, attribute);
    if (PlayerTools::nameIs(attribute, "variable")) {
      setVariable(value.c_str());
    } else if (PlayerTools::nameIs(attribute, "field")) {
      setField(value.c_str());
    } else {
      return false;
    }
  }
  for (xmlNodePtr child = XmlTools::getElementNode(node->children); child != nullptr;
       child = XmlTools::getElementNode(child->next)) {
    if (!PlayerTools::nameIs(child, "option")) return false;
    OrvaneAgiOption* option = new OrvaneAgiOption();
    if (!option->loadFromXML(child)) {
      delete option;
      return false;
    }
    options_.push_back(option);
  }
  return !options_.empty();
}

const std::vector<OrvaneAgiOption*>& OrvaneAgiOptions::getOptions() const { return options_; }

void OrvaneAgiOptions::setOptions(const std::vector<OrvaneAgiOption*>& options) {
  if (&options == &options_) return;
  clearOptions();
  for (OrvaneAgiOption* option : options) addOption(option);
}

void OrvaneAgiOptions::addOption(OrvaneAgiOption* option) {
  if (option != nullptr) options_.push_back(option);
}

const char* OrvaneAgiOptions::getVariable() const { return variable_; }
void OrvaneAgiOptions::setVariable(const char* variable) { StringTools::assign(variable_, variable); }
const char* OrvaneAgiOptions::getField() const { return field_; }
void OrvaneAgiOptions::setField(const char* field) { StringTools::assign(field_, field); }
