// How the SQL scanner reads each server's quoting: where a placeholder
// stands, and which texts do not read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agi/SqlScanner.h"

namespace {

const char kPlaceholder[] = "_${v}";

std::string::size_type findPlaceholder(const std::string& text, std::string::size_type at) {
  return text.compare(at, sizeof(kPlaceholder) - 1, kPlaceholder) == 0 ? sizeof(kPlaceholder) - 1 : 0;
}

std::string nameOf(const SqlToken& token) {
  switch (token.kind) {
    case SqlToken::CODE:
      return "code";
    case SqlToken::PLACEHOLDER:
      return "bare";
    case SqlToken::TEXT:
      if (token.encoded) return "encoded";
      return std::string("text") + token.quote + (token.backslashes ? "\\" : "");
    case SqlToken::DOLLAR_TEXT:
      return "dollar";
    case SqlToken::IDENTIFIER:
      return std::string("identifier") + token.quote;
    case SqlToken::COMMENT:
      return "comment";
  }
  return "?";
}

// Where each placeholder stands, blank-separated ("bare", "text'\",
// "comment", ...), or the reason the text does not read.
std::string spots(SqlScanner::Dialect dialect, const std::string& statement) {
  std::vector<SqlToken> tokens;
  std::string reason;
  if (!SqlScanner(dialect, findPlaceholder).scan(statement, tokens, reason)) return reason;
  std::string found;
  std::string::size_type covered = 0;
  for (const SqlToken& token : tokens) {
    EXPECT_EQ(token.begin, covered) << statement;
    covered = token.end;
    const std::string name = nameOf(token);
    if (token.kind == SqlToken::PLACEHOLDER) found += " " + name;
    for (size_t place = 0; place < token.places.size(); ++place) found += " " + name;
  }
  EXPECT_EQ(covered, statement.size()) << statement;
  return found.empty() ? "" : found.substr(1);
}

struct Case {
  const char* statement;
  const char* spots;
};

void expectSpots(SqlScanner::Dialect dialect, const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(spots(dialect, c.statement), c.spots) << c.statement;
}

const char kNoEnd[] = "A quoted text has no end";

TEST(SqlScanner, PostgreSql) {
  expectSpots(SqlScanner::POSTGRESQL, {
      {"select _${v}, '_${v}', E'_${v}', e'x''_${v}'", "bare text' text'\\ text'\\"},
      {"select n'_${v}', type'_${v}', xU&'_${v}', ab'_${v}'", "text' text' text' text'"},
      // The server decodes these texts after it has found their end, also
      // the parts that continue them after a line end.
      {"select U&'_${v}', u&'_${v}' UESCAPE '!', B'_${v}', x'_${v}'", "encoded encoded encoded encoded"},
      {"select U&'a'\n'_${v}', E'b'\n'\\'_${v}'", "encoded text'\\"},
      // A backslash is a plain character in a standard text.
      {"select 'a\\', _${v}, E'a\\', _${v}'", "bare text'\\"},
      {"select \"it's\", \"_${v}\", \"a\"\"b\", _${v}", "identifier\" bare"},
      {"select $$O'Brien$$ as name where id = _${v}", "bare"},
      {"select $t$ $$ ' _${v} $t$, $a1$_${v}$a1$", "dollar dollar"},
      // A $ inside a word or before a digit opens no dollar quote.
      {"select a$b$, $1, '_${v}' from t$x$", "text'"},
      {"select 1 -- it's _${v}\r, '_${v}'", "comment text'"},
      {"select /* a /* it's */ '_${v}' */ _${v}", "comment bare"},
      // An E'' text goes on after a line end, also across a -- comment.
      {"select E'a'\n'\\'', '_${v}'", "text'"},
      {"select E'a' -- c\n  '\\' _${v}'", "text'\\"},
      {"select E'a' '\\', _${v}", "bare"},
      {"select '_${v}", kNoEnd},
      {"select E'\\'", kNoEnd},
      {"select \"a", "A quoted identifier has no end"},
      {"select $$a$", "A dollar-quoted text has no end"},
      {"select /* /* */", "A comment has no end"},
      {"select _${v}E'\\'", "A placeholder outside quotes runs into the word after it"},
      {"select _${v}$a$", "A placeholder outside quotes runs into the word after it"},
      {"select x_${v}, _${v}.5, (_${v})::int", "bare bare bare"},
  });
}

TEST(SqlScanner, MySql) {
  expectSpots(SqlScanner::MYSQL, {
      {"select _${v}, '_${v}', \"_${v}\", N'_${v}', `_${v}`", "bare text'\\ text\"\\ text'\\ identifier`"},
      // A backslash escapes the character after it, a placeholder's first
      // character too.
      {"select 'it\\'s _${v}', '\\_${v}', \"a\\\"\", _${v}", "text'\\ bare"},
      {"select 1 # it's _${v}\n, '_${v}'", "comment text'\\"},
      {"select 1 -- it's _${v}\r, '_${v}'", "comment comment"},
      {"select 1 --\t'\n, _${v}", "bare"},
      {"select 1 --'\n, _${v}'", "text'\\"},
      {"select $$_${v}$$, [_${v}]", "bare bare"},
      {"select /* a /* it's */ _${v}", "bare"},
      {"select B'_${v}', x'_${v}', n'_${v}', _utf8mb4'_${v}', AX'_${v}'", "encoded encoded text'\\ text'\\ text'\\"},
      // Without a version the server runs the comment's text; with one, or
      // as /*M!, it runs or skips it: that text is read as SQL only when it
      // reads the same as a comment.
      {"select /*! 'it''s' */ '_${v}'", "text'\\"},
      {"select /*!50700 _${v}, 1 */, /*M! _${v} */, /*M!100000 _${v}*/ '_${v}'", "bare bare bare text'\\"},
      {"select 1 as a /*!999999 it's */, _${v} as v -- '", "A versioned comment holds a quote or a comment"},
      {"select /*!50700 \"a\" */", "A versioned comment holds a quote or a comment"},
      {"select /*!00000 `a` */", "A versioned comment holds a quote or a comment"},
      {"select /*!100000 # a\n */", "A versioned comment holds a quote or a comment"},
      {"select /*M!a--b*/", "A versioned comment holds a quote or a comment"},
      {"select /*M! /* */", "A versioned comment holds a quote or a comment"},
      {"select /*!50700 1", "A comment has no end"},
      {"select /*+ BKA(t) */ _${v}", "bare"},
      {"select /*+ SET_VAR(x='*/') */ _${v}", "An optimizer hint holds a quote"},
      {"select 'a\\'", kNoEnd},
      {"select `a``", "A quoted identifier has no end"},
      {"select _${v}e5, N_${v}'x', _${v}_utf8mb4'x', _${v}&'x'", "bare bare bare bare"},
      // Whether the letter is a prefix depends on the number written before it.
      {"select _${v}x'41'", "A placeholder outside quotes runs into the text after it"},
      {"select _${v}N'a'", "A placeholder outside quotes runs into the text after it"},
      // The */ that ends a comment the server runs is one piece.
      {"select /*! 1 */*/ '_${v}', /*!50700 2 */*/ _${v}", "text'\\ bare"},
      // A number right after /*! would be its version.
      {"select /*!_${v} 'a' */", "A versioned comment holds a quote or a comment"},
      {"select /*!_${v} + 1 */", "bare"},
      // A comment inside one the server runs is read otherwise by others.
      {"select /*! 1 /*!100000 _${v} */, 2 */ '_${v}'", "A comment the server runs holds a comment"},
      {"select /*! 1 /* a */ */", "A comment the server runs holds a comment"},
  });
}

TEST(SqlScanner, MsSql) {
  expectSpots(SqlScanner::MSSQL, {
      {"select _${v}, '_${v}', N'_${v}', \"_${v}\", [_${v}]", "bare text' text' identifier\" identifier]"},
      {"select [O'Brien accounts], [a]]'b], _${v}", "bare"},
      {"select 'a\\', _${v}, $$_${v}$$", "bare bare"},
      {"select 1 -- it's _${v}\r\n, '_${v}'", "comment text'"},
      {"select /* a /* it's */ '_${v}' */ _${v}", "comment bare"},
      {"select 1 -- a\r, _${v}", "A -- comment holds a CR without LF"},
      {"select [a", "A quoted identifier has no end"},
  });
}

TEST(SqlScanner, ValuesAreWrittenForTheirText) {
  std::vector<SqlToken> tokens;
  std::string reason;
  ASSERT_TRUE(SqlScanner(SqlScanner::POSTGRESQL, nullptr).scan("'a' E'b' \"c\"", tokens, reason));
  ASSERT_EQ(tokens.size(), 5u);
  EXPECT_EQ(SqlScanner::escape("it's \\", tokens[0]), "it''s \\");
  EXPECT_EQ(SqlScanner::escape("it's \\", tokens[2]), "it''s \\\\");
  ASSERT_TRUE(SqlScanner(SqlScanner::MYSQL, nullptr).scan("\"a\"", tokens, reason));
  EXPECT_EQ(SqlScanner::escape("say \"hi\" \\ '", tokens[0]), "say \"\"hi\"\" \\\\ '");
  // MS SQL Server joins lines at a backslash before CR or LF.
  ASSERT_TRUE(SqlScanner(SqlScanner::MSSQL, nullptr).scan("'a'", tokens, reason));
  for (const char* joins : {"a\\\nb", "a\\\r\nb", "\\\r"}) EXPECT_TRUE(SqlScanner::joinsLines(joins, tokens[0])) << joins;
  for (const char* stays : {"a\\ \nb", "a\\", "\n\\"}) EXPECT_FALSE(SqlScanner::joinsLines(stays, tokens[0])) << stays;
  ASSERT_TRUE(SqlScanner(SqlScanner::MYSQL, nullptr).scan("'a'", tokens, reason));
  EXPECT_FALSE(SqlScanner::joinsLines("a\\\nb", tokens[0]));
  EXPECT_EQ(SqlScanner::number("12.5"), "12.5");
  EXPECT_EQ(SqlScanner::number("-3"), "(-3)");
  EXPECT_EQ(SqlScanner::number("+3"), "(+3)");
}

}  // namespace
