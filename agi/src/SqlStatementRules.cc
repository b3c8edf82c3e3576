#include "SqlStatementRules.h"

SqlStatementRules::SqlStatementRules(SqlScanner::Dialect dialect, const std::string& text)
    : dialect_(dialect), text_(text) {}

const char* SqlStatementRules::check(const std::vector<SqlToken>& tokens) {
  if (dialect_ != SqlScanner::MYSQL) return nullptr;
  for (const SqlToken& token : tokens) {
    if (changed_ && token.kind != SqlToken::COMMENT &&
        (token.kind == SqlToken::PLACEHOLDER || !token.places.empty())) {
      return "A placeholder stands after a statement that changes how the server reads text";
    }
    switch (token.kind) {
      case SqlToken::CODE:
        code(token.begin, token.end);
        break;
      case SqlToken::IDENTIFIER:
        word(unquoted(token));
        break;
      case SqlToken::COMMENT:
        break;
      default:
        previous_ = "'";
        break;
    }
  }
  return nullptr;
}

void SqlStatementRules::code(Size at, Size end) {
  while (at < end) {
    const unsigned char c = static_cast<unsigned char>(text_[at]);
    if (SqlScanner::continuesWord(static_cast<char>(c))) {
      const Size begin = at;
      while (at < end && SqlScanner::continuesWord(text_[at])) ++at;
      word(text_.substr(begin, at - begin));
    } else {
      if (c == ';') endStatement();
      // "@@" names a system variable, "@" a user variable.
      if (c == '@' && previous_ == "@" && text_[at - 1] == '@') {
        previous_ = "@@";
      } else if (c > ' ') {
        previous_ = std::string(1, static_cast<char>(c));
      }
      ++at;
    }
  }
}

std::string SqlStatementRules::unquoted(const SqlToken& token) const {
  std::string name;
  for (Size at = token.begin + token.opening; at < token.end - token.closing; ++at) {
    name += text_[at];
    if (text_[at] == token.quote) ++at;
  }
  return name;
}

void SqlStatementRules::word(std::string name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (previous_ == "@") {
    // A user variable changes nothing.
  } else if (statementOptions_) {
    if (name == "FOR") statementOptions_ = set_ = false;
  } else if (name == "STATEMENT" && previous_ == "SET") {
    statementOptions_ = true;
  } else if (set_ && (isReadingVariable(name) || (name == "CHARACTER" && (previous_ == "SET" || previous_ == ",")))) {
    changes_ = true;
  } else if (name == "SET") {
    set_ = true;
  } else if (name == "EXECUTE") {
    // It runs a statement from a text the scanner cannot read.
    changes_ = true;
  }
  previous_ = name;
}

bool SqlStatementRules::isReadingVariable(const std::string& name) {
  static const char* const kReadingVariables[] = {"NAMES", "CHARSET", "SQL_MODE", "CHARACTER_SET_CLIENT",
                                                  "CHARACTER_SET_CONNECTION", "COLLATION_CONNECTION"};
  for (const char* variable : kReadingVariables) {
    if (name == variable) return true;
  }
  return false;
}

void SqlStatementRules::endStatement() {
  changed_ = changed_ || changes_;
  set_ = changes_ = statementOptions_ = false;
}
