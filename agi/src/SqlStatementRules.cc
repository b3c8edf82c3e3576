/*
 * Checks SQL text that has already been split into tokens for placeholders in statements the
 * server treats in a special way. read flattens the tokens into items: upper-cased words, names,
 * one-character marks and values, with PostgreSQL U&"..." names decoded. walk then goes over the
 * items, tracking statement starts, parenthesis depth and per-statement flags, and calls
 * statementStart, anywhere, readingChange, creates and call, which may record a route description.
 * check refuses a placeholder after a statement that changes how text is read, one inside a
 * UESCAPE text, or, once a route is recorded, any placeholder not marked as a parameter.
 * endStatement resets the per-statement state at each ';', while changed_ and route_ carry over.
 */
#include "SqlStatementRules.h"

#include <initializer_list>

namespace {

const char kAfterChange[] = "A placeholder stands after a statement that changes how the server reads text";
const char kUescape[] = "A placeholder stands inside a UESCAPE text";

// Only ASCII digits count.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The case fold is ASCII-only; bytes beyond ASCII stay as they are, and every keyword compared
// against is ASCII upper case.
std::string upper(std::string word) {
  for (char& c : word) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return word;
}

std::string lower(std::string word) {
  for (char& c : word) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return word;
}

// Exact comparison, so callers pass words that are already upper-cased.
bool among(const std::string& word, std::initializer_list<const char*> words) {
  for (const char* listed : words) {
    if (word == listed) return true;
  }
  return false;
}

// Only the first character is checked, so a word such as "1ABC" also counts as a number.
bool isNumber(const std::string& word) { return !word.empty() && isDigit(word[0]); }

// The characters of a PostgreSQL U&"..." name with its escapes (`escape`
// and four hexadecimal digits, or `escape`, '+' and six) decoded; a
// character beyond ASCII becomes 0x80, which no listed name holds.
std::string unicodeName(const std::string& raw, char escape) {
  std::string name;
  for (std::string::size_type at = 0; at < raw.size(); ++at) {
    if (raw[at] != escape) {
      name += raw[at];
      continue;
    }
    // A doubled escape character stands for itself.
    if (at + 1 < raw.size() && raw[at + 1] == escape) {
      name += escape;
      ++at;
      continue;
    }
    // A '+' after the escape selects six digits. With escape '\\', both "\\0041" and "\\+000041"
    // decode to 'A' (0x41).
    const bool six = at + 1 < raw.size() && raw[at + 1] == '+';
    const std::string::size_type digits = six ? 6 : 4;
    const std::string::size_type from = at + (six ? 2 : 1);
    unsigned long code = 0;
    std::string::size_type read = 0;
    for (; read < digits && from + read < raw.size(); ++read) {
      const char c = raw[from + read];
      const int value = isDigit(c) ? c - '0'
                        : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                        : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                 : -1;
      // Reading stops at the first character that is not a hexadecimal digit, and the digits read
      // so far are used; "\\4g" decodes to 0x4.
      if (value < 0) break;
      code = code * 16 + static_cast<unsigned long>(value);
    }
    // Any code of 0x80 or above becomes the single byte 0x80, which matches no ASCII name.
    name += code < 0x80 ? static_cast<char>(code) : '\x80';
    // Leaves at on the last character used, so the loop's ++at moves to the character after the
    // digits.
    at = from + read - 1;
  }
  return name;
}

}  // namespace

SqlStatementRules::SqlStatementRules(SqlScanner::Dialect dialect, const std::string& text)
    : dialect_(dialect), text_(text) {}

// walk's refusals come first. A recorded route only refuses placeholders that walk did not mark as
// parameters. MySQL "EXECUTE s USING ?" records the route "EXECUTE", but the placeholder after
// USING is a parameter, so the text passes.
bool SqlStatementRules::check(const std::vector<SqlToken>& tokens, std::string& reason) {
  read(tokens);
  if (const char* broken = walk()) {
    reason = broken;
    return false;
  }
  if (route_.empty()) return true;
  for (const Item& item : items_) {
    if (item.placeholder && !item.parameter) {
      reason = route_;
      return false;
    }
  }
  return true;
}

