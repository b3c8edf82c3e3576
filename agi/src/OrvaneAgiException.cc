#include "agi/OrvaneAgiException.h"

#include <cstdarg>
#include <cstring>
#include <string>

#include "agi/StringTools.h"

OrvaneAgiException::OrvaneAgiException(int code, const char* format, ...) : code_(code) {
  std::memset(message_, 0, sizeof(message_));
  std::memset(extra_, 0, sizeof(extra_));
  va_list args;
  va_start(args, format);
  const std::string text = StringTools::vformat(format, args);
  va_end(args);
  std::memcpy(message_, text.c_str(), text.size());
}

OrvaneAgiException::OrvaneAgiException(const char* extra, int code, const char* format, ...)
    : code_(code) {
  std::memset(message_, 0, sizeof(message_));
  std::memset(extra_, 0, sizeof(extra_));
  va_list args;
  va_start(args, format);
  const std::string text = StringTools::vformat(format, args);
  va_end(args);
  std::memcpy(message_, text.c_str(), text.size());
  if (extra != nullptr) std::strncpy(extra_, extra, sizeof(extra_) - 1);
}

OrvaneAgiException::~OrvaneAgiException() = default;

const char* OrvaneAgiException::what() const noexcept { return message_; }

int OrvaneAgiException::getCode() const { return code_; }

const char* OrvaneAgiException::getExtra() const { return extra_; }
