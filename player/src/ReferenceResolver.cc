#include "ReferenceResolver.h"

#include <memory>

#include "data/OrvaneExpression.h"
#include "data/OrvaneVariable.h"
#include "player/OrvaneAgiPlayer.h"

bool ReferenceResolver::resolve(OrvaneAgiPlayerMapperImpl* mapper, const char* text, std::string& out,
                                Mode mode) {
  if (text == nullptr) {
    out.clear();
    return false;
  }
  out = text;
  std::unique_ptr<OrvaneExpression> expression(OrvaneExpression::load(text));
  if (expression == nullptr) return false;
  std::string working = text;
  for (const auto& entry : expression->getVariables()) {
    const OrvaneVariable* variable = entry.second;
    const char* found = variable->getGroup() != nullptr
                            ? mapper->getVariableValue(variable->getGroup(), variable->getField())
                            : mapper->getVariableValue(variable->getField());
    const std::string value = found != nullptr ? found : "";
    const std::string reference = variable->getOriginal();
    switch (mode) {
      case PLAIN:
        OrvaneAgiPlayer::findAndReplaceAll(working, reference, value);
        break;
      case URL:
        OrvaneAgiPlayer::findAndReplaceAll(working, reference, percentEncode(value));
        break;
      case SQL:
      case SQL_BACKSLASH:
        if (!substituteSql(working, reference, value, mode == SQL_BACKSLASH)) return false;
        break;
    }
  }
  out = working;
  return true;
}

std::string ReferenceResolver::percentEncode(const std::string& value) {
  static const char hex[] = "0123456789ABCDEF";
  std::string encoded;
  for (unsigned char c : value) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += hex[c >> 4];
      encoded += hex[c & 0x0F];
    }
  }
  return encoded;
}

bool ReferenceResolver::isNumber(const std::string& value) {
  std::string::size_type i = 0;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) ++i;
  const std::string::size_type digits = i;
  while (i < value.size() && value[i] >= '0' && value[i] <= '9') ++i;
  if (i == digits) return false;
  if (i < value.size() && value[i] == '.') {
    const std::string::size_type decimals = ++i;
    while (i < value.size() && value[i] >= '0' && value[i] <= '9') ++i;
    if (i == decimals) return false;
  }
  return i == value.size();
}

bool ReferenceResolver::substituteSql(std::string& text, const std::string& reference,
                                      const std::string& value, bool backslashes) {
  if (reference.empty()) return true;
  std::string quoted;
  for (char c : value) {
    if (c == '\'' || (backslashes && c == '\\')) quoted += c;
    quoted += c;
  }
  std::string result;
  bool inLiteral = false;
  std::string::size_type i = 0;
  while (i < text.size()) {
    if (text.compare(i, reference.size(), reference) == 0) {
      if (inLiteral) {
        result += quoted;
      } else {
        if (!isNumber(value)) return false;
        result += value;
      }
      i += reference.size();
      continue;
    }
    const char c = text[i];
    if (inLiteral && backslashes && c == '\\' && i + 1 < text.size()) {
      result += text.substr(i, 2);
      i += 2;
      continue;
    }
    if (c == '\'') inLiteral = !inLiteral;
    result += c;
    ++i;
  }
  text = result;
  return true;
}
