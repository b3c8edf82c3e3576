/*
 * Integer parsing and arithmetic that stop at the int range instead of overflowing, a parser for
 * clock times, and a short round-trip text for doubles. hmsToSeconds is built on readDigits and
 * clamp.
 */
#include "agi/NumberTools.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <limits>
#include <sstream>

// Reads unsigned digits only, with no sign or blanks, and a NULL text reads nothing and gives 0.
// Once the value reaches INT_MAX, later digits are still consumed but ignored, so *end always
// lands after the last digit.
int NumberTools::readDigits(const char* text, const char** end) {
  long long value = 0;
  const char* p = text;
  if (p != nullptr) {
    while (*p >= '0' && *p <= '9') {
      if (value < INT_MAX) value = value * 10 + (*p - '0');
      if (value > INT_MAX) value = INT_MAX;
      ++p;
    }
  }
  if (end != nullptr) *end = p;
  return static_cast<int>(value);
}

int NumberTools::toInt(const char* text) {
  if (text == nullptr) return 0;
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  long long value = 0;
  // A negative number may reach the magnitude 2147483648, so "-2147483648" gives INT_MIN, while
  // "+9999999999" stops at INT_MAX.
  const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
  while (*p >= '0' && *p <= '9') {
    if (value < limit) value = value * 10 + (*p - '0');
    if (value > limit) value = limit;
    ++p;
  }
  return static_cast<int>(negative ? -value : value);
}

int NumberTools::saturatingAdd(int value, int delta) {
  return clamp(static_cast<long long>(value) + delta);
}

int NumberTools::clamp(long long value) {
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// Each field needs at least one digit, and the text must end after the third field, so "1:2" and
// "1:2:3x" fail. Example: "1:02:03" gives 3723. Minutes and seconds are not range-checked, so
// "0:90:00" gives 5400.
bool NumberTools::hmsToSeconds(const char* text, int* seconds) {
  if (text == nullptr) return false;
  long long fields[3] = {0, 0, 0};
  const char* p = text;
  for (int i = 0; i < 3; ++i) {
    if (*p < '0' || *p > '9') return false;
    fields[i] = readDigits(p, &p);
    if (*p != (i < 2 ? ':' : '\0')) return false;
    if (i < 2) ++p;
  }
  if (seconds != nullptr) *seconds = clamp(fields[0] * 3600 + fields[1] * 60 + fields[2]);
  return true;
}

std::string NumberTools::doubleText(double value) {
  std::string text;
  // Starts at 6 significant digits and adds one at a time until the text reads back as the same
  // double, up to max_digits10, which always round-trips. A whole-number value ends the loop after
  // the first try.
  for (int digits = 6; digits <= std::numeric_limits<double>::max_digits10; ++digits) {
    std::ostringstream out;
    out << std::setprecision(digits) << value;
    text = out.str();
    if (value == std::floor(value) || std::strtod(text.c_str(), nullptr) == value) break;
  }
  return text;
}