// Comments give no item, and plain SQL is split by readCode. A value keeps its inner text without
// prefix or quotes, and a doubled quote stays doubled.
void SqlStatementRules::read(const std::vector<SqlToken>& tokens) {
  for (const SqlToken& token : tokens) {
    Item item;
    switch (token.kind) {
      case SqlToken::CODE:
        readCode(token.begin, token.end);
        break;
      case SqlToken::IDENTIFIER:
        addName(token);
        break;
      case SqlToken::COMMENT:
        break;
      case SqlToken::PLACEHOLDER:
      case SqlToken::TEXT:
      case SqlToken::DOLLAR_TEXT:
        item.kind = Item::VALUE;
        // A text or dollar text counts as a placeholder when any placeholder lies inside it.
        item.placeholder = token.kind == SqlToken::PLACEHOLDER || !token.places.empty();
        if (token.kind != SqlToken::PLACEHOLDER) {
          const Size inside = token.begin + token.opening;
          item.word = text_.substr(inside, token.end - token.closing - inside);
        }
        items_.push_back(item);
        break;
    }
  }
  // This second pass runs after all items exist, because a UESCAPE clause comes after the name it
  // applies to.
  for (Size at = 0; at < items_.size(); ++at) {
    Item& name = items_[at];
    if (!name.unicode) continue;
    char escape = '\\';
    // The escape is the first character of the text after UESCAPE and defaults to backslash. For
    // U&"d!0061ta" UESCAPE '!', the name decodes to "data" and is stored as "DATA".
    if (isWord(at + 1, "UESCAPE") && at + 2 < items_.size() && items_[at + 2].kind == Item::VALUE &&
        !items_[at + 2].word.empty()) {
      escape = items_[at + 2].word[0];
    }
    name.word = upper(unicodeName(name.word, escape));
  }
}

// Splits plain SQL into words (runs of word characters, upper-cased) and one mark for each other
// printable character. Space and control bytes give no item.
void SqlStatementRules::readCode(Size at, Size end) {
  while (at < end) {
    const char c = text_[at];
    // The marks of a MySQL comment the server runs (its text is SQL): the
    // opening with its version, and the closing.
    if (dialect_ == SqlScanner::MYSQL && c == '/' && at + 1 < end && text_[at + 1] == '*') {
      at += 2;
      if (at < end && text_[at] == 'M') ++at;
      if (at < end && text_[at] == '!') ++at;
      while (at < end && isDigit(text_[at])) ++at;
      continue;
    }
    if (dialect_ == SqlScanner::MYSQL && c == '*' && at + 1 < end && text_[at + 1] == '/') {
      at += 2;
      continue;
    }
    Item item;
    if (SqlScanner::continuesWord(c)) {
      const Size begin = at;
      while (at < end && SqlScanner::continuesWord(text_[at])) ++at;
      item.kind = Item::WORD;
      item.word = upper(text_.substr(begin, at - begin));
      items_.push_back(item);
      continue;
    }
    if (static_cast<unsigned char>(c) > ' ') {
      item.mark = c;
      items_.push_back(item);
    }
    ++at;
  }
}

// Turns a quoted identifier into a NAME item with its quotes removed. The text is upper-cased,
// except for a PostgreSQL U&"..." name, which keeps its raw text until read decodes it.
void SqlStatementRules::addName(const SqlToken& token) {
  Item item;
  item.kind = Item::NAME;
  item.placeholder = !token.places.empty();
  item.word = unquoted(token);
  const Size begin = token.begin;
  // PostgreSQL's U&"...": its escapes are decoded once the escape
  // character (a UESCAPE after it) is known.
  if (dialect_ == SqlScanner::POSTGRESQL && begin >= 2 && text_[begin - 1] == '&' &&
      (text_[begin - 2] == 'U' || text_[begin - 2] == 'u') &&
      (begin == 2 || !SqlScanner::continuesWord(text_[begin - 3])) && items_.size() >= 2 &&
      isMark(items_.size() - 1, '&') && isWord(items_.size() - 2, "U")) {
    // Removes the 'U' word and '&' mark that readCode just added for the prefix, so the name
    // stands as one item.
    items_.pop_back();
    items_.pop_back();
    item.unicode = true;
    items_.push_back(item);
    return;
  }
  item.word = upper(item.word);
  items_.push_back(item);
}

