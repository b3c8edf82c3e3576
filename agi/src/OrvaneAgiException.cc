/*
 * An exception carrying a numeric code, a printf-style message, and an optional extra text held in
 * a fixed character array. The message and extra members are value-initialised first by the
 * delegated constructor.
 */
#include "agi/OrvaneAgiException.h"

#include <cstdarg>
#include <cstring>

#include "agi/StringTools.h"

OrvaneAgiException::OrvaneAgiException(const char* extra, int code) : message_(), code_(code), extra_() {
  // strncpy stops one byte short of the array, so its zeroed last byte keeps extra_ terminated; a
  // longer text is cut.
  if (extra != nullptr) std::strncpy(extra_, extra, sizeof(extra_) - 1);
}

OrvaneAgiException::OrvaneAgiException(int code, const char* format, ...) : OrvaneAgiException(nullptr, code) {
  ORVANE_FORMAT_ARGUMENTS(message, format);
  setMessage(message);
}

OrvaneAgiException::OrvaneAgiException(const char* extra, int code, const char* format, ...)
    : OrvaneAgiException(extra, code) {
  ORVANE_FORMAT_ARGUMENTS(message, format);
  setMessage(message);
}

void OrvaneAgiException::setMessage(const std::string& message) {
  std::memcpy(message_, message.c_str(), message.size());
}

const char* OrvaneAgiException::what() const noexcept { return message_; }

int OrvaneAgiException::getCode() const { return code_; }

const char* OrvaneAgiException::getExtra() const { return extra_; }
