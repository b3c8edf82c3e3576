#include "agi/SqlScanner.h"

#include <cstring>
#include <utility>

#include "SqlStatementRules.h"
#include "agi/StringTools.h"

namespace {

typedef std::string::size_type Size;

bool isLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80; }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// One walk over a text, adding its pieces to `tokens`.
class Walk {
 public:
  Walk(SqlScanner::Dialect dialect, const SqlScanner::PlaceholderFinder& finder, const std::string& text,
       std::vector<SqlToken>& tokens, std::string& reason)
      : dialect_(dialect), finder_(finder), text_(text), tokens_(tokens), reason_(reason) {}

  bool run() {
    while (at_ < text_.size()) {
      if (!step()) return false;
    }
    flushCode();
    return true;
  }

 private:
  // Reads the piece that starts at the current position of plain SQL.
  bool step() {
    const char c = text_[at_];
    const char next = charAt(at_ + 1);
    // The first */ in the SQL of a comment the server runs ends it, as one
    // piece: its '/' opens no comment with a '*' after it.
    if (runComment_ && c == '*' && next == '/') {
      at_ += 2;
      runComment_ = false;
      return true;
    }
    // Servers differ on a comment opened inside one they run: some nest
    // it, some end both at its */, some refuse it.
    if (runComment_ && c == '/' && next == '*') return fail("A comment the server runs holds a comment");
    if (const Size length = placeholderAt(at_)) return placeholder(length);
    if (c == '-' && next == '-' && dashesStartComment()) return lineComment(2);
    if (c == '#' && dialect_ == SqlScanner::MYSQL) return lineComment(1);
    if (c == '/' && next == '*') {
      if (dialect_ == SqlScanner::MYSQL) {
        // A number put right after /*! or /*M! (or after the digits there)
        // would become the comment's version or part of it.
        const Size marker = text_.compare(at_, 4, "/*M!") == 0 ? 4 : text_.compare(at_, 3, "/*!") == 0 ? 3 : 0;
        if (marker > 0) {
          Size version = at_ + marker;
          while (isDigit(charAt(version))) ++version;
          if (placeholderAt(version) > 0) return fail("A placeholder stands where a versioned comment's version is");
        }
        if (text_.compare(at_, 4, "/*M!") == 0 ||
            (text_.compare(at_, 3, "/*!") == 0 && (isDigit(charAt(at_ + 3)) || placeholderAt(at_ + 3) > 0))) {
          return versionedComment();
        }
        // The server runs the text of /*! ... */: it is read as SQL, and
        // so is the */ that ends it.
        if (text_.compare(at_, 3, "/*!") == 0) {
          at_ += 3;
          runComment_ = true;
          return true;
        }
      }
      return blockComment();
    }
    if (c == '\'') return text();
    if (c == '"') {
      if (dialect_ == SqlScanner::MYSQL) return quoted(SqlToken::TEXT, '"', true);
      return quoted(SqlToken::IDENTIFIER, '"', false);
    }
    if (c == '`' && dialect_ == SqlScanner::MYSQL) return quoted(SqlToken::IDENTIFIER, '`', false);
    if (c == '[' && dialect_ == SqlScanner::MSSQL) return quoted(SqlToken::IDENTIFIER, ']', false);
    if (c == '$' && dialect_ == SqlScanner::POSTGRESQL) {
      if (const Size tag = dollarTagAt(at_)) return dollarQuoted(tag);
    }
    ++at_;
    return true;
  }

  char charAt(Size at) const { return at < text_.size() ? text_[at] : '\0'; }

  Size placeholderAt(Size at) const {
    if (!finder_) return 0;
    const Size length = finder_(text_, at);
    return at + length <= text_.size() ? length : 0;
  }

  bool fail(const char* reason) {
    reason_ = reason;
    return false;
  }

  // Ends the plain SQL before `at` as one piece.
  void flushCode(Size at) {
    if (at > codeStart_) {
      SqlToken code;
      code.begin = codeStart_;
      code.end = at;
      tokens_.push_back(std::move(code));
    }
    codeStart_ = at;
  }
  void flushCode() { flushCode(at_); }

  void add(SqlToken token) {
    codeStart_ = token.end;
    at_ = token.end;
    tokens_.push_back(std::move(token));
  }