// start is true at the first item, after ';', after a MySQL label and after the block words of a
// compound statement. atStart keeps the value for the current item before it is cleared.
const char* SqlStatementRules::walk() {
  bool start = true;
  for (Size at = 0; at < items_.size(); ++at) {
    Item& item = items_[at];
    if (item.placeholder) {
      // changed_ is set by endStatement, so a statement that changes how text is read only blocks
      // placeholders in the statements after it.
      if (changed_) return kAfterChange;
      if (dialect_ == SqlScanner::POSTGRESQL && item.kind == Item::VALUE && at > 0 && isWord(at - 1, "UESCAPE")) {
        return kUescape;
      }
      // Placeholders after USING in an EXECUTE are marked as parameters, which a recorded route
      // does not refuse.
      if (using_) item.parameter = true;
    }
    bool atStart = start;
    start = false;
    if (item.kind == Item::MARK) {
      switch (item.mark) {
        case ';':
          endStatement();
          start = true;
          break;
        case '(':
          ++depth_;
          break;
        case ')':
          --depth_;
          break;
        case ':':
          // A MySQL label before a block.
          if (dialect_ == SqlScanner::MYSQL && at == firstAt_ + 1 && !isMark(at + 1, '=')) {
            compound_ = true;
            start = true;
          }
          break;
        default:
          break;
      }
      continue;
    }
    // A value still clears start, so a word after a value at the start of a statement is not taken
    // as its first word.
    if (item.kind == Item::VALUE) continue;
    // A user variable (@@ names a system variable), or a part of a
    // qualified name.
    const bool userVariable = at > 0 && isMark(at - 1, '@') && !isMark(at - 2, '@');
    const bool qualified = userVariable || (at > 0 && isMark(at - 1, '.'));
    if (item.kind == Item::WORD && !qualified) {
      // After FOR in a MySQL handler, its conditions, then its statement.
      if (handler_ && !among(item.word, {"SQLEXCEPTION", "SQLWARNING", "NOT", "FOUND", "SQLSTATE", "VALUE"}) &&
          !isNumber(item.word)) {
        handler_ = false;
        atStart = true;
      }
      if (atStart) {
        first_ = item.word;
        firstAt_ = at;
        statementStart(at);
      }
      anywhere(at, atStart);
      if (dialect_ == SqlScanner::MYSQL && compound_ &&
          among(item.word, {"BEGIN", "ATOMIC", "THEN", "ELSE", "DO", "LOOP", "REPEAT"})) {
        start = true;
      }
    }
    // User variables are skipped here, so "@names" is not mistaken for SET NAMES.
    if (!userVariable) {
      if (readingChange(at, atStart)) start = true;
    }
    if (!qualified) {
      std::string schema;
      std::string name;
      // Any unqualified name followed by '(' is checked as a function call; nameAt returns the
      // index just past a dotted name.
      if (isMark(nameAt(at, schema, name), '(')) call(at, false);
    }
  }
  return nullptr;
}

