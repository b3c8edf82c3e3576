#ifndef ORVANE_AGI_NUMBERTOOLS_H
#define ORVANE_AGI_NUMBERTOOLS_H

#include <string>

// Number reading that never overflows: values beyond an int's range are
// kept at INT_MAX (or INT_MIN), as every reader of typed digits, attributes
// and settings in the suite expects; and the text of a number read as a
// double.
class NumberTools final {
 public:
  // Leading digits of `text` (no blanks, no sign); `end`, when given, is set
  // to the first character after them. NULL reads as 0.
  static int readDigits(const char* text, const char** end = nullptr);
  // Leading blanks, an optional sign, then digits, as atoi reads them but
  // saturating. NULL and texts without digits read as 0.
  static int toInt(const char* text);
  static int saturatingAdd(int value, int delta);
  static int clamp(long long value);
  // "H:M:S" (digits only, each field any length) as seconds since midnight,
  // saturating; false for any other text.
  static bool hmsToSeconds(const char* text, int* seconds);
  // A whole number, and one that six significant digits give back, keep a
  // stream's default text (2.5, 0.1, 1e-07, 1e+21); any other takes the
  // fewest further digits that read back as the same number (89.9 stays
  // 89.9, 1234567.5 is not 1.23457e+06).
  static std::string doubleText(double value);
};

#endif
