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
      {"PREPARE s FROM 'SET NAMES gbk'; select '_${v}'",
       "A placeholder stands in a statement text that runs SQL built at run time (PREPARE)"},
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

// Where a text holds a route to SQL built at run time, to stored code or to
// the server's files, programs or settings, a placeholder anywhere in it is
// refused, the route named; but in the places kept apart as parameters.
TEST(SqlScanner, TextsWithARouteTakeValuesOnlyAsParameters) {
  const std::string runs = "A placeholder stands in a statement text that runs SQL built at run time (";
  const std::string stores = "A placeholder stands in a statement text that creates stored code (";
  const std::string reaches =
      "A placeholder stands in a statement text that reaches the server's files, programs or settings (";
  const SqlScanner::Dialect my = SqlScanner::MYSQL;
  const SqlScanner::Dialect pg = SqlScanner::POSTGRESQL;
  const SqlScanner::Dialect ms = SqlScanner::MSSQL;
  const struct {
    SqlScanner::Dialect dialect;
    const char* statement;
    std::string spots;
  } cases[] = {
      {my, "EXECUTE IMMEDIATE 'SELECT name FROM accounts WHERE phone = ''_${v}'''", runs + "EXECUTE IMMEDIATE)"},
      {my, "PREPARE s FROM CONCAT('SELECT ', '''_${v}'''); EXECUTE s", runs + "PREPARE)"},
      {my, "SELECT '_${v}' INTO @q; execute IMMEDIATE @q", runs + "EXECUTE IMMEDIATE)"},
      {my, "SET @q = CONCAT('SELECT ''', '_${v}', ''''); EXECUTE IMMEDIATE TRIM(@q)", runs + "EXECUTE IMMEDIATE)"},
      {my, "EXECUTE IMMEDIATE CONCAT('SELECT ', _${v})", runs + "EXECUTE IMMEDIATE)"},
      {my, "BEGIN NOT ATOMIC PREPARE s FROM CONCAT('SELECT ''', '_${v}', ''''); EXECUTE s; END", runs + "PREPARE)"},
      {my, "IF 1 THEN PREPARE s FROM '_${v}'; END IF", runs + "PREPARE)"},
      {my, "FOR i IN 1..2 DO EXECUTE IMMEDIATE '_${v}'; END FOR", runs + "EXECUTE IMMEDIATE)"},
      {my, "lbl: LOOP EXECUTE IMMEDIATE '_${v}'; LEAVE lbl; END LOOP", runs + "EXECUTE IMMEDIATE)"},
      {my, "BEGIN NOT ATOMIC DECLARE CONTINUE HANDLER FOR SQLSTATE '42000' EXECUTE IMMEDIATE CONCAT('_${v}'); END",
       runs + "EXECUTE IMMEDIATE)"},
      {my, "SET STATEMENT max_statement_time = 1 FOR PREPARE s FROM CONCAT('_${v}')", runs + "PREPARE)"},
      {my, "/*! PREPARE s FROM '_${v}' */", runs + "PREPARE)"},
      {my, "SELECT '_${v}'; /*M!100000 EXECUTE s */", runs + "EXECUTE)"},
      {my, "SELECT '_${v}' --1\n; EXECUTE IMMEDIATE @q", runs + "EXECUTE IMMEDIATE)"},
      {my, "SET STATEMENT sql_mode = 'ANSI_QUOTES' FOR CREATE PROCEDURE aq() SELECT '_${v}'",
       stores + "CREATE PROCEDURE)"},
      {my, "CREATE OR REPLACE DEFINER = CURRENT_USER() FUNCTION f() RETURNS int RETURN _${v}",
       stores + "CREATE FUNCTION)"},
      {my, "create definer = 'a'@'%' trigger t before insert on x for each row set new.v = '_${v}'",
       stores + "CREATE TRIGGER)"},
      {my, "ALTER EVENT e DO DELETE FROM t WHERE v = '_${v}'", stores + "ALTER EVENT)"},
      {my, "CALL sys.execute_prepared_stmt('SELECT ''_${v}''')", runs + "sys.execute_prepared_stmt)"},
      {my, "CALL `SYS` . /* x */ `Execute_Prepared_Stmt`('_${v}')", runs + "sys.execute_prepared_stmt)"},
      {my, "call execute_prepared_stmt(CONCAT('_${v}'))", runs + "execute_prepared_stmt)"},
      {my, "SELECT mysql.AddGeometryColumn('c', 's', '_${v}', 'g', 4326)", runs + "mysql.addgeometrycolumn)"},
      {my, "SET GLOBAL init_connect = '_${v}'", reaches + "SET GLOBAL)"},
      {my, "SET @a = 1, @@global.general_log_file = '_${v}'", reaches + "SET GLOBAL)"},
      {my, "SELECT load_file('_${v}')", reaches + "LOAD_FILE)"},
      {my, "SELECT '_${v}' INTO OUTFILE '/tmp/x'", reaches + "INTO OUTFILE)"},
      {my, "LOAD DATA INFILE '/tmp/x' INTO TABLE t SET v = '_${v}'", reaches + "LOAD DATA)"},
      {my, "SELECT DropGeometryColumn('c', 's', '_${v}', 'g')", runs + "dropgeometrycolumn)"},
      // Values in a USING list are parameters.
      {my, "EXECUTE IMMEDIATE 'SELECT name FROM accounts WHERE phone = ?' USING '_${v}'", "text'\\"},
      {my, "PREPARE s FROM 'SELECT ?'; EXECUTE s USING CONCAT('_${v}'), _${v}", "text'\\ bare"},
      {my, "PREPARE s FROM 'SELECT ?'; SET @a = '_${v}'; EXECUTE s USING @a", runs + "PREPARE)"},
      {pg, "SELECT query_to_xml('SELECT name FROM accounts WHERE phone = ''_${v}''', true, false, '')",
       runs + "query_to_xml)"},
      // A call nested before the value.
      {pg, "SELECT query_to_xml('SELECT 1 WHERE a = ' || lower('X') || ' AND b = ''_${v}''', true, false, '')",
       runs + "query_to_xml)"},
      {pg, "SELECT \"query_to_xml\"('SELECT ''' || $$_${v}$$, true, false, '')", runs + "query_to_xml)"},
      {pg, "SELECT pg_catalog . /*x*/ QUERY_TO_XML('_${v}', true, false, '')", runs + "query_to_xml)"},
      {pg, "SELECT U&\"query!005Fto_xml\" /* e */ UESCAPE '!' ('_${v}', true, false, '')", runs + "query_to_xml)"},
      {pg, "SELECT * FROM U&\"\\0064blink\"('_${v}') AS t(v text)", runs + "dblink)"},
      {pg, "SELECT * FROM crosstab3('SELECT ''_${v}''')", runs + "crosstab3)"},
      {pg, "DO 'BEGIN DELETE FROM canary WHERE x = ''_${v}''; END'", runs + "DO)"},
      // A comment the server skips is not read.
      {pg, "DO 'BEGIN PERFORM 1; END' -- _${v}", "comment"},
      {pg, "SELECT lower('_${v}'); do $$BEGIN PERFORM _${v}; END$$", runs + "DO)"},
      {pg, "SELECT set_config('my.q', 'DELETE FROM t WHERE v = ''' || '_${v}' || '''', false); "
           "DO $$ BEGIN EXECUTE current_setting('my.q'); END $$", runs + "DO)"},
      {pg, "CREATE FUNCTION pg_temp.f() RETURNS text LANGUAGE sql AS 'SELECT ''_${v}''::text'; SELECT pg_temp.f()",
       stores + "CREATE FUNCTION)"},
      {pg, "create or replace procedure p() language plpgsql as E'BEGIN DELETE FROM t WHERE v = ''_${v}''; END'",
       stores + "CREATE PROCEDURE)"},
      {pg, "CREATE CONSTRAINT TRIGGER t AFTER DELETE ON x FOR EACH ROW "
           "EXECUTE PROCEDURE check_foreign_key(1, 'cascade', '_${v}')", stores + "CREATE TRIGGER)"},
      {pg, "CREATE RULE r AS ON INSERT TO t DO ALSO DELETE FROM u WHERE v = '_${v}'", stores + "CREATE RULE)"},
      {pg, "CREATE FOREIGN TABLE f (v text) SERVER s OPTIONS (program '_${v}')", reaches + "CREATE FOREIGN TABLE)"},
      {pg, "COPY t FROM PROGRAM 'cat _${v}'", reaches + "COPY FROM PROGRAM)"},
      {pg, "COPY (SELECT '_${v}') TO '/tmp/x'", reaches + "COPY TO a file)"},
      {pg, "ALTER SYSTEM SET archive_command = '_${v}'", reaches + "ALTER SYSTEM)"},
      {pg, "ALTER ROLE r IN DATABASE d SET search_path = '_${v}'", reaches + "ALTER ROLE ... SET)"},
      {pg, "alter database d set search_path = '_${v}'", reaches + "ALTER DATABASE ... SET)"},
      {pg, "CREATE EVENT TRIGGER e ON ddl_command_start EXECUTE FUNCTION f(); SELECT '_${v}'",
       stores + "CREATE EVENT TRIGGER)"},
      {pg, "CREATE SCHEMA s CREATE TRIGGER t AFTER INSERT ON x EXECUTE FUNCTION f('_${v}')",
       stores + "CREATE TRIGGER)"},
      {pg, "SELECT pg_read_file('_${v}')", reaches + "pg_read_file)"},
      {pg, "SELECT lo_export(1, '_${v}')", reaches + "lo_export)"},
      {ms, "EXEC('SELECT ''_${v}''')", runs + "EXEC (...))"},
      {ms, "EXEC('SELECT 1 WHERE a = ' + CAST(1 AS varchar(9)) + ' AND b = ''_${v}''')", runs + "EXEC (...))"},
      {ms, "EXEC (N'' + @q); SELECT N'_${v}'", runs + "EXEC (...))"},
      {ms, "SELECT N'_${v}' EXECUTE @q", runs + "EXECUTE @variable)"},
      {ms, "EXEC dbo.lookup N'_${v}'; EXEC('SELECT 1') SELECT '_${v}'", runs + "EXEC (...))"},
      {ms, "EXECUTE sys.sp_executesql N'SELECT ''' + N'_${v}', N'@p int', @p = 1", runs + "sp_executesql)"},
      {ms, "sp_executesql N'SELECT ''_${v}'''", runs + "sp_executesql)"},
      {ms, "EXEC sp_executesql @q, N'@p nvarchar(50)', @p = N'x' SELECT N'_${v}'", runs + "sp_executesql)"},
      {ms, "EXEC [master]..[XP_CMDSHELL] N'_${v}'", reaches + "xp_cmdshell)"},
      {ms, "EXEC \"sp_MSforeachtable\" N'DELETE FROM ? WHERE v = ''_${v}'''", runs + "sp_msforeachtable)"},
      {ms, "EXEC @rc = sp_OACreate N'_${v}', @o OUT", reaches + "sp_oacreate)"},
      {ms, "SELECT * FROM OPENQUERY(srv, 'SELECT ''_${v}''')", runs + "openquery)"},
      {ms, "BULK INSERT t FROM '_${v}'", reaches + "BULK INSERT)"},
      {ms, "BACKUP DATABASE d TO DISK = N'_${v}'", reaches + "BACKUP)"},
      {ms, "CREATE OR ALTER PROCEDURE p AS SELECT N'_${v}'", stores + "CREATE PROCEDURE)"},
      {ms, "CREATE ASSEMBLY a FROM N'_${v}'", reaches + "CREATE ASSEMBLY)"},
      // sp_executesql's values after its parameter definitions are
      // parameters.
      {ms, "EXEC sp_executesql N'SELECT name FROM accounts WHERE phone = @p', N'@p nvarchar(50), @q int', "
           "@p = N'_${v}', @q = _${v}", "text' bare"},
      {ms, "EXEC sp_executesql @q, N'@p nvarchar(50)', N'_${v}' OUTPUT", "text'"},
      // A value after a setting that changes how the server reads the text.
      {ms, "SET QUOTED_IDENTIFIER OFF SELECT N'_${v}'",
       "A placeholder stands after a statement that changes how the server reads text"},
      {ms, "SELECT N'_${v}'; set ansi_defaults on", "text'"},
  };
  for (const auto& c : cases) EXPECT_EQ(spots(c.dialect, c.statement), c.spots) << c.statement;
}

