/*
 * Keeps the state of one AGI session: a terminated flag, a default context and debug logger text,
 * a digit-check switch, and the arguments in the order they were appended. Numbers to speak are
 * turned into decimal text and handed to the text overload of sayNumber. A goto target is checked
 * for ',' or '|' before use, and a refusal is reported through verbose.
 */
#include "agi/OrvaneAgiImpl.h"

#include <cstdio>
#include <cstring>

namespace {

// True only for non-null text that holds ',' or '|'; a null pointer counts as holding neither.
bool holdsGotoSeparator(const char* text) { return text != nullptr && std::strpbrk(text, ",|") != nullptr; }

}  // namespace

const char* const OrvaneAgiImpl::DEFAULT_CONTEXT = "vexorn-orvane-alias";

OrvaneAgiImpl::OrvaneAgiImpl() = default;

bool OrvaneAgiImpl::isTerminated() const { return terminated_; }
void OrvaneAgiImpl::setTerminated(bool terminated) { terminated_ = terminated; }
const char* OrvaneAgiImpl::getDefaultContext() const { return defaultContext_.get(); }
void OrvaneAgiImpl::setDefaultContext(const char* context) { defaultContext_.set(context); }
const char* OrvaneAgiImpl::getDebugLogger() const { return debugLogger_.get(); }
void OrvaneAgiImpl::setDebugLogger(const char* path) { debugLogger_.set(path); }
bool OrvaneAgiImpl::getCheckIsDigitDocument() const { return checkIsDigitDocument_; }
void OrvaneAgiImpl::setCheckIsDigitDocument(bool check) { checkIsDigitDocument_ = check; }

void OrvaneAgiImpl::appendArgument(const char* argument) {
  // A null argument is stored as empty text, so each later argument keeps its 1-based number.
  arguments_.emplace_back(argument != nullptr ? argument : "");
}

const char* OrvaneAgiImpl::getArgument(int number) const {
  // With three arguments, numbers 1 to 3 map to indices 0 to 2; 0, a negative number or 4 give
  // nullptr.
  if (number < 1 || static_cast<size_t>(number) > arguments_.size()) return nullptr;
  return arguments_[number - 1].c_str();
}

bool OrvaneAgiImpl::sayNumber(int number) {
  char text[16];
  // Sixteen bytes fit any 32-bit int, e.g. "-2147483648" is 11 characters plus the terminator.
  std::snprintf(text, sizeof(text), "%d", number);
  return sayNumber(text);
}

bool OrvaneAgiImpl::checkGotoTarget(const char* context, const char* extension) {
  // A null context or extension counts as free of separators, so two nulls pass.
  if (!holdsGotoSeparator(context) && !holdsGotoSeparator(extension)) return true;
  verbose("Failure on goto, context %s or extension %s holds ',' or '|'", context != nullptr ? context : "",
          extension != nullptr ? extension : "");
  return false;
}
