// The number readers and text operations of the text tools on outside
// text: typed digits, attribute and setting values, "H:M:S" times. Besides
// running them, the target checks the readers against the C library's.
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzInput.h"
#include "agi/Format.h"
#include "agi/NumberTools.h"
#include "agi/StringTools.h"

namespace {

std::string format(const char* pattern, ...) ORVANE_PRINTF(1, 2);

std::string format(const char* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  std::string text = StringTools::vformat(pattern, args);
  va_end(args);
  return text;
}

void check(bool condition) {
  if (!condition) std::abort();
}

// atoi's reading, saturated to the range of int.
int expectedInt(const char* text) {
  errno = 0;
  const long long value = std::strtoll(text, nullptr, 10);
  return NumberTools::clamp(value);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Three colon-separated runs of digits and nothing else.
bool isHms(const char* text) {
  const char* p = text;
  for (int field = 0; field < 3; ++field) {
    if (!isDigit(*p)) return false;
    while (isDigit(*p)) ++p;
    if (*p != (field < 2 ? ':' : '\0')) return false;
    if (field < 2) ++p;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzInput input(data, size);
  const std::string& text = input.text();
  const char* c = text.c_str();

  check(NumberTools::toInt(c) == expectedInt(c));

  const char* end = nullptr;
  const int digits = NumberTools::readDigits(c, &end);
  check(end == c + std::strspn(c, "0123456789"));
  check(digits == (end == c ? 0 : expectedInt(std::string(c, end).c_str())));

  int seconds = -1;
  check(NumberTools::hmsToSeconds(c, &seconds) == isHms(c));

  if (size >= 2 * sizeof(int)) {
    int a;
    int b;
    std::memcpy(&a, data, sizeof(int));
    std::memcpy(&b, data + sizeof(int), sizeof(int));
    check(NumberTools::saturatingAdd(a, b) == NumberTools::clamp(static_cast<long long>(a) + b));
  }

  std::string trimmed = text;
  StringTools::trim(trimmed);
  check(trimmed.empty() || (trimmed.front() != ' ' && trimmed.back() != ' '));
  check(text.find(trimmed) != std::string::npos);

  if (input.head().size() >= 2) {
    std::string replaced = input.body();
    StringTools::findAndReplaceAll(replaced, input.head()[0], input.head()[1]);
  }

  const std::string formatted = format("%s", c);
  check(formatted == std::string(c).substr(0, 4095));
  return 0;
}
