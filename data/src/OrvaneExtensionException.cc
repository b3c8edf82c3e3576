#include "data/OrvaneExtensionException.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

OrvaneExtensionException::OrvaneExtensionException(int /*code*/, const char* format, ...) {
  std::memset(message_, 0, sizeof(message_));
  if (format != nullptr) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(message_, sizeof(message_), format, args);
    va_end(args);
  }
}

OrvaneExtensionException::~OrvaneExtensionException() = default;

const char* OrvaneExtensionException::what() const noexcept { return message_; }
