/*
 * Stands in for the live AGI when no Asterisk is present. Each action writes one line, naming the
 * operation and its arguments, to an output stream (standard output by default) and sends nothing
 * else. Values come from a robot file loaded through loadRobot: input reads robot variables, and
 * getAsteriskVariable and getVariable read the robot's Asterisk variables.
 */
#include "agi/OrvaneAgiEmulator.h"

#include <cstdlib>
#include <cstring>

#include "agi/StringTools.h"

OrvaneAgiEmulator::OrvaneAgiEmulator() : OrvaneAgiEmulator(std::cout) {}

OrvaneAgiEmulator::OrvaneAgiEmulator(std::ostream& out) : out_(out) {}

OrvaneAgiEmulator::~OrvaneAgiEmulator() = default;

bool OrvaneAgiEmulator::loadRobot(const char* name) { return robot_.load(name); }

// A NULL text writes nothing and returns false, which is how the actions that use line turn down a
// NULL argument.
bool OrvaneAgiEmulator::line(const char* operation, const char* text) {
  if (text == nullptr) return false;
  out_ << operation << ' ' << text << std::endl;
  return true;
}

bool OrvaneAgiEmulator::setLanguage(const char* language) { return line("setLanguage", language); }

void OrvaneAgiEmulator::verbose(const char* format, ...) {
  if (format == nullptr) return;
  ORVANE_FORMAT_ARGUMENTS(text, format);
  line("verbose", text.c_str());
}

void OrvaneAgiEmulator::hangup() { out_ << "hangup" << std::endl; }

bool OrvaneAgiEmulator::answer() {
  out_ << "answer" << std::endl;
  return true;
}

bool OrvaneAgiEmulator::sayDigits(const char* digits) { return line("sayDigits", digits); }

bool OrvaneAgiEmulator::sayNumber(const char* number) { return line("sayNumber", number); }

bool OrvaneAgiEmulator::dial(const char* dialString) { return line("dial", dialString); }

bool OrvaneAgiEmulator::sayTime(const char* time) { return line("sayTime", time); }

// Writes two lines, getVariable and then getAsteriskVariable, because the lookup goes through
// getAsteriskVariable.
char* OrvaneAgiEmulator::getVariable(const char* name) {
  if (!line("getVariable", name)) return nullptr;
  const char* value = getAsteriskVariable(name);
  return value != nullptr ? strdup(value) : nullptr;
}

bool OrvaneAgiEmulator::setVariable(const char* name, const char* value) {
  if (name == nullptr) return false;
  out_ << "setVariable " << name << ' ' << (value != nullptr ? value : "") << std::endl;
  return true;
}

bool OrvaneAgiEmulator::transfer(const char* destination) {
  if (destination == nullptr) return false;
  setTerminated(true);
  return line("transfer", destination);
}

// Only logs the request: out is left as it was and no keys are read. A NUL terminator is left out
// of the line.
bool OrvaneAgiEmulator::getDtmf(std::string&, int maximum, int timeout, char terminator) {
  out_ << "getDtmf " << maximum << ' ' << timeout << ' ';
  if (terminator != '\0') out_ << terminator;
  out_ << std::endl;
  return true;
}

char* OrvaneAgiEmulator::input(const char* name, int maximum, int timeout, const char* prompt,
                               int mode) {
  if (name == nullptr) return nullptr;
  out_ << "input " << name << ' ' << maximum << ' ' << timeout << ' '
       << (prompt != nullptr ? prompt : "") << ' ' << mode << std::endl;
  const char* value = robot_.getVariableValue(name);
  if (value == nullptr) {
    verbose("Failure on get from robot variable: %s", name);
    return nullptr;
  }
  verbose("Success on get from robot variable: %s -> %s", name, value);
  return strdup(value);
}

void OrvaneAgiEmulator::noop(const char* format, ...) {
  if (format == nullptr) return;
  ORVANE_FORMAT_ARGUMENTS(text, format);
  out_ << "noop" << text << std::endl;
}

// A fixed version of 13, as if a live Asterisk 13 answered.
int OrvaneAgiEmulator::getAsteriskVersion() { return 13; }

const char* OrvaneAgiEmulator::getAsteriskVariable(const char* name) {
  if (!line("getAsteriskVariable", name)) return nullptr;
  // The name is trimmed for the robot lookup, while the logged line shows the name as given.
  std::string key = name;
  StringTools::trim(key);
  return robot_.getAsteriskVariableValue(key.c_str());
}

bool OrvaneAgiEmulator::playback(const char* file) { return line("playback", file); }

bool OrvaneAgiEmulator::background(const char* file) { return line("background", file); }

bool OrvaneAgiEmulator::jump(const char* label) {
  if (!line("jump", label)) return false;
  const char* context = getDefaultContext() != nullptr ? getDefaultContext() : DEFAULT_CONTEXT;
  return goTo(context, label, "s");
}

// Here all three parts must be non-NULL before anything is checked or written.
bool OrvaneAgiEmulator::goTo(const char* context, const char* extension, const char* priority) {
  if (context == nullptr || extension == nullptr || priority == nullptr) return false;
  if (!checkGotoTarget(context, extension)) return false;
  out_ << "goTo " << context << ' ' << extension << ' ' << priority << std::endl;
  return true;
}
