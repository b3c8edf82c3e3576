#include "dbsync/PlaceholderSubstitution.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "agi/SqlScanner.h"
#include "agi/StringTools.h"
#include "dbsync/DbSyncDriver.h"

namespace {

typedef std::string::size_type Size;

const char kOpening[] = "_${";
const Size kOpeningLength = sizeof(kOpening) - 1;
// The closing brace and what a placeholder's name cannot hold.
const char kNotInName[] = "}'\"`[]\\${\r\n";

// "_${name}" where the name holds no quoting, escape or line-end character.
Size placeholderAt(const std::string& sql, Size at) {
  if (sql.compare(at, kOpeningLength, kOpening) != 0) return 0;
  const Size end = sql.find_first_of(kNotInName, at + kOpeningLength);
  return end != std::string::npos && sql[end] == '}' ? end + 1 - at : 0;
}

SqlScanner::Dialect dialectOf(int driver) {
  if (driver == DbSyncDriverMySQL) return SqlScanner::MYSQL;
  if (driver == DbSyncDriverMSSQL) return SqlScanner::MSSQL;
  return SqlScanner::POSTGRESQL;
}

// Writes a statement with a row's values in place of its placeholders.
class Writer {
 public:
  Writer(const std::string& sql, const PlaceholderSubstitution::Bindings& bindings, std::string& out,
         std::string& reason)
      : sql_(sql), bindings_(bindings), out_(out), reason_(reason) {}

  bool write(const SqlToken& token) {
    switch (token.kind) {
      case SqlToken::CODE:
      case SqlToken::COMMENT:  // placeholders in comments stay as they are
        copy(token.begin, token.end);
        return true;
      case SqlToken::PLACEHOLDER:
        return bare(token);
      case SqlToken::TEXT:
        return text(token);
      case SqlToken::DOLLAR_TEXT:
        return dollarText(token);
      case SqlToken::IDENTIFIER:
        if (token.places.empty()) {
          copy(token.begin, token.end);
          return true;
        }
        return fail("Placeholder " + sql_.substr(token.places[0].first, token.places[0].second) +
                    " stands in a quoted identifier");
    }
    return false;
  }

 private:
  void copy(Size from, Size to) { out_.append(sql_, from, to - from); }

  bool fail(const std::string& reason) {
    reason_ = reason;
    return false;
  }

  // The column name of the placeholder at `place`.
  std::string column(const SqlToken::Place& place) const {
    return sql_.substr(place.first + kOpeningLength, place.second - kOpeningLength - 1);
  }

  // The row's value for the placeholder at `place`; false (with the reason)
  // when the row has no such column.
  bool find(const SqlToken::Place& place, std::string& column, const OwnedText*& value) {
    column = this->column(place);
    PlaceholderSubstitution::Bindings::const_iterator found = bindings_.find(column);
    if (found == bindings_.end()) return fail("Placeholder _${" + column + "} has no column");
    value = &found->second;
    return true;
  }

  bool bare(const SqlToken& token) {
    std::string column;
    const OwnedText* value = nullptr;
    if (!find(SqlToken::Place(token.begin, token.end - token.begin), column, value)) return false;
    // Right after a word a value would become part of it: only digits go
    // in there.
    if (SqlScanner::continuesWord(last()) && value->isNull()) {
      return fail("NULL value of column " + column + " runs into the word before it");
    }
    if (value->isNull()) {
      out_ += "NULL";
      return true;
    }
    if (!PlaceholderSubstitution::isNumber(value->str())) {
      return fail("Value of column " + column + " is not a number for a placeholder outside quotes");
    }
    const std::string number = SqlScanner::numberInCode(value->str(), last());
    if (number.empty()) return fail("Value of column " + column + " is not only digits after a word");
    out_ += number;
    return true;
  }

  char last() const { return out_.empty() ? '\0' : out_.back(); }

  // Whether the text holds nothing but one placeholder whose value is NULL.
  bool onlyNull(const SqlToken& token) const {
    if (token.places.size() != 1) return false;
    const SqlToken::Place& place = token.places[0];
    if (place.first != token.begin + token.opening || place.first + place.second + token.closing != token.end) {
      return false;
    }
    PlaceholderSubstitution::Bindings::const_iterator found = bindings_.find(column(place));
    return found != bindings_.end() && found->second.isNull();
  }

  // A prefix NULL cannot stand in for with its text: one the server decodes
  // the text by (U&, B, X), a word right before the quote, or a MySQL
  // character-set introducer (such as _utf8mb4) or a type name (DATE '...')
  // with blanks or line ends between it and the quote; empty when there is
  // none.
  std::string unknownPrefix(const SqlToken& token) const {
    if (token.encoded) return sql_.substr(token.begin, token.opening - 1);
    Size end = token.begin;
    while (end > 0 && std::strchr(" \t\r\n\f\v", sql_[end - 1]) != nullptr) --end;
    Size begin = end;
    while (begin > 0 && SqlScanner::continuesWord(sql_[begin - 1])) --begin;
    const std::string word = sql_.substr(begin, end - begin);
    if (end < token.begin && (word.empty() || (word[0] != '_' && !isTypeName(word)))) return std::string();
    return word;
  }

