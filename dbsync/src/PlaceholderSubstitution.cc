#include "dbsync/PlaceholderSubstitution.h"

#include <cctype>

#include "dbsync/DbSyncDriver.h"

namespace {

const char kOpening[] = "_${";
const std::string::size_type kOpeningLength = sizeof(kOpening) - 1;
// The closing brace and what a placeholder's name cannot hold.
const char kNotInName[] = "}'\"`[]\\${\r\n";

bool isIdentifierByte(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  return std::isalnum(byte) || byte == '_' || byte == '$' || byte >= 0x80;
}

// One pass over a statement, copying it to `out` with the placeholders
// replaced. The quoting rules follow the servers' own lexers closely enough
// that a value never lands outside the context it was escaped for: where
// the reading is in doubt, the text is taken as unquoted, where only
// numbers are accepted.
class Scanner {
 public:
  Scanner(const std::string& sql, int driver, const PlaceholderSubstitution::Bindings& bindings,
          std::string& out, std::string& reason)
      : sql_(sql), driver_(driver), bindings_(bindings), out_(out), reason_(reason) {}

  bool run() {
    out_.clear();
    out_.reserve(sql_.size());
    while (position_ < sql_.size()) {
      const char c = sql_[position_];
      const char next = position_ + 1 < sql_.size() ? sql_[position_ + 1] : '\0';
      bool done = true;
      if (placeholderAt(position_)) {
        done = bare();
      } else if (c == '-' && next == '-' && lineCommentAfterDashes()) {
        lineComment();
      } else if (c == '#' && driver_ == DbSyncDriverMySQL) {
        lineComment();
      } else if (c == '/' && next == '*' && !mysqlExecutableComment()) {
        blockComment();
      } else if (c == '\'') {
        done = quoted('\'', backslashesInText());
      } else if (c == '"') {
        done = quoted('"', driver_ == DbSyncDriverMySQL);
      } else if (c == '`' && driver_ == DbSyncDriverMySQL) {
        done = quoted('`', false);
      } else if (c == '[' && driver_ == DbSyncDriverMSSQL) {
        done = quoted(']', false);
      } else if (c == '$' && driver_ == DbSyncDriverPostgreSQL && dollarTagAt(position_) > 0) {
        done = dollarQuoted();
      } else {
        out_ += c;
        ++position_;
      }
      if (!done) return false;
    }
    return true;
  }

 private:
  // "_${name}" where the name holds no quoting, escape or line-end
  // character: a brace further on never swallows a quote.
  bool placeholderAt(std::string::size_type at) const {
    if (sql_.compare(at, kOpeningLength, kOpening) != 0) return false;
    const std::string::size_type name = at + kOpeningLength;
    const std::string::size_type end = sql_.find_first_of(kNotInName, name);
    return end != std::string::npos && sql_[end] == '}';
  }

  // Reads the placeholder at the current position and moves past it; false
  // (with the reason) when the row has no such column.
  bool take(std::string& column, const OwnedText*& value) {
    const std::string::size_type close = sql_.find('}', position_ + kOpeningLength);
    column = sql_.substr(position_ + kOpeningLength, close - position_ - kOpeningLength);
    position_ = close + 1;
    PlaceholderSubstitution::Bindings::const_iterator found = bindings_.find(column);
    if (found == bindings_.end()) {
      reason_ = "Placeholder _${" + column + "} has no column";
      return false;
    }
    value = &found->second;
    return true;
  }

  bool bare() {
    std::string column;
    const OwnedText* value = nullptr;
    if (!take(column, value)) return false;
    if (value->isNull()) {
      out_ += "NULL";
    } else if (!PlaceholderSubstitution::isNumber(value->str())) {
      reason_ = "Value of column " + column + " is not a number for a placeholder outside quotes";
      return false;
    } else if (value->str()[0] == '-' || value->str()[0] == '+') {
      // A sign right after a minus would start a comment.
      out_ += "(" + value->str() + ")";
    } else {
      out_ += value->str();
    }
    return true;
  }

  // MySQL "-- " needs a blank or control character (or the end) after the
  // dashes; the others take any "--".
  bool lineCommentAfterDashes() const {
    if (driver_ != DbSyncDriverMySQL) return true;
    return position_ + 2 >= sql_.size() || static_cast<unsigned char>(sql_[position_ + 2]) <= ' ';
  }

  void lineComment() {
    std::string::size_type end = sql_.find('\n', position_);
    end = end == std::string::npos ? sql_.size() : end + 1;
    out_.append(sql_, position_, end - position_);
    position_ = end;
  }

  // MySQL runs the text of /*! ... */ and /*M! ... */ as SQL: it is
  // scanned like the rest of the statement.
  bool mysqlExecutableComment() const {
    if (driver_ != DbSyncDriverMySQL) return false;
    return sql_.compare(position_, 3, "/*!") == 0 || sql_.compare(position_, 4, "/*M!") == 0;
  }