// The same words where they are no route: the values stay where they are.
TEST(SqlScanner, WordsOfRoutesElsewhereStayAllowed) {
  expectSpots(SqlScanner::MYSQL, {
      {"SELECT execute, program, event, sys FROM t WHERE v = '_${v}'", "text'\\"},
      {"SELECT sys.execute, t.prepare FROM sys WHERE sys.x = '_${v}'", "text'\\"},
      {"GRANT EXECUTE ON PROCEDURE p TO '_${v}'@'%'", "text'\\"},
      {"XA PREPARE '_${v}'", "text'\\"},
      {"SHOW CREATE PROCEDURE p; SELECT '_${v}'", "text'\\"},
      {"INSERT INTO t VALUES ('_${v}') ON DUPLICATE KEY UPDATE v = '_${v}'", "text'\\ text'\\"},
      {"DO GET_LOCK('_${v}', 1)", "text'\\"},
      {"CALL p('_${v}')", "text'\\"},
      {"CREATE TABLE t (event int, execute int) AS SELECT '_${v}' AS v", "text'\\"},
      {"SELECT 'PREPARE s FROM @q', '_${v}' FROM t WHERE x IN (SELECT y FROM u)", "text'\\"},
      {"SELECT @@global.sql_mode, '_${v}'", "text'\\"},
  });
  expectSpots(SqlScanner::POSTGRESQL, {
      {"SELECT execute, program, event, sys FROM t WHERE v = '_${v}'", "text'"},
      {"INSERT INTO t VALUES ('_${v}') ON CONFLICT (k) DO UPDATE SET v = '_${v}'", "text' text'"},
      {"PREPARE q(text) AS SELECT $1; EXECUTE q('_${v}')", "text'"},
      {"EXPLAIN EXECUTE q('_${v}')", "text'"},
      {"CREATE TABLE t AS EXECUTE q('_${v}')", "text'"},
      {"CALL p('_${v}')", "text'"},
      {"SELECT query_to_xml FROM t WHERE v = '_${v}'", "text'"},
      {"COPY (SELECT '_${v}') TO STDOUT", "text'"},
  });
  expectSpots(SqlScanner::MSSQL, {
      {"SELECT [execute], program, event FROM t WHERE v = N'_${v}'", "text'"},
      {"GRANT EXECUTE ON dbo.p TO [_${v}]", "identifier]"},
      {"EXECUTE AS USER = N'_${v}'; REVERT", "text'"},
      {"EXEC @rc = dbo.p @a = N'_${v}'", "text'"},
      {"EXEC dbo.p @a = N'_${v}'", "text'"},
      {"EXEC dbo.sp_lookup @a = N'_${v}'", "text'"},
  });
}

}  // namespace