  bool placeholder(Size length) {
    // A number put here would run into a word after it, and PostgreSQL
    // reads what comes next (E'' texts, dollar quotes) by that word.
    if (dialect_ == SqlScanner::POSTGRESQL && at_ + length < text_.size() &&
        SqlScanner::continuesWord(text_[at_ + length])) {
      return fail("A placeholder outside quotes runs into the word after it");
    }
    flushCode();
    SqlToken token;
    token.kind = SqlToken::PLACEHOLDER;
    token.begin = at_;
    token.end = at_ + length;
    placeholderEnd_ = token.end;
    add(std::move(token));
    return true;
  }

  // MySQL takes "--" as a comment only before a blank or control character
  // (or at the end of the text).
  bool dashesStartComment() const {
    if (dialect_ != SqlScanner::MYSQL) return true;
    const unsigned char after = static_cast<unsigned char>(charAt(at_ + 2));
    return after <= ' ' || after == 0x7F;
  }

  // The placeholders inside a piece that is read character by character.
  void findPlaces(SqlToken& token) const {
    for (Size at = token.begin + token.opening; at < token.end - token.closing;) {
      const Size length = placeholderAt(at);
      if (length > 0 && at + length <= token.end - token.closing) {
        token.places.emplace_back(at, length);
        at += length;
      } else {
        ++at;
      }
    }
  }

  bool lineComment(Size opening) {
    // PostgreSQL ends a line comment at CR or LF, MySQL at LF; whether MS
    // SQL Server ends it at a CR alone cannot be told, so that is refused.
    const char* ends = dialect_ == SqlScanner::POSTGRESQL ? "\r\n" : "\n";
    Size end = text_.find_first_of(ends, at_ + opening);
    if (end == std::string::npos) end = text_.size();
    if (dialect_ == SqlScanner::MSSQL) {
      const Size cr = text_.find('\r', at_ + opening);
      if (cr < end && (cr + 1 >= text_.size() || text_[cr + 1] != '\n')) {
        return fail("A -- comment holds a CR without LF");
      }
    }
    return comment(end, opening, 0);
  }

  // The comment from the current position to `end`.
  bool comment(Size end, Size opening, Size closing) {
    flushCode();
    SqlToken token;
    token.kind = SqlToken::COMMENT;
    token.begin = at_;
    token.end = end;
    token.opening = opening;
    token.closing = closing;
    findPlaces(token);
    add(std::move(token));
    return true;
  }

  bool blockComment() {
    const bool nests = dialect_ != SqlScanner::MYSQL;
    const bool hint = dialect_ == SqlScanner::MYSQL && charAt(at_ + 2) == '+';
    Size at = at_ + 2;
    int depth = 1;
    while (depth > 0) {
      if (at + 1 >= text_.size()) return fail("A comment has no end");
      if (text_[at] == '*' && text_[at + 1] == '/') {
        --depth;
        at += 2;
      } else if (nests && text_[at] == '/' && text_[at + 1] == '*') {
        ++depth;
        at += 2;
      } else {
        ++at;
      }
    }
    if (hint && text_.find_first_of("'\"`", at_) < at) {
      return fail("An optimizer hint holds a quote");
    }
    return comment(at, 2, 2);
  }

  // A /*!NNNNN ... */ or /*M! ... */ comment: a server skips or runs its
  // text depending on its version and kind, so it is read the same both
  // ways or refused. With no quote, '#', "--" or "/*" inside it ends at its
  // first */ either way; its text is then read as SQL (a placeholder in it
  // takes a number), and so is the */ that ends it.
  bool versionedComment() {
    const Size opening = text_[at_ + 2] == 'M' ? 4 : 3;
    const Size end = text_.find("*/", at_ + opening);
    if (end == std::string::npos) return fail("A comment has no end");
    for (Size at = at_ + opening; at < end; ++at) {
      const char c = text_[at];
      if (c == '\'' || c == '"' || c == '`' || c == '#' || (c == '-' && text_[at + 1] == '-') ||
          (c == '/' && text_[at + 1] == '*')) {
        return fail("A versioned comment holds a quote or a comment");
      }
      const Size length = placeholderAt(at);
      if (at + length > end) return fail("A placeholder runs past the end of a versioned comment");
    }
    runComment_ = true;
    at_ += opening;
    return true;
  }