void SqlStatementRules::statementStart(Size at) {
  const std::string& word = items_[at].word;
  switch (dialect_) {
    case SqlScanner::MYSQL:
      if (word == "PREPARE") {
        route(RUNS_SQL, "PREPARE");
      } else if (word == "EXECUTE") {
        // isWord returns false past the end, so a trailing EXECUTE is still read safely as plain
        // EXECUTE.
        route(RUNS_SQL, isWord(at + 1, "IMMEDIATE") ? "EXECUTE IMMEDIATE" : "EXECUTE");
        execute_ = true;
      } else if (word == "LOAD" && (isWord(at + 1, "DATA") || isWord(at + 1, "XML"))) {
        // items_[at + 1] exists here because isWord has just checked it.
        route(REACHES_SERVER, "LOAD " + items_[at + 1].word);
      } else if (word == "CREATE" || word == "ALTER") {
        creates(at);
      } else if (word == "CALL") {
        call(at + 1, true);
      } else if (among(word, {"BEGIN", "IF", "CASE", "WHILE", "LOOP", "REPEAT", "FOR"})) {
        // compound_ turns on the label, handler and block-word rules in walk and anywhere.
        compound_ = true;
      }
      break;
    case SqlScanner::POSTGRESQL:
      if (word == "DO") {
        route(RUNS_SQL, "DO");
      } else if (word == "CREATE") {
        creates(at);
      } else if (word == "ALTER" && isWord(at + 1, "SYSTEM")) {
        route(REACHES_SERVER, "ALTER SYSTEM");
      } else if (word == "ALTER" && (isWord(at + 1, "ROLE") || isWord(at + 1, "USER") || isWord(at + 1, "DATABASE"))) {
        // The description is only kept here; it becomes a route if a SET at depth 0 follows in the
        // same statement.
        alterSettings_ = "ALTER " + items_[at + 1].word + " ... SET";
      } else if (word == "COPY") {
        copy_ = true;
      } else if (word == "LOAD") {
        route(REACHES_SERVER, "LOAD");
      } else if (word == "CALL") {
        call(at + 1, true);
      }
      break;
    case SqlScanner::MSSQL:
      // A batch may begin with a procedure's name.
      if (at == 0) call(at, true);
      break;
  }
}

void SqlStatementRules::anywhere(Size at, bool atStart) {
  const std::string& word = items_[at].word;
  switch (dialect_) {
    case SqlScanner::MYSQL:
      if (word == "INTO" && (isWord(at + 1, "OUTFILE") || isWord(at + 1, "DUMPFILE"))) {
        route(REACHES_SERVER, "INTO " + items_[at + 1].word);
      } else if (among(word, {"GLOBAL", "PERSIST", "PERSIST_ONLY"}) && first_ == "SET" && depth_ == 0 &&
                 (isWord(at - 1, "SET") || isMark(at - 1, ',') || (isMark(at - 1, '@') && isMark(at - 2, '@')))) {
        route(REACHES_SERVER, "SET GLOBAL");
      } else if (word == "USING" && execute_ && depth_ == 0) {
        using_ = true;
      } else if (word == "FOR" && compound_ && first_ == "DECLARE") {
        handler_ = true;
      }
      break;
    case SqlScanner::POSTGRESQL:
      // "COPY t FROM '/data'" records "COPY FROM a file"; STDIN and STDOUT stay with the client.
      if (copy_ && depth_ == 0 && (word == "TO" || word == "FROM") && !isWord(at + 1, "STDIN") &&
          !isWord(at + 1, "STDOUT")) {
        route(REACHES_SERVER, "COPY " + word + (isWord(at + 1, "PROGRAM") ? " PROGRAM" : " a file"));
      } else if (!alterSettings_.empty() && word == "SET" && depth_ == 0) {
        route(REACHES_SERVER, alterSettings_);
      } else if (word == "CREATE" && !atStart && first_ == "CREATE") {
        // The statements a CREATE SCHEMA holds.
        creates(at);
      }
      break;
    case SqlScanner::MSSQL:
      // Keywords the server reserves, in a statement of their own: not
      // as a permission (GRANT EXECUTE, DENY CREATE PROCEDURE, ...).
      if (at > 0 && (isWord(at - 1, "GRANT") || isWord(at - 1, "DENY") || isWord(at - 1, "REVOKE") ||
                     isMark(at - 1, ','))) {
        break;
      }
      if (word == "EXEC" || word == "EXECUTE") {
        if (isMark(at + 1, '(')) {
          route(RUNS_SQL, word + " (...)");
        } else if (isMark(at + 1, '@') && at + 3 < items_.size() && items_[at + 2].kind == Item::WORD &&
                   isMark(at + 3, '=')) {
          call(at + 4, true);  // EXEC @rc = name ...
        } else if (isMark(at + 1, '@')) {
          route(RUNS_SQL, word + " @variable");
        } else if (!isWord(at + 1, "AS") && !isWord(at + 1, "ON") && !isWord(at + 1, "TO")) {
          call(at + 1, true);
        }
      } else if (word == "CREATE" || word == "ALTER") {
        creates(at);
      } else if (word == "DBCC" || word == "BACKUP" || word == "RESTORE") {
        route(REACHES_SERVER, word);
      } else if (word == "BULK" && isWord(at + 1, "INSERT")) {
        route(REACHES_SERVER, "BULK INSERT");
      }
      break;
  }
}

