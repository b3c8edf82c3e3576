#include "ReferenceResolver.h"

#include <cctype>
#include <memory>

#include "data/OrvaneExpression.h"
#include "data/OrvaneVariable.h"
#include "player/OrvaneAgiPlayerMapperImpl.h"

bool ReferenceResolver::resolve(OrvaneAgiPlayerMapperImpl* mapper, const char* text, std::string& out,
                                Mode mode) {
  if (text == nullptr) {
    out.clear();
    return false;
  }
  out = text;
  std::unique_ptr<OrvaneExpression> expression(OrvaneExpression::load(text));
  if (expression == nullptr) return false;
  Values values;
  for (const auto& entry : expression->getVariables()) {
    const OrvaneVariable* variable = entry.second.get();
    const char* found = variable->getGroup() != nullptr
                            ? mapper->getVariableValue(variable->getGroup(), variable->getField())
                            : mapper->getVariableValue(variable->getField());
    std::string value = found != nullptr ? found : "";
    values.emplace(entry.first, mode == URL ? percentEncode(value) : std::move(value));
  }
  if (mode == SQL || mode == SQL_BACKSLASH) return substituteSql(out, values, mode);

  std::string result;
  std::string::size_type copied = 0;
  for (std::string::size_type at = out.find("_${"); at != std::string::npos; at = out.find("_${", at)) {
    const Values::value_type* reference = referenceAt(out, at, values);
    if (reference == nullptr) {
      ++at;
      continue;
    }
    result.append(out, copied, at - copied);
    result += reference->second;
    at += reference->first.size();
    copied = at;
  }
  result.append(out, copied, std::string::npos);
  out = std::move(result);
  return true;
}

const ReferenceResolver::Values::value_type* ReferenceResolver::referenceAt(const std::string& text,
                                                                           std::string::size_type position,
                                                                           const Values& values) {
  if (text.compare(position, 3, "_${") != 0) return nullptr;
  const std::string::size_type close = text.find('}', position + 3);
  if (close == std::string::npos) return nullptr;
  const Values::const_iterator found = values.find(text.substr(position, close + 1 - position));
  return found != values.end() ? &*found : nullptr;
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

bool ReferenceResolver::substituteSql(std::string& text, const Values& values, Mode mode) {
  // Where the scan stands in the statement. Only a single-quoted literal
  // takes a quoted value; anywhere else (plain SQL, identifiers, comments) a
  // value must be a number, so it can neither end a comment nor open code.
  enum State { CODE, LITERAL, DOUBLE_QUOTED, BACKTICK, LINE_COMMENT, BLOCK_COMMENT };
  const bool backslashes = mode == SQL_BACKSLASH;
  // PostgreSQL and MS SQL Server nest block comments; MySQL does not.
  const bool nestedComments = !backslashes;
  State state = CODE;
  int commentDepth = 0;
  bool escapes = false;  // whether a backslash escapes inside the literal
  std::string::size_type closedAt = std::string::npos;  // end of the last literal
  std::string result;
  std::string::size_type i = 0;
  while (i < text.size()) {
    const Values::value_type* reference = text[i] == '_' ? referenceAt(text, i, values) : nullptr;
    if (reference != nullptr) {
      const std::string& value = reference->second;
      if (state == LITERAL) {
        for (char c : value) {
          if (c == '\'' || (escapes && c == '\\')) result += c;
          result += c;
        }
      } else {
        if (!isNumber(value)) return false;
        result += value;
      }
      i += reference->first.size();
      continue;
    }
    const char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    switch (state) {
      case CODE:
        if (c == '\'') {
          state = LITERAL;
          // E'...' takes backslash escapes in PostgreSQL; MySQL literals always
          // do. A doubled quote continues the literal it stands in.
          const bool prefixed = i > 0 && (text[i - 1] == 'E' || text[i - 1] == 'e') &&
                                (i < 2 || !(std::isalnum(static_cast<unsigned char>(text[i - 2])) || text[i - 2] == '_'));
          if (closedAt == std::string::npos || closedAt + 1 != i) escapes = backslashes || prefixed;
        } else if (c == '"') {
          state = DOUBLE_QUOTED;
        } else if (c == '`') {
          state = BACKTICK;
        } else if ((c == '-' && next == '-') || (backslashes && c == '#')) {
          state = LINE_COMMENT;
        } else if (c == '/' && next == '*') {
          state = BLOCK_COMMENT;
          commentDepth = 1;
          result += "/*";
          i += 2;
          continue;
        }
        break;
      case LITERAL:
      case DOUBLE_QUOTED:
        if (c == '\\' && (state == LITERAL ? escapes : backslashes) && next != '\0') {
          result += c;
          result += next;
          i += 2;
          continue;
        }
        if (c == (state == LITERAL ? '\'' : '"')) {
          if (state == LITERAL) closedAt = i;
          state = CODE;
        }
        break;
      case BACKTICK:
        if (c == '`') state = CODE;
        break;
      case LINE_COMMENT:
        if (c == '\n') state = CODE;
        break;
      case BLOCK_COMMENT:
        if (c == '*' && next == '/') {
          if (--commentDepth == 0) state = CODE;
          result += "*/";
          i += 2;
          continue;
        }
        if (nestedComments && c == '/' && next == '*') {
          ++commentDepth;
          result += "/*";
          i += 2;
          continue;
        }
        break;
    }
    result += c;
    ++i;
  }
  text = result;
  return true;
}
