/*
 * Small string helpers: trimming by a set of characters, replacing every occurrence, capturing
 * POSIX extended regex matches, flattening control characters to single spaces, comparing
 * case-insensitively, checking UTF-8 byte structure, and printf-style formatting into a fixed
 * buffer. Each function stands alone and keeps no state between calls.
 */
#include "agi/StringTools.h"

#include <regex.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

void StringTools::ltrim(std::string& text, const char* set) {
  // A null set leaves the text as it is. When every character is in the set, find_first_not_of
  // gives npos and erase(0, npos) empties the text.
  if (set == nullptr) return;
  text.erase(0, text.find_first_not_of(set));
}

void StringTools::ltrim(std::string& text) { ltrim(text, " "); }

void StringTools::rtrim(std::string& text, const char* set) {
  if (set == nullptr) return;
  std::string::size_type last = text.find_last_not_of(set);
  // npos means every character is in the set, so nothing is kept.
  if (last == std::string::npos) {
    text.clear();
  } else {
    text.erase(last + 1);
  }
}

void StringTools::rtrim(std::string& text) { rtrim(text, " "); }

void StringTools::trim(std::string& text, const char* set) {
  ltrim(text, set);
  rtrim(text, set);
}

void StringTools::trim(std::string& text) { trim(text, " "); }

void StringTools::findAndReplaceAll(std::string& text, const std::string& search,
                                    const std::string& replacement) {
  // An empty search would match at the same position forever, so it is refused.
  if (search.empty()) return;
  std::string::size_type position = 0;
  while ((position = text.find(search, position)) != std::string::npos) {
    text.replace(position, search.size(), replacement);
    // Searching resumes after the inserted text, so a replacement that contains the search is not
    // matched again. For example, "aa" replacing "a" in "aaa" gives "aaaaaa".
    position += replacement.size();
  }
}

// Finds at most two successive matches. For each one it appends the whole match and then its
// groups, stopping at the first unset group. With the pattern "([a-z]+)=([0-9]+)" and the text
// "a=1 b=2", out holds "a=1", "a", "1", "b=2", "b", "2". It returns false for a null argument or a
// pattern that does not compile, and true even when nothing matches. REG_NOTBOL keeps '^' from
// matching at the start of the text or of the rest.
bool StringTools::findRegex(const char* text, const char* pattern, std::vector<std::string>& out) {
  out.clear();
  if (text == nullptr || pattern == nullptr) return false;
  regex_t regex;
  if (regcomp(&regex, pattern, REG_EXTENDED) != 0) return false;
  const char* rest = text;
  for (int search = 0; search < 2; ++search) {
    regmatch_t matches[3];
    int status = regexec(&regex, rest, 3, matches, REG_NOTBOL);
    if (status == REG_NOMATCH) break;
    // Any other regexec failure is printed to stderr and thrown, after the compiled pattern is
    // freed.
    if (status != 0) {
      char message[101] = {0};
      regerror(status, &regex, message, sizeof(message));
      std::fprintf(stderr, "%s\n", message);
      regfree(&regex);
      throw std::runtime_error(message);
    }
    for (int i = 0; i < 3 && matches[i].rm_so != -1; ++i) {
      out.emplace_back(rest + matches[i].rm_so, matches[i].rm_eo - matches[i].rm_so);
    }
    rest += matches[0].rm_eo;
  }
  regfree(&regex);
  return true;
}

std::string StringTools::oneLine(const char* text) {
  std::string line;
  if (text == nullptr) return line;
  bool broken = false;
  // A run of CR, LF or tab becomes one space, and only between kept characters. For example,
  // "\tab\r\ncd\n" gives "ab cd". Ordinary spaces are kept as they are.
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == '\r' || *c == '\n' || *c == '\t') {
      broken = true;
      continue;
    }
    if (broken && !line.empty()) line += ' ';
    broken = false;
    line += *c;
  }
  return line;
}

bool StringTools::equalsIgnoreCase(const std::string& text, const char* word) {
  // A null word is never equal. Different lengths end the check before any character is compared.
  if (word == nullptr || text.size() != std::strlen(word)) return false;
  for (std::string::size_type i = 0; i < text.size(); ++i) {
    const unsigned char a = static_cast<unsigned char>(text[i]);
    const unsigned char b = static_cast<unsigned char>(word[i]);
    if (a != b && std::tolower(a) != std::tolower(b)) return false;
  }
  return true;
}

bool StringTools::utf8IsValid(const std::string& text) {
  const std::string::size_type length = text.size();
  std::string::size_type position = 0;
  while (position < length) {
    const unsigned char lead = static_cast<unsigned char>(text[position]);
    std::string::size_type continuations;
    // The lead byte fixes how many continuation bytes follow. A stray continuation byte
    // (0x80–0xBF) or a byte of 0xF8 and above as a lead fails.
    if (lead < 0x80) {
      continuations = 0;
    } else if (lead >= 0xC0 && lead <= 0xDF) {
      continuations = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      continuations = 2;
    } else if (lead >= 0xF0 && lead <= 0xF7) {
      continuations = 3;
    } else {
      return false;
    }
    // This counts the bytes left after the lead, so a sequence cut off by the end of the text
    // fails.
    if (length - position - 1 < continuations) return false;
    for (std::string::size_type i = 1; i <= continuations; ++i) {
      const unsigned char next = static_cast<unsigned char>(text[position + i]);
      if (next < 0x80 || next > 0xBF) return false;
      // After the lead 0xED, a second byte of 0xA0 or more encodes U+D800–U+DFFF, the UTF-16
      // surrogates, which UTF-8 does not allow.
      if (i == 1 && lead == 0xED && (next & 0xA0) == 0xA0) return false;
    }
    position += continuations + 1;
  }
  return true;
}

std::string StringTools::format(const char* format, ...) {
  ORVANE_FORMAT_ARGUMENTS(text, format);
  return text;
}

std::string StringTools::vformat(const char* format, va_list args) {
  char buffer[4096] = {0};
  // A null format yields an empty string. Longer output is cut at 4095 characters, since vsnprintf
  // always ends the buffer with '\0'.
  if (format == nullptr) return buffer;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::vsnprintf(buffer, sizeof(buffer), format, args);
#pragma GCC diagnostic pop
  return buffer;
}