// Returns true only when the FOR that ends SET STATEMENT's options is reached, so the statement
// after FOR starts there.
bool SqlStatementRules::readingChange(Size at, bool atStart) {
  const std::string& name = items_[at].word;
  if (dialect_ == SqlScanner::MSSQL) {
    // On MS SQL Server, changed_ is set at once, so placeholders after it in the same batch are
    // refused too.
    if (isWord(at - 1, "SET") && (name == "QUOTED_IDENTIFIER" || name == "ANSI_DEFAULTS")) changed_ = true;
    return false;
  }
  if (dialect_ != SqlScanner::MYSQL) return false;
  static const char* const kReadingVariables[] = {"NAMES", "CHARSET", "SQL_MODE", "CHARACTER_SET_CLIENT",
                                                  "CHARACTER_SET_CONNECTION", "COLLATION_CONNECTION"};
  bool readingVariable = false;
  for (const char* variable : kReadingVariables) readingVariable = readingVariable || name == variable;
  if (statementOptions_) {
    if (name == "FOR" && depth_ == 0) {
      statementOptions_ = set_ = false;
      return true;
    }
  } else if (name == "STATEMENT" && isWord(at - 1, "SET")) {
    statementOptions_ = true;
  } else if (set_ && (readingVariable || (name == "CHARACTER" && (isWord(at - 1, "SET") || isMark(at - 1, ','))))) {
    changes_ = true;
  } else if (name == "SET") {
    set_ = true;
  } else if (name == "EXECUTE" && atStart) {
    // It runs a statement from a text the scanner cannot read.
    changes_ = true;
  }
  return false;
}

// Looks at up to 12 words after CREATE or ALTER, skipping '=', '@', '.' and an empty "()". In
// "CREATE DEFINER = `u`@`h` PROCEDURE p", the quoted parts are NAME items that are not counted,
// and PROCEDURE records "CREATE PROCEDURE".
void SqlStatementRules::creates(Size at) {
  const std::string& verb = items_[at].word;
  int words = 0;
  for (Size i = at + 1; i < items_.size() && words < 12; ++i) {
    const Item& item = items_[i];
    if (item.kind == Item::MARK) {
      if (item.mark == '=' || item.mark == '@' || item.mark == '.') continue;
      if (item.mark == '(' && isMark(i + 1, ')')) {
        ++i;
        continue;
      }
      // Any other mark, such as '(' with content, ends the search with no route.
      return;
    }
    if (item.kind != Item::WORD) continue;
    ++words;
    const std::string& kind = item.word;
    // These kinds end the search with no route.
    if (among(kind, {"TABLE", "VIEW", "INDEX", "ON", "TO", "AS", "SELECT", "WITH", "USER", "ROLE", "SCHEMA",
                     "SEQUENCE", "TYPE", "DOMAIN", "EXTENSION", "LOGIN", "SYNONYM", "STATISTICS", "POLICY",
                     "ROUTINE"})) {
      return;
    }
    switch (dialect_) {
      case SqlScanner::MYSQL:
        if (among(kind, {"PROCEDURE", "FUNCTION", "TRIGGER", "EVENT", "PACKAGE"})) {
          return route(STORES_CODE, verb + " " + kind);
        }
        if (kind == "DATABASE") return;
        break;
      case SqlScanner::POSTGRESQL:
        if (among(kind, {"FUNCTION", "PROCEDURE", "RULE", "TRIGGER"})) return route(STORES_CODE, verb + " " + kind);
        // PostgreSQL writes this as CREATE EVENT TRIGGER, which the description reflects.
        if (kind == "EVENT") return route(STORES_CODE, verb + " EVENT TRIGGER");
        if (kind == "FOREIGN") return route(REACHES_SERVER, verb + " FOREIGN TABLE");
        if (kind == "SERVER" || kind == "TABLESPACE") return route(REACHES_SERVER, verb + " " + kind);
        if (kind == "DATABASE") return;
        break;
      case SqlScanner::MSSQL:
        if (among(kind, {"PROCEDURE", "PROC", "FUNCTION", "TRIGGER", "QUEUE"})) {
          return route(STORES_CODE, verb + " " + kind);
        }
        if (kind == "ASSEMBLY" || kind == "DATABASE") return route(REACHES_SERVER, verb + " " + kind);
        break;
    }
  }
}