  // Whether `word` names a type that can stand before a text as a typed
  // literal (DATE '2024-01-01'): the SQL standard's and PostgreSQL's
  // built-in names, the last word of those written in several.
  static bool isTypeName(const std::string& word) {
    static const char* const kTypeNames[] = {
        "DATE", "TIME", "TIMESTAMP", "TIMESTAMPTZ", "TIMETZ", "INTERVAL", "ZONE", "INT", "INTEGER", "SMALLINT",
        "BIGINT", "INT2", "INT4", "INT8", "REAL", "FLOAT", "FLOAT4", "FLOAT8", "PRECISION", "DECIMAL", "DEC",
        "NUMERIC", "BOOLEAN", "BOOL", "CHAR", "CHARACTER", "VARCHAR", "VARYING", "NCHAR", "BPCHAR", "TEXT",
        "NAME", "BIT", "VARBIT", "BYTEA", "JSON", "JSONB", "XML", "UUID", "INET", "CIDR", "MACADDR", "MACADDR8",
        "MONEY", "POINT", "LINE", "LSEG", "BOX", "PATH", "POLYGON", "CIRCLE", "TSVECTOR", "TSQUERY", "OID",
        "REGCLASS", "REGTYPE", "REGPROC", "INT4RANGE", "INT8RANGE", "NUMRANGE", "TSRANGE", "TSTZRANGE",
        "DATERANGE"};
    for (const char* name : kTypeNames) {
      if (StringTools::equalsIgnoreCase(word, name)) return true;
    }
    return false;
  }

  bool text(const SqlToken& token) {
    // A text that holds nothing but one placeholder whose value is NULL,
    // and that PostgreSQL joins with no other text, becomes NULL, its
    // prefix letter (E'', N'') with it, unless a word follows that NULL
    // would run into.
    if (onlyNull(token)) {
      const std::string prefix = unknownPrefix(token);
      if (!prefix.empty()) {
        return fail("NULL value of column " + column(token.places[0]) + " for a text with the prefix " + prefix);
      }
      if (!token.joined && (token.end == sql_.size() || !SqlScanner::continuesWord(sql_[token.end]))) {
        out_ += "NULL";
        return true;
      }
    }
    if (token.encoded && !token.places.empty()) {
      return fail("Placeholder " + sql_.substr(token.places[0].first, token.places[0].second) +
                  " stands in a text the server decodes");
    }
    const Size start = out_.size();
    std::vector<SqlToken::Place> written;
    Size copied = token.begin;
    for (const SqlToken::Place& place : token.places) {
      copy(copied, place.first);
      copied = place.first + place.second;
      std::string column;
      const OwnedText* value = nullptr;
      if (!find(place, column, value)) return false;
      if (value->isNull()) return fail("NULL value of column " + column + " inside a quoted text");
      if (value->str().find('\0') != std::string::npos) {
        return fail("Value of column " + column + " holds a NUL byte");
      }
      const Size at = out_.size();
      out_ += SqlScanner::escape(value->str(), token);
      written.emplace_back(at, out_.size() - at);
    }
    copy(copied, token.end);
    const Size joined = SqlScanner::joinedLine(token, out_, start, written);
    if (joined != std::string::npos) {
      return fail("Value of column " + column(token.places[joined]) + " makes a backslash before a line end");
    }
    return true;
  }

  bool dollarText(const SqlToken& token) {
    const Size start = out_.size();
    Size copied = token.begin;
    for (const SqlToken::Place& place : token.places) {
      copy(copied, place.first);
      copied = place.first + place.second;
      std::string column;
      const OwnedText* value = nullptr;
      if (!find(place, column, value)) return false;
      if (value->isNull()) return fail("NULL value of column " + column + " inside a quoted text");
      // The text may be the code of a function or DO block.
      if (!PlaceholderSubstitution::isNumber(value->str())) {
        return fail("Value of column " + column + " is not a number for a placeholder in a dollar-quoted text");
      }
      const std::string number = SqlScanner::numberInDollarText(value->str(), last());
      if (number.empty()) {
        return fail("Value of column " + column + " has a sign after an operator character in a dollar-quoted text");
      }
      out_ += number;
    }
    copy(copied, token.end);
    if (!SqlScanner::keepsItsEnd(sql_, token, out_, start)) {
      return fail("A value ends the dollar-quoted text " + sql_.substr(token.begin, token.opening) + " early");
    }
    return true;
  }

  const std::string& sql_;
  const PlaceholderSubstitution::Bindings& bindings_;
  std::string& out_;
  std::string& reason_;
};

}  // namespace

bool PlaceholderSubstitution::substitute(const std::string& sql, int driver,
                                         const Bindings& bindings, std::string& out,
                                         std::string& reason) {
  out.clear();
  std::vector<SqlToken> tokens;
  if (!SqlScanner(dialectOf(driver), placeholderAt).scan(sql, tokens, reason)) return false;
  Writer writer(sql, bindings, out, reason);
  for (const SqlToken& token : tokens) {
    if (!writer.write(token)) return false;
  }
  if (const char* fault = SqlScanner::sendingFault(dialectOf(driver), out)) {
    reason = fault;
    return false;
  }
  return true;
}

bool PlaceholderSubstitution::isNumber(const std::string& text) {
  std::string::size_type at = 0;
  const std::string::size_type size = text.size();
  if (at < size && (text[at] == '+' || text[at] == '-')) ++at;
  std::string::size_type digits = 0;
  while (at < size && std::isdigit(static_cast<unsigned char>(text[at]))) ++at, ++digits;
  if (at < size && text[at] == '.') {
    ++at;
    while (at < size && std::isdigit(static_cast<unsigned char>(text[at]))) ++at, ++digits;
  }
  if (digits == 0) return false;
  if (at < size && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < size && (text[at] == '+' || text[at] == '-')) ++at;
    std::string::size_type exponent = 0;
    while (at < size && std::isdigit(static_cast<unsigned char>(text[at]))) ++at, ++exponent;
    if (exponent == 0) return false;
  }
  return at == size;
}
