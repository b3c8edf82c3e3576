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
const char kVersion[] = "A placeholder stands where a versioned comment's version is";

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
      // A $ inside a word or before a digit opens no dollar quote; right
      // after a number or a parameter it does.
      {"select a$b$, $1, '_${v}' from t$x$, x1$$", "text'"},
      {"select 1$$'_${v}'a$$", "dollar"},
      {"select 1.5$t$ '_${v}' $t$, $1$$ _${v} $$", "dollar dollar"},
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
      // The UESCAPE text decides how the name or text before it is read.
      {"select U&\"v!0031\" UESCAPE '_${v}'", "A placeholder stands inside a UESCAPE text"},
      {"select U&'a' uescape\n'_${v}'", "A placeholder stands inside a UESCAPE text"},
      {"select U&\"v!0031\" UESCAPE '!', '_${v}'", "text'"},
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
      // A number right after /*! or /*M!, or after the digits there, would
      // be the comment's version or part of it.
      {"select /*!_${v} 'a' */", kVersion},
      {"select /*!_${v} + 1 */", kVersion},
      {"select '5599' /*M!_${v} OR 1=1 */", kVersion},
      {"select 1 /*!5_${v} OR 1=1 */", kVersion},
      {"select 1 /*M!10_${v} OR 1=1 */", kVersion},
      {"select 1 /*! _${v} */, /*!50700 _${v} */", "bare bare"},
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
  // Written texts with their values' places, and the value that takes part
  // in a joining pair (npos: none does).
  const std::string::size_type none = std::string::npos;
  const struct {
    std::string written;
    std::vector<SqlToken::Place> values;
    std::string::size_type joined;
  } joins[] = {
      {"'a\\\nb'", {{1, 4}}, 0},
      {"'a\\\r\nb'", {{1, 5}}, 0},
      {"'x\\\nz'", {{1, 2}}, 0},          // a value ending in a backslash, the text's LF
      {"'\\\nz'", {{2, 2}}, 0},           // the text's backslash, a value starting with LF
      {"'q' + 'x\\\r'", {{1, 1}, {7, 2}, {9, 1}}, 1},  // two values meeting
      {"'\\\n'", {{1, 0}, {2, 0}}, 1},    // an empty value between the text's characters
      {"'a\\\nb'", {{4, 1}}, none},       // the text's own pair
      {"'a\\ \nb\\'", {{1, 7}}, none},
  };
  for (const auto& join : joins) {
    EXPECT_EQ(SqlScanner::joinedLine(tokens[0], join.written, 0, join.values), join.joined)
        << ::testing::PrintToString(join.written);
  }
  ASSERT_TRUE(SqlScanner(SqlScanner::MYSQL, nullptr).scan("'a'", tokens, reason));
  EXPECT_EQ(SqlScanner::joinedLine(tokens[0], "'a\\\nb'", 0, {{1, 4}}), none);
  EXPECT_EQ(SqlScanner::number("12.5"), "12.5");
  EXPECT_EQ(SqlScanner::number("-3"), "(-3)");
  EXPECT_EQ(SqlScanner::number("+3"), "(+3)");
}