// Returns at unchanged when no word or name stands there. For "master..sp_executesql", the parts
// are MASTER, "" and SP_EXECUTESQL; the schema is empty and the name is SP_EXECUTESQL.
SqlStatementRules::Size SqlStatementRules::nameAt(Size at, std::string& schema, std::string& name) const {
  if (at >= items_.size() || (items_[at].kind != Item::WORD && items_[at].kind != Item::NAME)) return at;
  std::vector<std::string> parts(1, items_[at].word);
  Size end = at + 1;
  // A PostgreSQL name's escape character.
  const auto escape = [this, &end]() {
    // Skips a UESCAPE clause and its text after a name part.
    if (isWord(end, "UESCAPE") && end + 1 < items_.size() && items_[end + 1].kind == Item::VALUE) end += 2;
  };
  escape();
  while (isMark(end, '.')) {
    if (isMark(end + 1, '.')) {
      parts.push_back(std::string());  // MS SQL Server's database..name
      ++end;
    } else if (end + 1 < items_.size() &&
               (items_[end + 1].kind == Item::WORD || items_[end + 1].kind == Item::NAME)) {
      parts.push_back(items_[end + 1].word);
      end += 2;
      escape();
    } else {
      break;
    }
  }
  name = parts.back();
  schema = parts.size() > 1 ? parts[parts.size() - 2] : std::string();
  return end;
}

void SqlStatementRules::call(Size at, bool procedure) {
  std::string schema;
  std::string name;
  const Size end = nameAt(at, schema, name);
  // No name at that position means there is nothing to check.
  if (end == at) return;
  switch (dialect_) {
    case SqlScanner::MYSQL:
      if (name == "LOAD_FILE") {
        route(REACHES_SERVER, "LOAD_FILE");
      } else if (schema == "SYS" || schema == "MYSQL") {
        // Any routine in the sys or mysql schema counts.
        route(RUNS_SQL, lower(schema + "." + name));
      } else if (among(name, {"EXECUTE_PREPARED_STMT", "CREATE_SYNONYM_DB", "DIAGNOSTICS",
                              "STATEMENT_PERFORMANCE_ANALYZER", "TABLE_EXISTS", "PS_TRACE_STATEMENT_DIGEST",
                              "PS_TRACE_THREAD", "ADDGEOMETRYCOLUMN", "DROPGEOMETRYCOLUMN"})) {
        route(RUNS_SQL, lower(name));
      }
      break;
    case SqlScanner::POSTGRESQL:
      if (among(name, {"QUERY_TO_XML", "QUERY_TO_XMLSCHEMA", "QUERY_TO_XML_AND_XMLSCHEMA", "TS_STAT", "TS_REWRITE",
                       "DBLINK", "DBLINK_EXEC", "DBLINK_OPEN", "DBLINK_FETCH", "DBLINK_CLOSE", "DBLINK_SEND_QUERY",
                       "CROSSTAB", "CROSSTAB2", "CROSSTAB3", "CROSSTAB4", "CONNECTBY", "XPATH_TABLE"})) {
        route(RUNS_SQL, lower(name));
      } else if (among(name, {"PG_READ_FILE", "PG_READ_BINARY_FILE", "PG_LS_DIR", "LO_IMPORT", "LO_EXPORT",
                              "PG_FILE_WRITE", "PG_FILE_SYNC", "PG_FILE_RENAME", "PG_FILE_UNLINK", "PG_LOGDIR_LS",
                              "PG_FILE_READ", "PG_FILE_LENGTH", "PG_LOGFILE_ROTATE"})) {
        route(REACHES_SERVER, lower(name));
      }
      break;
    case SqlScanner::MSSQL:
      if (name == "SP_EXECUTESQL") {
        route(RUNS_SQL, "sp_executesql");
        // Only the procedure form has the argument list whose values can be marked as parameters.
        if (procedure) executeSqlParameters(end);
      } else if (among(name, {"SP_PREPEXEC", "SP_PREPARE", "SP_CURSOROPEN", "SP_CURSORPREPEXEC", "SP_CURSORPREPARE",
                              "SP_MSFOREACHTABLE", "SP_MSFOREACHDB", "SP_SQLEXEC", "SP_XML_PREPAREDOCUMENT",
                              "OPENQUERY", "OPENROWSET", "OPENDATASOURCE"})) {
        route(RUNS_SQL, lower(name));
      } else if (name.compare(0, 3, "XP_") == 0 ||
                 among(name, {"SP_OACREATE", "SP_OAMETHOD", "SP_EXECUTE_EXTERNAL_SCRIPT", "SP_ADDEXTENDEDPROC",
                              "SP_SEND_DBMAIL", "SP_ADD_JOBSTEP", "SP_UPDATE_JOBSTEP", "SP_PROCOPTION",
                              "SP_TRACE_CREATE"})) {
        route(REACHES_SERVER, lower(name));
      }
      break;
  }
}

