/*
 * Percent-encodes a string as one path segment: ASCII letters, digits, '-', '_' and '~' pass
 * through unchanged, and every other byte becomes '%' and two uppercase hex digits.
 */
#include "data/PathSegment.h"

std::string PathSegment::encode(const std::string& value) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string segment;
  for (unsigned char c : value) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '~';
    if (plain) {
      segment += static_cast<char>(c);
    } else {
      segment += '%';
      // Example: a space (0x20) gives "%20", and 'a b/' gives "a%20b%2F".
      segment += kHex[c >> 4];
      segment += kHex[c & 0x0F];
    }
  }
  return segment;
}
