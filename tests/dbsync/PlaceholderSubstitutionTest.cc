#include <gtest/gtest.h>

#include <string>

#include "dbsync/DbSyncController.h"
#include "dbsync/DbSyncDriver.h"
#include "dbsync/PlaceholderSubstitution.h"
#include "dbsync/Database.h"
#include "dbsync/QueryTrigger.h"

namespace {

PlaceholderSubstitution::Bindings row() {
  PlaceholderSubstitution::Bindings bindings;
  bindings["id"].set("7");
  bindings["neg"].set("-3");
  bindings["dec"].set("12.50");
  bindings["name"].set("O'Brien \\ x");
  bindings["nul"];  // SQL NULL
  bindings["empty"].set("");
  bindings["q"].set("say \"hi\"");
  bindings["tick"].set("a`b");
  bindings["br"].set("a]b");
  bindings["dollar"].set("a$b");
  bindings["inj"].set("x'); DROP TABLE t; --");
  bindings["loop"].set("_${id}");
  bindings["zero"].set(std::string("a\0b", 3));
  bindings["crlf"].set("a\\\r\nb");
  bindings["bs"].set("x\\");
  bindings["lf"].set("\nz");
  bindings["latin1"].set("caf\xE9");
  return bindings;
}

const int PG = DbSyncDriverPostgreSQL;
const int MY = DbSyncDriverMySQL;
const int MS = DbSyncDriverMSSQL;

TEST(PlaceholderSubstitutionTest, ValuesAreEscapedForTheirPlace) {
  struct Case {
    int driver;
    std::string sql;
    std::string expected;
  };
  const Case cases[] = {
      {PG, "INSERT INTO t VALUES (_${id}, '_${name}')", "INSERT INTO t VALUES (7, 'O''Brien \\ x')"},
      {MY, "INSERT INTO t VALUES (_${id}, '_${name}')", "INSERT INTO t VALUES (7, 'O''Brien \\\\ x')"},
      {MS, "INSERT INTO t VALUES (_${id}, N'_${name}')", "INSERT INTO t VALUES (7, N'O''Brien \\ x')"},
      {PG, "SELECT E'_${name}', e'_${name}'", "SELECT E'O''Brien \\\\ x', e'O''Brien \\\\ x'"},
      {MY, "SELECT '_${inj}'", "SELECT 'x''); DROP TABLE t; --'"},
      {PG, "SELECT 'a _${id} b _${dec}'", "SELECT 'a 7 b 12.50'"},
      {PG, "x = _${dec} - _${neg} + -_${neg}", "x = 12.50 - (-3) + -(-3)"},
      // NULL replaces a bare placeholder or a text that is only the placeholder.
      {PG, "VALUES (_${nul}, '_${nul}', E'_${nul}', _${id})", "VALUES (NULL, NULL, NULL, 7)"},
      {MS, "VALUES (N'_${nul}', '_${empty}')", "VALUES (NULL, '')"},
      {MY, "VALUES ('_${nul}','_${empty}')", "VALUES (NULL,'')"},
      // One pass: a value that looks like a placeholder stays as it is.
      {PG, "SELECT '_${loop}'", "SELECT '_${id}'"},
      // MySQL's "..." is a text; the other quoting forms.
      {MY, "SELECT \"_${q}\"", "SELECT \"say \"\"hi\"\"\""},
      {MS, "SELECT [O'Brien], _${id}", "SELECT [O'Brien], 7"},
      {PG, "SELECT $$_${id} and _${neg}$$", "SELECT $$7 and -3$$"},
      {PG, "SELECT * FROM cdr__${id}", "SELECT * FROM cdr_7"},
      // Quotes inside the statement's own texts.
      {PG, "SELECT 'it''s _${id}'", "SELECT 'it''s 7'"},
      {MY, "SELECT 'it\\'s _${id}'", "SELECT 'it\\'s 7'"},
      // Comments are copied unchanged, placeholders in them too.
      {PG, "SELECT 1 -- it's _${name}\n, '_${name}'", "SELECT 1 -- it's _${name}\n, 'O''Brien \\ x'"},
      {MY, "SELECT 1 # it's _${name}\n, '_${id}'", "SELECT 1 # it's _${name}\n, '7'"},
      {PG, "/* a /* it's */ '_${name}' */ _${id}", "/* a /* it's */ '_${name}' */ 7"},
      {MY, "/* a /* b */ '_${id}' */", "/* a /* b */ '7' */"},
      // Versioned comments are read as SQL: a number, or NULL.
      {MY, "/*!50000 _${neg}, _${nul} */ /*! 'it''s _${name}' */", "/*!50000 (-3), NULL */ /*! 'it''s O''Brien \\\\ x' */"},
      // NULL replaces a text with a prefix the server knows.
      {MY, "VALUES (N'_${nul}', n'_${nul}')", "VALUES (NULL, NULL)"},
      // After a keyword the text is a value of its own.
      {PG, "SELECT 1 WHERE x LIKE '_${nul}' OR y = ANY (SELECT '_${nul}')",
       "SELECT 1 WHERE x LIKE NULL OR y = ANY (SELECT NULL)"},
      {PG, "VALUES (e'_${nul}', N'_${nul}')", "VALUES (NULL, NULL)"},
      // A backslash before a line end is the value's own on other servers.
      {PG, "SELECT '_${crlf}'", "SELECT 'a\\\r\nb'"},
      // Not a placeholder.
      {PG, "SELECT '_${id'", "SELECT '_${id'"},
      {PG, "SELECT '_${', _${id}, '}'", "SELECT '_${', 7, '}'"},
      {PG, "SELECT 1", "SELECT 1"},
      // A value passed to a statement built from a text as a parameter.
      {MS, "EXEC sp_executesql N'INSERT INTO t VALUES (@p)', N'@p nvarchar(50)', @p = N'_${name}'",
       "EXEC sp_executesql N'INSERT INTO t VALUES (@p)', N'@p nvarchar(50)', @p = N'O''Brien \\ x'"},
      {MY, "EXECUTE IMMEDIATE 'INSERT INTO t VALUES (?)' USING '_${name}'",
       "EXECUTE IMMEDIATE 'INSERT INTO t VALUES (?)' USING 'O''Brien \\\\ x'"},
  };
  const PlaceholderSubstitution::Bindings bindings = row();
  for (const Case& c : cases) {
    std::string out, reason;
    EXPECT_TRUE(PlaceholderSubstitution::substitute(c.sql, c.driver, bindings, out, reason))
        << c.sql << ": " << reason;
    EXPECT_EQ(out, c.expected) << c.sql;
  }
}

TEST(PlaceholderSubstitutionTest, ValuesThatDoNotFitFailTheStatement) {
  struct Case {
    int driver;
    std::string sql;
    std::string reason;
  };
  const Case cases[] = {
      {PG, "INSERT INTO t VALUES ('_${missing}')", "Placeholder _${missing} has no column"},
      {PG, "WHERE name = _${name}", "Value of column name is not a number for a placeholder outside quotes"},
      {MY, "LIMIT _${empty}", "Value of column empty is not a number for a placeholder outside quotes"},
      {PG, "SELECT 'x _${nul}'", "NULL value of column nul inside a quoted text"},
      {PG, "SELECT '_${nul}''s'", "NULL value of column nul inside a quoted text"},
      {PG, "SELECT E'a'\n'_${nul}'", "NULL value of column nul inside a quoted text"},
      {PG, "SELECT N'_${nul}'E'a'", "NULL value of column nul inside a quoted text"},
      {MY, "SELECT '_${nul}' 'x'", "NULL value of column nul inside a quoted text"},
      {MY, "SELECT \"a\" /* joined */\n'_${nul}'", "NULL value of column nul inside a quoted text"},
      {PG, "SELECT \"_${q}\"", "Placeholder _${q} stands in a quoted identifier"},
      {MY, "SELECT `_${tick}`", "Placeholder _${tick} stands in a quoted identifier"},
      {MS, "SELECT [_${br}]", "Placeholder _${br} stands in a quoted identifier"},
      {PG, "SELECT $x7$ $x_${id}$ $x7$", "A value ends the dollar-quoted text $x7$ early"},
      {PG, "SELECT '_${id}", "A quoted text has no end"},
      {PG, "SELECT _${id}E'x'", "A placeholder outside quotes runs into the word after it"},
      {MY, "SELECT '_${zero}'", "Value of column zero holds a NUL byte"},
      {PG, "SELECT $$_${dollar}$$", "Value of column dollar is not a number for a placeholder in a dollar-quoted text"},
      {PG, "SELECT $$ INSERT INTO t VALUES ('_${inj}') $$",
       "Value of column inj is not a number for a placeholder in a dollar-quoted text"},
      {PG, "SELECT $$_${nul}$$", "NULL value of column nul inside a quoted text"},
      // Texts the server decodes take no value; NULL replaces no text with
      // a prefix the server does not know.
      {PG, "SELECT U&'_${name}'", "Placeholder _${name} stands in a text the server decodes"},
      {PG, "SELECT B'_${id}', X'_${id}'", "Placeholder _${id} stands in a text the server decodes"},
      {MY, "SELECT x'_${id}'", "Placeholder _${id} stands in a text the server decodes"},
      {PG, "SELECT U&'_${nul}'", "NULL value of column nul for a text with the prefix U&"},
      {MY, "SELECT b'_${nul}'", "NULL value of column nul for a text with the prefix b"},
      {MY, "SELECT _utf8mb4'_${nul}'", "NULL value of column nul for a text with the prefix _utf8mb4"},
      // Versioned comments are read where both readings agree.
      {MY, "SELECT /*!50000 '_${name}' */", "A versioned comment holds a quote or a comment"},
      {MY, "SELECT /*!50000 _${a*/ 1}", "A placeholder runs past the end of a versioned comment"},
      {MY, "SELECT /*M! _${name} */", "Value of column name is not a number for a placeholder outside quotes"},
      // The MS SQL Server client library would cut the text at a byte that
      // is not UTF-8.
      {MS, "SELECT N'_${latin1}'", "The statement is not valid UTF-8"},
      // A text that runs SQL built at run time.
      {MS, "EXEC('INSERT INTO t VALUES (''_${name}'')')",
       "A placeholder stands in a statement text that runs SQL built at run time (EXEC (...))"},
      {PG, "DO $$ BEGIN INSERT INTO t VALUES (_${id}); END $$",
       "A placeholder stands in a statement text that runs SQL built at run time (DO)"},
      // MS SQL Server would drop the backslash and the line end.
      {MS, "SELECT N'_${crlf}'", "Value of column crlf makes a backslash before a line end"},
      {MS, "SELECT N'_${bs}_${lf}'", "Value of column bs makes a backslash before a line end"},
      {MS, "SELECT N'_${bs}\nz'", "Value of column bs makes a backslash before a line end"},
      {MS, "SELECT N'\\_${lf}'", "Value of column lf makes a backslash before a line end"},
      // A sign would join an operator in a function's code.
      {PG, "SELECT $$1-_${neg}$$", "Value of column neg has a sign after an operator character in a dollar-quoted text"},
      // A value glued to a word would change what the word names.
      {PG, "SELECT * FROM cdr__${dec}", "Value of column dec is not only digits after a word"},
      {MY, "SELECT * FROM cdr__${neg}", "Value of column neg is not only digits after a word"},
      {MY, "SELECT * FROM cdr__${nul}", "NULL value of column nul runs into the word before it"},
      // Blanks do not hide an introducer or a type name.
      {MY, "SELECT _utf8mb4 '_${nul}'", "NULL value of column nul for a text with the prefix _utf8mb4"},
      {MY, "SELECT _latin1\n\t'_${nul}'", "NULL value of column nul for a text with the prefix _latin1"},
      {MY, "SELECT DATE'_${nul}'", "NULL value of column nul for a text with the prefix DATE"},
      {MY, "SELECT DATE '_${nul}'", "NULL value of column nul for a text with the prefix DATE"},
      {PG, "SELECT timestamp with time zone\n'_${nul}'", "NULL value of column nul for a text with the prefix zone"},
      {PG, "SELECT pg_catalog.int4  '_${nul}'", "NULL value of column nul for a text with the prefix int4"},
      // MySQL reads what follows SET NAMES with the new character set.
      {MY, "SET NAMES gbk; INSERT INTO t VALUES ('_${name}')",
       "A placeholder stands after a statement that changes how the server reads text"},
      // "--x" is no comment on MySQL: the quote after it opens a text and
      // the placeholder stands outside quotes.
      {MY, "SELECT 1--'\n, '_${name}", "Value of column name is not a number for a placeholder outside quotes"},
  };
  const PlaceholderSubstitution::Bindings bindings = row();
  for (const Case& c : cases) {
    std::string out, reason;
    EXPECT_FALSE(PlaceholderSubstitution::substitute(c.sql, c.driver, bindings, out, reason)) << c.sql;
    EXPECT_EQ(reason, c.reason) << c.sql;
  }
}

TEST(PlaceholderSubstitutionTest, Numbers) {
  for (const char* number : {"7", "-3", "+1.5e-3", ".5", "5.", "12.50", "1E10"}) {
    EXPECT_TRUE(PlaceholderSubstitution::isNumber(number)) << number;
  }
  for (const char* text : {"", "-", ".", "1e", "1x", " 1", "0x10", "NaN", "1.2.3", "1 OR 1=1"}) {
    EXPECT_FALSE(PlaceholderSubstitution::isNumber(text)) << text;
  }
}

TEST(PlaceholderSubstitutionTest, ResolveUsesTheQuerysDriver) {
  Database mysql;
  mysql.setDriver(DbSyncDriverMySQL);
  QueryTrigger query;
  query.setDatabase(&mysql);
  query.setSql("INSERT INTO t VALUES ('_${name}')");
  std::string out, reason;
  ASSERT_TRUE(DbSyncController::resolve(query, row(), out, reason)) << reason;
  EXPECT_EQ(out, "INSERT INTO t VALUES ('O''Brien \\\\ x')");
}

}  // namespace