void SqlStatementRules::executeSqlParameters(Size at) {
  // sp_executesql's arguments: the statement, the parameters' definitions,
  // then the parameters' values, each "[@name =] value [OUTPUT]".
  int argument = 0;
  bool expectValue = true;
  while (at < items_.size()) {
    if (expectValue) {
      // Skips a "@name =" before a value.
      if (isMark(at, '@') && at + 2 < items_.size() && items_[at + 1].kind == Item::WORD && isMark(at + 2, '=')) {
        at += 3;
        continue;
      }
      // A sign before a number is skipped.
      if (isMark(at, '-') || isMark(at, '+')) {
        ++at;
        continue;
      }
      if (items_[at].kind == Item::VALUE && argument >= 2) items_[at].parameter = true;
      // A value given as @variable takes two items, '@' and the name.
      at += isMark(at, '@') ? 2 : 1;
      // The decimals of a number.
      if (isMark(at, '.') && at + 1 < items_.size() && isNumber(items_[at + 1].word)) at += 2;
      expectValue = false;
    } else if (isWord(at, "OUTPUT") || isWord(at, "OUT")) {
      ++at;
    } else if (isMark(at, ',')) {
      ++argument;
      expectValue = true;
      ++at;
    } else {
      // Anything else ends the argument list.
      return;
    }
  }
}

void SqlStatementRules::route(RouteKind kind, const std::string& name) {
  // Only the first route is kept; later ones do not replace its description.
  if (!route_.empty()) return;
  static const char* const kWhat[] = {"runs SQL built at run time", "creates stored code",
                                      "reaches the server's files, programs or settings"};
  // kind is used directly as an index into kWhat's three texts.
  route_ = std::string("A placeholder stands in a statement text that ") + kWhat[kind] + " (" + name + ")";
}

void SqlStatementRules::endStatement() {
  // changes_ is folded in only when a statement ends, and changed_ is never reset.
  changed_ = changed_ || changes_;
  set_ = changes_ = statementOptions_ = false;
  first_.clear();
  firstAt_ = std::string::npos;
  depth_ = 0;
  execute_ = using_ = copy_ = handler_ = false;
  alterSettings_.clear();
}

bool SqlStatementRules::isWord(Size at, const char* word) const {
  // An index past the end, including one that wrapped from at - 1 at 0, gives false.
  return at < items_.size() && items_[at].kind == Item::WORD && items_[at].word == word;
}

bool SqlStatementRules::isMark(Size at, char mark) const {
  return at < items_.size() && items_[at].kind == Item::MARK && items_[at].mark == mark;
}

std::string SqlStatementRules::unquoted(const SqlToken& token) const {
  std::string name;
  for (Size at = token.begin + token.opening; at < token.end - token.closing; ++at) {
    name += text_[at];
    // A doubled closing quote is kept once: "a""b" gives a"b, and [a]]b] gives a]b.
    if (text_[at] == token.quote) ++at;
  }
  return name;
}
