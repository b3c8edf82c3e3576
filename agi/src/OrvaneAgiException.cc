#include "agi/OrvaneAgiException.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

OrvaneAgiException::OrvaneAgiException(int code, const char* format, ...) : code_(code) {
  std::memset(message_, 0, sizeof(message_));
  std::memset(extra_, 0, sizeof(extra_));
  if (format != nullptr) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(message_, sizeof(message_), format, args);
    va_end(args);
  }
}

OrvaneAgiException::OrvaneAgiException(const char* extra, int code, const char* format, ...)
    : code_(code) {
  std::memset(message_, 0, sizeof(message_));
  std::memset(extra_, 0, sizeof(extra_));
  if (format != nullptr) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(message_, sizeof(message_), format, args);
    va_end(args);
  }
  if (extra != nullptr) std::strncpy(extra_, extra, sizeof(extra_) - 1);
}

OrvaneAgiException::~OrvaneAgiException() = default;

const char* OrvaneAgiException::what() const noexcept { return message_; }

int OrvaneAgiException::getCode() const { return code_; }

const char* OrvaneAgiException::getExtra() const { return extra_; }