  // Whether the one character at `at` is a word of its own that is one of
  // `letters`, in the plain SQL being read.
  bool letterWord(Size at, const char* letters) const {
    if (at < codeStart_ || at >= text_.size() || text_[at] == '\0' ||
        std::strchr(letters, text_[at]) == nullptr) {
      return false;
    }
    return at == 0 || !SqlScanner::continuesWord(text_[at - 1]);
  }

  // The '...' text at the current position, with its prefix: a word of one
  // letter right before the quote (E, N; B, X) or PostgreSQL's U&.
  bool text() {
    // Whether a letter (or U&) between a placeholder and the quote is the
    // text's prefix depends on the number written there.
    if (placeholderEnd_ != std::string::npos &&
        ((at_ == placeholderEnd_ + 1 && isLetter(static_cast<unsigned char>(text_[placeholderEnd_]))) ||
         (at_ == placeholderEnd_ + 2 && text_[at_ - 1] == '&' && (text_[at_ - 2] == 'U' || text_[at_ - 2] == 'u')))) {
      return fail("A placeholder outside quotes runs into the text after it");
    }
    Size prefix = 0;
    bool backslashes = false;
    bool encoded = false;
    switch (dialect_) {
      case SqlScanner::POSTGRESQL:
        if (at_ == continuesAt_) {
          // A text that continues another after a line end is read as it.
          backslashes = continuesWithBackslashes_;
          encoded = continuesEncoded_;
        } else if (at_ >= 1 && letterWord(at_ - 1, "EeNnBbXx")) {
          prefix = 1;
          backslashes = text_[at_ - 1] == 'E' || text_[at_ - 1] == 'e';
          encoded = !backslashes && text_[at_ - 1] != 'N' && text_[at_ - 1] != 'n';
        } else if (at_ >= 2 && text_[at_ - 1] == '&' && letterWord(at_ - 2, "Uu")) {
          prefix = 2;
          encoded = true;
        }
        break;
      case SqlScanner::MYSQL:
        if (at_ >= 1 && letterWord(at_ - 1, "NnBbXx")) {
          prefix = 1;
          encoded = text_[at_ - 1] != 'N' && text_[at_ - 1] != 'n';
        }
        backslashes = !encoded;
        break;
      case SqlScanner::MSSQL:
        if (at_ >= 1 && letterWord(at_ - 1, "Nn")) prefix = 1;
        break;
    }
    return quoted(SqlToken::TEXT, '\'', backslashes, prefix, encoded);
  }

  // A text or quoted identifier from its opening quote at the current
  // position, after a prefix of `prefix` characters; `close` doubled stands
  // for itself.
  bool quoted(SqlToken::Kind kind, char close, bool backslashes, Size prefix = 0, bool encoded = false) {
    SqlToken token;
    token.kind = kind;
    token.quote = close;
    token.backslashes = backslashes;
    token.encoded = encoded;
    token.joinsLines = kind == SqlToken::TEXT && dialect_ == SqlScanner::MSSQL;
    token.begin = at_ - prefix;
    token.opening = prefix + 1;
    token.closing = 1;
    Size at = at_ + 1;
    for (;;) {
      if (at >= text_.size()) {
        return fail(kind == SqlToken::TEXT ? "A quoted text has no end" : "A quoted identifier has no end");
      }
      const char c = text_[at];
      if (backslashes && c == '\\') {
        if (at + 1 >= text_.size()) return fail("A quoted text has no end");
        at += 2;
      } else if (c == close) {
        if (at + 1 >= text_.size() || text_[at + 1] != close) break;
        at += 2;
      } else if (const Size length = placeholderAt(at)) {
        token.places.emplace_back(at, length);
        at += length;
      } else {
        ++at;
      }
    }
    token.end = at + 1;
    flushCode(token.begin);
    if (dialect_ == SqlScanner::MYSQL && kind == SqlToken::TEXT) {
      if (SqlToken* before = textBefore()) {
        before->joined = true;
        token.joined = true;
      }
    }
    if (dialect_ == SqlScanner::POSTGRESQL && close == '\'') {
      token.joined = at_ == continuesAt_;
      continuesAt_ = continuation(token.end);
      continuesWithBackslashes_ = backslashes;
      continuesEncoded_ = encoded;
      token.joined = token.joined || continuesAt_ != std::string::npos;
    }
    add(std::move(token));
    return true;
  }

