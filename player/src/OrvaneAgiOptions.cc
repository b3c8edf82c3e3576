/*
 * A menu holds the variable, and optional field, it tests, plus an ordered list of options.
 * loadFromXML reads those attributes and each option child. choose fetches the tested value
 * through the mapper, walks the options in order and returns the first whose test passes; the
 * caller then executes it. The menu owns its options through unique_ptr.
 */
#include "player/OrvaneAgiOptions.h"

#include <strings.h>

#include <string>

#include "agi/NumberTools.h"
#include "agi/OrvaneAgiException.h"
#include "agi/XmlTools.h"
#include "data/XmlElementReader.h"
#include "player/OrvaneAgiPlayerMapperImpl.h"
#include "player/OrvaneAgiStep.h"

bool OrvaneAgiOptions::toXML(const char*) { return false; }

bool OrvaneAgiOptions::loadFromXML(xmlNodePtr node) {
  if (node == nullptr) return false;
  static const XmlElementReader::Attribute<OrvaneAgiOptions> kAttributes[] = {
      {"variable", &OrvaneAgiOptions::setVariable},
      {"field", &OrvaneAgiOptions::setField},
  };
  if (!XmlElementReader::loadAttributes(node, *this, kAttributes, XmlElementReader::EmptyAsText)) {
    return false;
  }
  // Every child element must be an option. Any other name, or an option that fails to load,
  // rejects the menu. Options loaded before the failure stay in options_.
  for (xmlNodePtr child = XmlTools::getElementNode(node->children); child != nullptr;
       child = XmlTools::getElementNode(child->next)) {
    if (!XmlElementReader::nameIs(child, "option")) return false;
    auto option = std::make_unique<OrvaneAgiOption>();
    if (!option->loadFromXML(child)) return false;
    options_.push_back(std::move(option));
  }
  // A menu without a single option is invalid.
  return !options_.empty();
}

// Throws OrvaneAgiException 409 when no variable is set, and returns NULL when no option matches.
OrvaneAgiOption* OrvaneAgiOptions::choose(OrvaneAgiPlayerMapperImpl* mapper) const {
  const char* variable = getVariable();
  if (variable == nullptr) throw OrvaneAgiException(409, "Variable is empty in type options");

  const char* found = mapper->getVariableValue(variable, getField());
  bool present = found != nullptr;
  std::string value = present ? found : "";
  char reserved[32];
  // A reserved date or time name, such as "#week::now", is used only when the variable gives
  // nothing, an empty text or "0". Any other stored value wins over it.
  if ((!present || value.empty() || strcasecmp(value.c_str(), "0") == 0) &&
      OrvaneAgiStep::solveReservedVariable(variable, reserved, sizeof(reserved))) {
    value = reserved;
    present = true;
    mapper->verbose("options  => %s resolve reserved value", value.c_str());
  }
  mapper->verbose("options  => %s recognized value", value.c_str());
  // value stays empty when nothing was found, so the tests below then compare against "".
  if (!present) mapper->verbose("options variable is empty");

  for (const std::unique_ptr<OrvaneAgiOption>& option : options_) {
    std::string tests[3];
    const char* written[3] = {option->getEqual(), option->getLessThan(), option->getGreaterThan()};
    // Each written test is resolved: a reserved name becomes its value, and other text goes
    // through _${group.field} substitution. The result is cut to 31 characters, the longest text
    // the 32-byte reserved buffer holds.
    for (int i = 0; i < 3; ++i) {
      if (written[i] == nullptr) continue;
      if (OrvaneAgiStep::solveReservedVariable(written[i], reserved, sizeof(reserved))) {
        tests[i] = reserved;
      } else {
        mapper->resolveVariable(written[i], tests[i]);
      }
      if (tests[i].size() > 31) tests[i].resize(31);
    }
    const std::string& equal = tests[0];
    const std::string& lessThan = tests[1];
    const std::string& greaterThan = tests[2];
    bool chosen = false;
    // eq takes precedence. When it is written, lt and gt are ignored and the two texts must match
    // exactly, letter case included.
    if (written[0] != nullptr) {
      if (equal == value) {
        mapper->verbose("options => %s == option => %s", value.c_str(), equal.c_str());
        chosen = true;
      }
    } else {
      // Without eq the tests are numeric and their bounds exclusive: with lt="5" and gt="1",
      // values 2 to 4 match and 5 does not. An option with no test matches any value, so it hides
      // every option placed after it.
      const int number = NumberTools::toInt(value.c_str());
      const int lt = NumberTools::toInt(lessThan.c_str());
      const int gt = NumberTools::toInt(greaterThan.c_str());
      if (written[1] != nullptr && written[2] != nullptr) {
        if (gt < number && number < lt) {
          mapper->verbose("options  => %d > %d (gt) and < %d (lt)", number, gt, lt);
          chosen = true;
        }
      } else if (written[1] != nullptr) {
        if (number < lt) {
          mapper->verbose("options  => %d < %d (lt)", number, lt);
          chosen = true;
        }
      } else if (written[2] != nullptr) {
        if (gt < number) {
          mapper->verbose("options  => %d > %d (gt)", number, gt);
          chosen = true;
        }
      } else {
        mapper->verbose("options  => %s default value", value.c_str());
        chosen = true;
      }
    }
    // The first option that matches wins; later options are not tested.
    if (chosen) return option.get();
  }
  return nullptr;
}

const OrvaneAgiOptions::Options& OrvaneAgiOptions::getOptions() const { return options_; }

// Replaces the list. addOption drops NULL entries.
void OrvaneAgiOptions::setOptions(Options options) {
  options_.clear();
  for (std::unique_ptr<OrvaneAgiOption>& option : options) addOption(std::move(option));
}

void OrvaneAgiOptions::addOption(std::unique_ptr<OrvaneAgiOption> option) {
  if (option != nullptr) options_.push_back(std::move(option));
}

const char* OrvaneAgiOptions::getVariable() const { return variable_.get(); }
void OrvaneAgiOptions::setVariable(const char* variable) { variable_.set(variable); }
const char* OrvaneAgiOptions::getField() const { return field_.get(); }
void OrvaneAgiOptions::setField(const char* field) { field_.set(field); }