  // PostgreSQL and MS SQL Server nest block comments, MySQL does not.
  void blockComment() {
    const bool nests = driver_ != DbSyncDriverMySQL;
    std::string::size_type at = position_ + 2;
    int depth = 1;
    while (at < sql_.size() && depth > 0) {
      if (sql_.compare(at, 2, "*/") == 0) {
        --depth;
        at += 2;
      } else if (nests && sql_.compare(at, 2, "/*") == 0) {
        ++depth;
        at += 2;
      } else {
        ++at;
      }
    }
    out_.append(sql_, position_, at - position_);
    position_ = at;
  }

  // Backslash escapes in '...': always on MySQL; on PostgreSQL only in an
  // E'...' text (standard strings keep backslashes as they are).
  bool backslashesInText() const {
    if (driver_ == DbSyncDriverMySQL) return true;
    if (driver_ != DbSyncDriverPostgreSQL || position_ == 0) return false;
    const char before = sql_[position_ - 1];
    if (before != 'E' && before != 'e') return false;
    return position_ == 1 || !isIdentifierByte(sql_[position_ - 2]);
  }

  // A quoted text or identifier from its opening character to `close`.
  bool quoted(char close, bool backslashes) {
    const std::string::size_type opening = out_.size();
    out_ += sql_[position_++];
    while (position_ < sql_.size()) {
      const char c = sql_[position_];
      if (c == close) {
        if (position_ + 1 < sql_.size() && sql_[position_ + 1] == close) {
          out_.append(2, close);
          position_ += 2;
          continue;
        }
        out_ += close;
        ++position_;
        return true;
      }
      if (backslashes && c == '\\') {
        out_.append(sql_, position_, 2);
        position_ += 2;
        continue;
      }
      if (!placeholderAt(position_)) {
        out_ += c;
        ++position_;
        continue;
      }
      std::string column;
      const OwnedText* value = nullptr;
      if (!take(column, value)) return false;
      if (value->isNull()) return nullText(close, opening, column);
      if (value->str().find('\0') != std::string::npos) {
        reason_ = "Value of column " + column + " holds a NUL byte";
        return false;
      }
      for (char byte : value->str()) {
        out_ += byte;
        if (byte == close || (backslashes && byte == '\\')) out_ += byte;
      }
    }
    return true;
  }

  // NULL replaces a '...' text that holds nothing but the placeholder,
  // with its prefix letter (E'', N'') if any.
  bool nullText(char close, std::string::size_type opening, const std::string& column) {
    const bool alone = close == '\'' && out_.size() == opening + 1 && position_ < sql_.size() &&
                       sql_[position_] == close &&
                       (position_ + 1 >= sql_.size() || sql_[position_ + 1] != close);
    if (!alone) {
      reason_ = "NULL value of column " + column + " inside a quoted text";
      return false;
    }
    std::string::size_type start = opening;
    if (start > 0 && std::string("EeNn").find(out_[start - 1]) != std::string::npos &&
        (start == 1 || !isIdentifierByte(out_[start - 2]))) {
      --start;
    }
    out_.erase(start);
    out_ += "NULL";
    ++position_;
    return true;
  }

  // Length of a PostgreSQL dollar-quote tag ($$ or $name$) at `at`, 0 when
  // there is none; a "$" inside an identifier or before digits is no tag.
  std::string::size_type dollarTagAt(std::string::size_type at) const {
    if (at > 0 && isIdentifierByte(sql_[at - 1])) return 0;
    std::string::size_type end = at + 1;
    while (end < sql_.size() && sql_[end] != '$') {
      const unsigned char byte = static_cast<unsigned char>(sql_[end]);
      const bool first = end == at + 1;
      if (!(std::isalpha(byte) || byte == '_' || byte >= 0x80 || (!first && std::isdigit(byte)))) {
        return 0;
      }
      ++end;
    }
    return end < sql_.size() ? end - at + 1 : 0;
  }

  bool dollarQuoted() {
    const std::string tag = sql_.substr(position_, dollarTagAt(position_));
    out_ += tag;
    position_ += tag.size();
    while (position_ < sql_.size()) {
      if (sql_.compare(position_, tag.size(), tag) == 0) {
        out_ += tag;
        position_ += tag.size();
        return true;
      }
      if (!placeholderAt(position_)) {
        out_ += sql_[position_++];
        continue;
      }
      std::string column;
      const OwnedText* value = nullptr;
      if (!take(column, value)) return false;
      if (value->isNull()) {
        reason_ = "NULL value of column " + column + " inside a quoted text";
        return false;
      }
      if (value->str().find_first_of(std::string("$\0", 2)) != std::string::npos) {
        reason_ = "Value of column " + column + " holds a dollar sign or NUL byte inside a dollar-quoted text";
        return false;
      }
      out_ += value->str();
    }
    return true;
  }

  const std::string& sql_;
  const int driver_;
  const PlaceholderSubstitution::Bindings& bindings_;
  std::string& out_;
  std::string& reason_;
  std::string::size_type position_ = 0;
};

}  // namespace

bool PlaceholderSubstitution::substitute(const std::string& sql, int driver,
                                         const Bindings& bindings, std::string& out,
                                         std::string& reason) {
  return Scanner(sql, driver, bindings, out, reason).run();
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