  // MySQL joins a text with the one before it when only blanks and
  // comments stand between them, on one line or several. That text, or
  // nullptr.
  SqlToken* textBefore() {
    for (std::vector<SqlToken>::reverse_iterator token = tokens_.rbegin(); token != tokens_.rend(); ++token) {
      if (token->kind == SqlToken::TEXT) return &*token;
      if (token->kind == SqlToken::COMMENT) continue;
      if (token->kind != SqlToken::CODE ||
          text_.find_first_not_of(" \t\n\r\f\v", token->begin) < token->end) {
        return nullptr;
      }
    }
    return nullptr;
  }

  // PostgreSQL joins a '...' text with the next one when only blanks and
  // -- comments with at least one line end stand between them; the joined
  // part is read as the first. The position of the next text's quote, or
  // npos.
  Size continuation(Size at) const {
    bool lineEnd = false;
    while (at < text_.size()) {
      const char c = text_[at];
      if (c == ' ' || c == '\t' || c == '\f') {
        ++at;
      } else if (c == '\n' || c == '\r') {
        lineEnd = true;
        ++at;
      } else if (c == '-' && charAt(at + 1) == '-') {
        at = text_.find_first_of("\r\n", at);
        if (at == std::string::npos) return std::string::npos;
      } else {
        break;
      }
    }
    return lineEnd && charAt(at) == '\'' ? at : std::string::npos;
  }

  // Length of the dollar-quote tag ($$ or $name$) at `at`, 0 when there is
  // none: a $ that continues a name or is followed by digits is no tag; one
  // right after a number ("1$$", "$1$$") opens a tag.
  Size dollarTagAt(Size at) const {
    if (at > codeStart_ && SqlScanner::continuesWord(text_[at - 1]) && !afterNumber(at)) return 0;
    Size end = at + 1;
    while (end < text_.size() && text_[end] != '$') {
      const unsigned char c = static_cast<unsigned char>(text_[end]);
      if (!(isLetter(c) || (end > at + 1 && isDigit(c)))) return 0;
      ++end;
    }
    return end < text_.size() ? end - at + 1 : 0;
  }

  // Whether the word of plain SQL that ends at `at` is a number or a
  // parameter ($1): the server ends it before a '$'.
  bool afterNumber(Size at) const {
    Size begin = at;
    while (begin > codeStart_ && SqlScanner::continuesWord(text_[begin - 1])) --begin;
    if (isDigit(text_[begin])) return true;
    if (text_[begin] != '$' || begin + 1 == at) return false;
    for (Size digit = begin + 1; digit < at; ++digit) {
      if (!isDigit(text_[digit])) return false;
    }
    return true;
  }

  bool dollarQuoted(Size tagLength) {
    const std::string tag = text_.substr(at_, tagLength);
    SqlToken token;
    token.kind = SqlToken::DOLLAR_TEXT;
    token.begin = at_;
    token.opening = tagLength;
    token.closing = tagLength;
    Size at = at_ + tagLength;
    for (;;) {
      if (at >= text_.size()) return fail("A dollar-quoted text has no end");
      if (text_.compare(at, tagLength, tag) == 0) break;
      if (const Size length = placeholderAt(at)) {
        token.places.emplace_back(at, length);
        at += length;
      } else {
        ++at;
      }
    }
    token.end = at + tagLength;
    flushCode();
    add(std::move(token));
    return true;
  }

  const SqlScanner::Dialect dialect_;
  const SqlScanner::PlaceholderFinder& finder_;
  const std::string& text_;
  std::vector<SqlToken>& tokens_;
  std::string& reason_;
  Size at_ = 0;
  Size codeStart_ = 0;
  Size continuesAt_ = std::string::npos;
  bool continuesWithBackslashes_ = false;
  bool continuesEncoded_ = false;
  bool runComment_ = false;
  Size placeholderEnd_ = std::string::npos;
};

}  // namespace

const char SqlScanner::kPostgreSqlClientEncoding[] = "UTF8";
const char SqlScanner::kMySqlCharacterSet[] = "utf8mb4";
const char SqlScanner::kMySqlCharacterSetStatement[] = "SET NAMES utf8mb4";

