#include "SqlStatementRules.h"

namespace {

const char kAfterChange[] = "A placeholder stands after a statement that changes how the server reads text";
const char kRunAsSql[] = "A placeholder stands inside a text the server runs as SQL";
const char kRunFromVariable[] =
    "A placeholder stands inside a text of a statement text that runs SQL from a variable";
const char kUescape[] = "A placeholder stands inside a UESCAPE text";

}  // namespace

SqlStatementRules::SqlStatementRules(SqlScanner::Dialect dialect, const std::string& text)
    : dialect_(dialect), text_(text) {}

const char* SqlStatementRules::check(const std::vector<SqlToken>& tokens) {
  for (const SqlToken& token : tokens) {
    if (changed_ && token.kind != SqlToken::COMMENT &&
        (token.kind == SqlToken::PLACEHOLDER || !token.places.empty())) {
      return kAfterChange;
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
      case SqlToken::TEXT:
        if (const char* reason = text(token)) return reason;
        break;
      default:
        parenthesesRun_ = regionStart_ = false;
        previous_ = "'";
        break;
    }
  }
  return fromVariable_ && valueText_ ? kRunFromVariable : nullptr;
}

const char* SqlStatementRules::text(const SqlToken& token) {
  if (!token.places.empty()) {
    if (region_ != NONE) return kRunAsSql;
    if (dialect_ == SqlScanner::POSTGRESQL && previous_ == "UESCAPE") return kUescape;
    if (!using_) valueText_ = true;
  }
  parenthesesRun_ = regionStart_ = false;
  previous_ = "'";
  return nullptr;
}

void SqlStatementRules::code(Size at, Size end) {
  while (at < end) {
    if (SqlScanner::continuesWord(text_[at])) {
      const Size begin = at;
      while (at < end && SqlScanner::continuesWord(text_[at])) ++at;
      word(text_.substr(begin, at - begin));
    } else {
      character(text_[at], at > 0 && text_[at - 1] == '@');
      ++at;
    }
  }
}

void SqlStatementRules::character(char c, bool afterAt) {
  if (static_cast<unsigned char>(c) <= ' ') return;
  switch (c) {
    case ';':
      endStatement();
      break;
    case '(':
      if (parenthesesRun_) startRegion(PARENTHESES, depth_ + 1);
      ++depth_;
      break;
    case ')':
      --depth_;
      if (region_ != NONE && depth_ < regionDepth_) region_ = NONE;
      break;
    case ',':
      if (region_ == ARGUMENT && depth_ == regionDepth_) region_ = NONE;
      break;
    case '@':
      // The region runs a variable's text, which any text may have built.
      if (regionStart_ && dialect_ != SqlScanner::POSTGRESQL) fromVariable_ = true;
      break;
    default:
      break;
  }
  if (c != '(') regionStart_ = false;
  parenthesesRun_ = false;
  // "@@" names a system variable, "@" a user variable.
  if (c == '@' && previous_ == "@" && afterAt) {
    previous_ = "@@";
  } else {
    previous_ = std::string(1, c);
  }
}

void SqlStatementRules::word(std::string name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  parenthesesRun_ = regionStart_ = false;
  if (previous_ != "@") {
    if (first_.empty()) first_ = name;
    if (dialect_ == SqlScanner::MYSQL) readingChange(name);
    runsText(name);
  }
  previous_ = name;
}

void SqlStatementRules::readingChange(const std::string& name) {
  if (statementOptions_) {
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
}

void SqlStatementRules::runsText(const std::string& name) {
  switch (dialect_) {
    case SqlScanner::MYSQL:
      if (name == "IMMEDIATE" && previous_ == "EXECUTE") {
        startRegion(OPERAND, depth_);
      } else if (name == "FROM" && first_ == "PREPARE" && depth_ == 0) {
        startRegion(OPERAND, depth_);
      } else if (name == "USING" && first_ == "EXECUTE" && depth_ == 0) {
        if (region_ == OPERAND) region_ = NONE;
        using_ = true;
      }
      break;
    case SqlScanner::MSSQL:
      if (name == "EXEC" || name == "EXECUTE") {
        parenthesesRun_ = true;
      } else if (name == "SP_EXECUTESQL" && region_ == NONE) {
        startRegion(ARGUMENT, depth_);
      }
      break;
    case SqlScanner::POSTGRESQL:
      if (name == "DO" && first_ == "DO") {
        startRegion(STATEMENT, depth_);
      } else if (runsItsTextArguments(name)) {
        parenthesesRun_ = true;
      }
      break;
  }
}

void SqlStatementRules::startRegion(Region region, int depth) {
  if (region_ != NONE) return;
  region_ = region;
  regionDepth_ = depth;
  regionStart_ = true;
}

std::string SqlStatementRules::unquoted(const SqlToken& token) const {
  std::string name;
  for (Size at = token.begin + token.opening; at < token.end - token.closing; ++at) {
    name += text_[at];
    if (text_[at] == token.quote) ++at;
  }
  return name;
}

bool SqlStatementRules::isReadingVariable(const std::string& name) {
  static const char* const kReadingVariables[] = {"NAMES", "CHARSET", "SQL_MODE", "CHARACTER_SET_CLIENT",
                                                  "CHARACTER_SET_CONNECTION", "COLLATION_CONNECTION"};
  for (const char* variable : kReadingVariables) {
    if (name == variable) return true;
  }
  return false;
}

bool SqlStatementRules::runsItsTextArguments(const std::string& name) {
  static const char* const kFunctions[] = {
      "QUERY_TO_XML", "QUERY_TO_XMLSCHEMA", "QUERY_TO_XML_AND_XMLSCHEMA", "TS_STAT", "TS_REWRITE",
      "DBLINK", "DBLINK_EXEC", "DBLINK_OPEN", "DBLINK_FETCH", "DBLINK_CLOSE", "DBLINK_SEND_QUERY",
      "CROSSTAB", "CROSSTAB2", "CROSSTAB3", "CROSSTAB4", "CONNECTBY", "XPATH_TABLE"};
  for (const char* function : kFunctions) {
    if (name == function) return true;
  }
  return false;
}

void SqlStatementRules::endStatement() {
  changed_ = changed_ || changes_;
  set_ = changes_ = statementOptions_ = false;
  first_.clear();
  depth_ = 0;
  region_ = NONE;
  using_ = false;
}
