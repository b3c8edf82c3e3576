#ifndef ORVANE_AGI_NUMBERTOOLS_H
#define ORVANE_AGI_NUMBERTOOLS_H

// Number reading that never overflows: values beyond an int's range are
// kept at INT_MAX (or INT_MIN), as every reader of typed digits, attributes
// and settings in the suite expects.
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
};

#endif
