#include "ReferenceResolver.h"

#include <cctype>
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
    const OrvaneVariable* variable = entry.second.get();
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
  // Where the scan stands in the statement. Only a single-quoted literal
  // takes a quoted value; anywhere else (plain SQL, identifiers, comments) a
  // value must be a number, so it can neither end a comment nor open code.
  enum State { CODE, LITERAL, DOUBLE_QUOTED, BACKTICK, LINE_COMMENT, BLOCK_COMMENT };
  State state = CODE;
  bool escapes = false;  // whether a backslash escapes inside the literal
  std::string::size_type closedAt = std::string::npos;  // end of the last literal
  const bool number = isNumber(value);
  std::string result;
  std::string::size_type i = 0;
  while (i < text.size()) {
    if (text.compare(i, reference.size(), reference) == 0) {
      if (state == LITERAL) {
        for (char c : value) {
          if (c == '\'' || (escapes && c == '\\')) result += c;
          result += c;
        }
      } else {
        if (!number) return false;
        result += value;
      }
      i += reference.size();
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
          state = CODE;
          result += "*/";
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
