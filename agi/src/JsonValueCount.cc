#include "agi/JsonValueCount.h"

namespace {

// The count of [begin, end), read no further than past `limit`. Strings and
// comments are skipped as the JSON reader skips them: a string ends at the
// first quote not escaped by a backslash, a "/*" comment at the next "*/",
// a "//" comment at the line's end.
size_t countUpTo(const char* begin, const char* end, size_t limit) {
  size_t values = 1;
  const char* p = begin;
  while (p < end && values <= limit) {
    const char c = *p++;
    if (c == '"') {
      while (p < end) {
        const char inside = *p++;
        if (inside == '\\') {
          if (p < end) ++p;
        } else if (inside == '"') {
          break;
        }
      }
    } else if (c == '/' && p < end && *p == '*') {
      ++p;
      while (p < end && !(p[0] == '*' && p + 1 < end && p[1] == '/')) ++p;
      p = p < end ? p + 2 : end;
    } else if (c == '/' && p < end && *p == '/') {
      while (p < end && *p != '\n' && *p != '\r') ++p;
    } else if (c == '[' || c == '{' || c == ',') {
      ++values;
    }
  }
  return values;
}

}  // namespace

size_t JsonValueCount::count(const char* begin, const char* end) {
  return countUpTo(begin, end, static_cast<size_t>(-1) - 1);
}

bool JsonValueCount::atMost(const char* begin, const char* end, size_t limit) {
  return countUpTo(begin, end, limit) <= limit;
}
