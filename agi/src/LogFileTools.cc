/*
 * Appends a text to a file, opening and closing it on each call, and reports a failure on stderr
 * and, when an AGI is given, on its verbose channel.
 */
#include "agi/LogFileTools.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "agi/OrvaneAgiImpl.h"

bool LogFileTools::append(OrvaneAgiImpl* agi, const char* path, const char* content) {
  FILE* file = std::fopen(path, "a");
  if (file == nullptr) {
    const int error = errno;
    // The verbose channel reaches no one unless the console asks for it.
    std::fprintf(stderr, "logger: failure on open to write %s, %s\n", path, std::strerror(error));
    if (agi != nullptr) agi->verbose("logger: failure on open to write %s, %s", path, std::strerror(error));
    return false;
  }
  // Success needs every byte written and a successful fclose, since buffered data may only fail to
  // reach the file when it is closed.
  const size_t length = std::strlen(content);
  const size_t written = std::fwrite(content, 1, length, file);
  const bool closed = std::fclose(file) == 0;
  if (written < length || !closed) {
    if (agi != nullptr) agi->verbose("logger: failure on write in %s, %s", path, content);
    return false;
  }
  return true;
}
