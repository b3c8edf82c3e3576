/*
 * Keeps one call's marks in a sorted map and fills it from "mark::" arguments and from the AGI
 * environment.
 */
#include "module/CallMarks.h"

#include <regex.h>

#include <cstdio>
#include <cstring>

void CallMarks::setMark(const char* name, const char* value) {
  // Building a std::string from a null pointer is undefined behaviour, so either NULL stops here.
  if (name == nullptr || value == nullptr) return;
  marks_[name] = value;
}

// Takes any pair as given, including an empty name.
void CallMarks::setMark(const std::string& name, const std::string& value) { marks_[name] = value; }

const char* CallMarks::getMark(const char* name) const {
  if (name == nullptr) return nullptr;
  Map::const_iterator found = marks_.find(name);
  return found != marks_.end() ? found->second.c_str() : nullptr;
}

const CallMarks::Map& CallMarks::getMarks() const { return marks_; }

bool CallMarks::readArgument(const char* argument) {
  if (argument == nullptr) return false;
  // POSIX syntax: ".+?" is an optional ".+", so this finds "mark::", any
  // text, then a ':' followed by at least one character.
  regex_t expression;
  // The expression is compiled on every call and freed after matching. A compile failure counts as
  // no mark.
  if (regcomp(&expression, "mark::.+?:.+", REG_EXTENDED) != 0) return false;
  // REG_NOTBOL only affects '^', which the expression does not use, so the match may start
  // anywhere in the text.
  const bool isMark = regexec(&expression, argument, 0, nullptr, REG_NOTBOL) == 0;
  regfree(&expression);
  if (!isMark) return false;

  const std::string text = argument;
  // For "mark::lang:pt:br" the name is "lang" and the value is "pt:br". For "mark:::x" the name is
  // empty and the value is "x".
  const std::string::size_type separator = text.find("::");
  if (separator == std::string::npos) return false;
  const std::string::size_type nameStart = separator + 2;
  const std::string::size_type colon = text.find(':', nameStart);
  if (colon == std::string::npos) return false;
  setMark(text.substr(nameStart, colon - nameStart), text.substr(colon + 1));
  return true;
}

void CallMarks::loadMark(OrvaneAgiImpl& agi, IModuleIvr& module) {
  setMark("state", "ready");
  // The values are not stored here. They become marks only if the module's onReadArgument stores
  // them; the base class ignores them.
  for (int n = 1; n <= 9; ++n) {
    const std::string name = "var" + std::to_string(n);
    const char* value = agi.getAsteriskVariable(name.c_str());
    if (value == nullptr) break;
    module.onReadArgument(value);
  }
}