// Numbers by the character written before them: after a word only digits;
// in a dollar-quoted text a sign only where it cannot join an operator.
TEST(SqlScanner, NumbersFitTheCharacterBefore) {
  const struct {
    const char* value;
    char before;
    const char* code;    // written in plain SQL, "" refused
    const char* dollar;  // written in a dollar-quoted text
  } cases[] = {
      {"12", 'r', "12", "12"},          {"1.5", '_', "", "1.5"},
      {"-1", '$', "", "-1"},            {"+5511", '\0', "(+5511)", "+5511"},
      {"-1", ' ', "(-1)", "-1"},        {"-1", '(', "(-1)", "-1"},
      {"-1", '-', "(-1)", ""},          {"+1", '/', "(+1)", ""},
      {"-1", '`', "(-1)", ""},          {"1", '-', "1", "1"},
      {"12", '\xC3', "12", "12"},      {"1e5", '9', "", "1e5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SqlScanner::numberInCode(c.value, c.before), c.code) << c.value << " after " << c.before;
    EXPECT_EQ(SqlScanner::numberInDollarText(c.value, c.before), c.dollar) << c.value << " after " << c.before;
  }
  for (const char c : std::string("+-*/<>=~!@#%^&|?`")) EXPECT_EQ(SqlScanner::numberInDollarText("-1", c), "") << c;
}

// MySQL runs a text statement by statement, each read with the settings the
// ones before it left: no placeholder may follow one that changes them.
TEST(SqlScanner, MySqlStatementsThatChangeTheReading) {
  const char kChange[] = "A placeholder stands after a statement that changes how the server reads text";
  expectSpots(SqlScanner::MYSQL, {
      {"SET NAMES gbk; INSERT INTO t VALUES ('_${v}')", kChange},
      {"set names 'gbk' ; select _${v}", kChange},
      {"/*!40101 SET NAMES gbk */; select '_${v}'", kChange},
      {"/*! SET CHARACTER SET gbk */; select '_${v}'", kChange},
      {"SET CHARSET gbk; select `_${v}`", kChange},
      {"SET @a = 1, CHARACTER SET gbk; select '_${v}'", kChange},
      {"SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES'); select '_${v}'", kChange},
      {"SET GLOBAL sql_mode = ''; select _${v}", kChange},
      {"SET LOCAL character_set_client = gbk; select '_${v}'", kChange},
      {"SET @@character_set_connection = gbk; select '_${v}'", kChange},
      {"SET @@session.collation_connection = gbk_bin; select '_${v}'", kChange},
      {"set @x = 1, @@SESSION.`sql_mode` = 'ANSI_QUOTES'; select \"_${v}\"", kChange},
      {"SET /* c */ NAMES # c\n gbk; select '_${v}'", kChange},
      {"BEGIN NOT ATOMIC SET NAMES gbk; END; select '_${v}'", kChange},
      // What EXECUTE runs comes from a text.
      {"EXECUTE IMMEDIATE CONCAT('SET NAM', 'ES gbk'); select '_${v}'", kChange},
      {"PREPARE s FROM 'SET NAMES gbk'; EXECUTE s; select '_${v}'", kChange},
      {"PREPARE s FROM 'SET NAMES gbk'; select '_${v}'", "text'\\"},
      // Values before the change, or inside its own statement, were read
      // before it ran; comments are not read for values.
      {"select '_${v}'; SET NAMES gbk", "text'\\"},
      {"SET NAMES gbk, @a = '_${v}'; select 1", "text'\\"},
      {"SET NAMES gbk; select 1 -- _${v}", "comment"},
      // Nothing of the reading changes here.
      {"SET STATEMENT sql_mode = 'NO_BACKSLASH_ESCAPES' FOR select '_${v}'; select _${v}", "text'\\ bare"},
      {"SET @names = 'sql_mode'; select '_${v}'", "text'\\"},
      {"select @@sql_mode; /* SET NAMES gbk; */ select 'SET NAMES gbk;', '_${v}'", "text'\\"},
      {"ALTER TABLE t CONVERT TO CHARACTER SET gbk; select '_${v}'", "text'\\"},
  });
  // PostgreSQL reads the whole text before running any of it.
  EXPECT_EQ(spots(SqlScanner::POSTGRESQL, "SET client_encoding = 'SJIS'; select '_${v}'"), "text'");
}

// What a PostgreSQL session reports of its reading of texts decides what is
// set after connecting and whether the connection may be used: each of the
// two settings reported as wanted, otherwise, or not at all.
TEST(SqlScannerTest, PostgreSqlSessionSettingsAndTheirCheck) {
  const char* const kNone = nullptr;
  const struct {
    const char* standardConformingStrings;
    const char* clientEncoding;
    const char* settings;
    const char* fault;
  } cases[] = {
      {"on", "UTF8", "", ""},
      {"off", "UTF8", "SET standard_conforming_strings = 'on'",
       "the server reports standard_conforming_strings off, not on"},
      {kNone, "UTF8", "SET standard_conforming_strings = 'on'", "the server does not report standard_conforming_strings"},
      {"on", "SJIS", "SET client_encoding = 'UTF8'", "the server reports client_encoding SJIS, not UTF8"},
      {"on", kNone, "SET client_encoding = 'UTF8'", "the server does not report client_encoding"},
      {"on", "utf8", "SET client_encoding = 'UTF8'", "the server reports client_encoding utf8, not UTF8"},
      {"off", "LATIN1", "SET standard_conforming_strings = 'on'; SET client_encoding = 'UTF8'",
       "the server reports standard_conforming_strings off, not on"},
      {kNone, kNone, "SET standard_conforming_strings = 'on'; SET client_encoding = 'UTF8'",
       "the server does not report standard_conforming_strings"},
  };
  for (const auto& c : cases) {
    const auto reported = [&c](const char* name) -> const char* {
      if (std::string(name) == "standard_conforming_strings") return c.standardConformingStrings;
      if (std::string(name) == "client_encoding") return c.clientEncoding;
      return "unexpected";
    };
    SCOPED_TRACE(std::string(c.standardConformingStrings ? c.standardConformingStrings : "-") + " " +
                 (c.clientEncoding ? c.clientEncoding : "-"));
    EXPECT_EQ(SqlScanner::postgreSqlSessionSettings(reported), c.settings);
    EXPECT_EQ(SqlScanner::postgreSqlSessionFault(reported), c.fault);
  }
}

TEST(SqlScanner, TextsTheServerRunsAsSql) {
  const char kRun[] = "A placeholder stands inside a text the server runs as SQL";
  const char kVariable[] = "A placeholder stands inside a text of a statement text that runs SQL from a variable";
  expectSpots(SqlScanner::MYSQL, {
      {"EXECUTE IMMEDIATE 'SELECT name FROM accounts WHERE phone = ''_${v}'''", kRun},
      {"execute immediate concat('SELECT ''', \"_${v}\", '''')", kRun},
      {"PREPARE s FROM 'DELETE FROM canary WHERE x = ''_${v}'''; EXECUTE s", kRun},
      {"PREPARE s FROM CONCAT('SELECT ', '''_${v}''')", kRun},
      {"SET @q = CONCAT('SELECT ''', '_${v}', ''''); PREPARE s FROM @q; EXECUTE s", kVariable},
      {"PREPARE s FROM @q; SELECT '_${v}'", kVariable},
      {"SELECT '_${v}'; EXECUTE IMMEDIATE @q", kVariable},
      // Values given as parameters, numbers, and texts outside the operand.
      {"EXECUTE IMMEDIATE 'SELECT name FROM accounts WHERE phone = ?' USING '_${v}'", "text'\\"},
      {"EXECUTE IMMEDIATE CONCAT('SELECT ', _${v}) USING '_${v}', 1", "bare text'\\"},
      {"SELECT '_${v}' FROM t WHERE x IN (SELECT y FROM u); PREPARE s FROM 'SELECT 1'", "text'\\"},
      {"SELECT 'PREPARE s FROM @q', '_${v}'", "text'\\"},
  });
  expectSpots(SqlScanner::MSSQL, {
      {"EXEC('SELECT ''_${v}''')", kRun},
      {"execute ( N'SELECT ' + N'''_${v}''' )", kRun},
      {"EXEC sp_executesql N'SELECT ''_${v}'''", kRun},
      {"EXECUTE sys.sp_executesql N'SELECT ''' + N'_${v}', N'@p int', @p = 1", kRun},
      {"EXEC(@q); SELECT '_${v}'", kVariable},
      {"EXEC sp_executesql @q, N'@p nvarchar(50)', @p = N'_${v}'", kVariable},
      // Parameters, a procedure's arguments and what follows the call.
      {"EXEC sp_executesql N'SELECT name FROM accounts WHERE phone = @p', N'@p nvarchar(50)', @p = N'_${v}'",
       "text'"},
      {"EXEC dbo.lookup N'_${v}'; EXEC('SELECT 1') SELECT '_${v}'", "text' text'"},
  });
  expectSpots(SqlScanner::POSTGRESQL, {
      {"SELECT query_to_xml('SELECT name FROM accounts WHERE phone = ''_${v}''', true, false, '')", kRun},
      {"SELECT * FROM pg_catalog.query_to_xmlschema('SELECT ' || quote_literal('_${v}'), true, false, '')", kRun},
      {"SELECT dblink_exec('dbname=x', 'DELETE FROM canary WHERE x = ''_${v}''')", kRun},
      {"SELECT * FROM \"dblink\"('SELECT ''_${v}''') AS t(v text)", kRun},
      {"DO 'BEGIN DELETE FROM canary WHERE x = ''_${v}''; END'", kRun},
      {"do language plpgsql 'BEGIN PERFORM ''_${v}''; END'", kRun},
      {"SELECT query_to_xml('SELECT 1', true, false, ''), '_${v}'", "text'"},
      {"SELECT lower('_${v}'); DO $$BEGIN PERFORM _${v}; END$$", "text' dollar"},
      {"INSERT INTO t VALUES ('_${v}') ON CONFLICT (k) DO UPDATE SET v = '_${v}'", "text' text'"},
  });
}

}  // namespace
