/*
 * Writes database notice text to standard error unchanged and flushes it.
 */
#include "Notice.h"

#include <cstdio>

void Notice::notice(const char* text) {
  if (text == nullptr) return;
  std::fputs(text, stderr);
  std::fflush(stderr);
}
