/*
 * Builds an exception whose what() returns a printf-style message, formatted once at construction
 * and kept in the object's own buffer; the integer code is accepted but ignored.
 */
#include "data/OrvaneExtensionException.h"

#include <cstdarg>
#include <cstring>
#include <string>

#include "agi/StringTools.h"

OrvaneExtensionException::OrvaneExtensionException(int /*code*/, const char* format, ...) {
  std::memset(message_, 0, sizeof(message_));
  va_list args;
  va_start(args, format);
  const std::string text = StringTools::vformat(format, args);
  va_end(args);
  // what() hands out this buffer itself, so the text lives exactly as long as the exception
  // object.
  std::memcpy(message_, text.c_str(), text.size());
}

OrvaneExtensionException::~OrvaneExtensionException() = default;

const char* OrvaneExtensionException::what() const noexcept { return message_; }
