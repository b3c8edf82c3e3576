#include "PlayerTools.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

int PlayerTools::decimal(const char* text) {
  if (text == nullptr) return 0;
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  long long value = 0;
  // For a negative number the limit is the magnitude of INT_MIN, one more than INT_MAX, held in
  // long long so it cannot overflow.
  const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
  while (*p >= '0' && *p <= '9') {
    // Digits stop adding once the value reaches the limit and an overshoot is clamped, so
    // "99999999999" gives INT_MAX and "-2147483648" gives exactly INT_MIN.
    if (value < limit) value = value * 10 + (*p - '0');
    if (value > limit) value = limit;
    ++p;
  }
  return static_cast<int>(negative ? -value : value);
}

int PlayerTools::saturatingAdd(int value, int delta) {
  long long sum = static_cast<long long>(value) + delta;
  if (sum > INT_MAX) return INT_MAX;
  if (sum < INT_MIN) return INT_MIN;
  return static_cast<int>(sum);
}

std::string PlayerTools::attributeValue(xmlNodePtr node, xmlAttrPtr attribute) {
  // With inline set to 1 entities are substituted; the returned buffer belongs to the caller and
  // is freed once copied.
  xmlChar* text = xmlNodeListGetString(node->doc, attribute->children, 1);
  std::string value = text != nullptr ? reinterpret_cast<const char*>(text) : "";
  xmlFree(text);
  return value;
}

bool PlayerTools::nameIs(xmlNodePtr node, const char* name) {
  return std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

bool PlayerTools::nameIs(xmlAttrPtr attribute, const char* name) {
  return std::strcmp(reinterpret_cast<const char*>(attribute->name), name) == 0;
}

const char* PlayerTools::printable(const char* text) { return text != nullptr ? text : ""; }
