#ifndef ORVANE_AGI_STRINGTOOLS_H
#define ORVANE_AGI_STRINGTOOLS_H

#include <cstdarg>
#include <string>
#include <vector>

#include "agi/Format.h"

// Text operations shared by the whole suite. A character set is a C text
// whose characters are all removed; a NULL set removes nothing.
class StringTools final {
 public:
  static void ltrim(std::string& text, const char* set);
  static void ltrim(std::string& text);
  static void rtrim(std::string& text, const char* set);
  static void rtrim(std::string& text);
  static void trim(std::string& text, const char* set);
  static void trim(std::string& text);
  static void findAndReplaceAll(std::string& text, const std::string& search,
                                const std::string& replacement);
  static bool findRegex(const char* text, const char* pattern, std::vector<std::string>& out);
  // Well-formed UTF-8: lead bytes C0-DF, E0-EF and F0-F7 take one, two and
  // three continuation bytes (80-BF); ED A0-BF (surrogates) is refused,
  // overlong forms are not. The empty text is valid.
  static bool utf8IsValid(const std::string& text);
  // A message of a client library (a database client, the HTTP client) on
  // one line: each run of line ends and tabs inside it becomes one blank,
  // and runs at either end are dropped. NULL gives the empty text.
  static std::string oneLine(const char* text);
  // Whether the whole of `text` is `word`, ASCII letters compared ignoring
  // case; a NUL inside `text` is a character like any other.
  static bool equalsIgnoreCase(const std::string& text, const char* word);

  // printf-style formatting into a 4096-byte buffer: longer texts are cut at
  // 4095 characters.
  static std::string vformat(const char* format, va_list args);
  static std::string format(const char* format, ...) ORVANE_PRINTF(1, 2);
};

// Inside a printf-style function whose last named parameter is `format`:
// declares `text` as its arguments formatted by StringTools::vformat.
#define ORVANE_FORMAT_ARGUMENTS(text, format)            \
  std::string text;                                      \
  do {                                                   \
    va_list text##Arguments;                             \
    va_start(text##Arguments, format);                   \
    text = StringTools::vformat(format, text##Arguments); \
    va_end(text##Arguments);                             \
  } while (0)

#endif