const char SqlScanner::kMySqlQuotingStatement[] =
    "SET SESSION sql_mode = TRIM(BOTH ',' FROM "
    "REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE("
    "CONCAT(',', @@SESSION.sql_mode, ','), "
    "',NO_BACKSLASH_ESCAPES,', ','), ',ANSI_QUOTES,', ','), ',ANSI,', ','), ',DB2,', ','), "
    "',MAXDB,', ','), ',MSSQL,', ','), ',ORACLE,', ','), ',POSTGRESQL,', ','))";

namespace {

const char* const kPostgreSqlSession[][2] = {{"standard_conforming_strings", "on"},
                                            {"client_encoding", SqlScanner::kPostgreSqlClientEncoding}};

}  // namespace

std::string SqlScanner::postgreSqlSessionSettings(const std::function<const char*(const char* name)>& reported) {
  std::string statement;
  for (const auto& setting : kPostgreSqlSession) {
    const char* value = reported(setting[0]);
    if (value != nullptr && std::strcmp(value, setting[1]) == 0) continue;
    if (!statement.empty()) statement += "; ";
    statement += std::string("SET ") + setting[0] + " = '" + setting[1] + "'";
  }
  return statement;
}

std::string SqlScanner::postgreSqlSessionFault(const std::function<const char*(const char* name)>& reported) {
  for (const auto& setting : kPostgreSqlSession) {
    const char* value = reported(setting[0]);
    if (value == nullptr) return std::string("the server does not report ") + setting[0];
    if (std::strcmp(value, setting[1]) != 0) {
      return std::string("the server reports ") + setting[0] + " " + value + ", not " + setting[1];
    }
  }
  return std::string();
}

SqlScanner::SqlScanner(Dialect dialect, PlaceholderFinder finder) : dialect_(dialect), finder_(std::move(finder)) {}

bool SqlScanner::scan(const std::string& text, std::vector<SqlToken>& tokens, std::string& reason) const {
  tokens.clear();
  if (!Walk(dialect_, finder_, text, tokens, reason).run()) return false;
  return SqlStatementRules(dialect_, text).check(tokens, reason);
}

std::string SqlScanner::escape(const std::string& value, const SqlToken& text) {
  std::string escaped;
  escaped.reserve(value.size());
  for (char c : value) {
    if (c == text.quote || (text.backslashes && c == '\\')) escaped += c;
    escaped += c;
  }
  return escaped;
}

std::string::size_type SqlScanner::joinedLine(const SqlToken& text, const std::string& written,
                                              std::string::size_type start,
                                              const std::vector<SqlToken::Place>& values) {
  if (!text.joinsLines) return std::string::npos;
  for (std::string::size_type at = written.find('\\', start); at != std::string::npos && at + 1 < written.size();
       at = written.find('\\', at + 1)) {
    if (written[at + 1] != '\r' && written[at + 1] != '\n') continue;
    for (std::string::size_type value = 0; value < values.size(); ++value) {
      const std::string::size_type begin = values[value].first;
      const std::string::size_type end = begin + values[value].second;
      // A value holding either character, or an empty one between them.
      if ((begin < at + 2 && end > at) || (begin == at + 1 && end == at + 1)) return value;
    }
  }
  return std::string::npos;
}

bool SqlScanner::continuesWord(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  return isLetter(byte) || isDigit(byte) || byte == '$';
}

bool SqlScanner::keepsItsEnd(const std::string& sql, const SqlToken& token, const std::string& written,
                             std::string::size_type start) {
  const std::string tag = sql.substr(token.begin, token.opening);
  return written.find(tag, start + tag.size()) + tag.size() == written.size();
}

const char* SqlScanner::sendingFault(Dialect dialect, const std::string& written) {
  if (dialect == MSSQL && !StringTools::utf8IsValid(written)) return "The statement is not valid UTF-8";
  return nullptr;
}

std::string SqlScanner::number(const std::string& value) {
  if (!value.empty() && (value[0] == '-' || value[0] == '+')) return "(" + value + ")";
  return value;
}

std::string SqlScanner::numberInCode(const std::string& value, char before) {
  if (!continuesWord(before)) return number(value);
  if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) return std::string();
  return value;
}

std::string SqlScanner::numberInDollarText(const std::string& value, char before) {
  const bool sign = !value.empty() && (value[0] == '-' || value[0] == '+');
  if (sign && before != '\0' && std::strchr("+-*/<>=~!@#%^&|?`", before) != nullptr) return std::string();
  return value;
}
