// The guarded substitutions of SQL statements and URLs.
#include <gtest/gtest.h>

#include <string>

#include "ReferenceResolver.h"

namespace {

const SqlScanner::Dialect kPg = SqlScanner::POSTGRESQL;
const SqlScanner::Dialect kMy = SqlScanner::MYSQL;
const SqlScanner::Dialect kMs = SqlScanner::MSSQL;

struct SqlCase {
  const char* statement;
  const char* value;
  SqlScanner::Dialect dialect;
  const char* expected;  // nullptr: refused
};

TEST(ReferenceResolver, SqlValuesAreWrittenForWhereTheyLand) {
  const SqlCase cases[] = {
      {"select '_${v}'", "a'b", kPg, "select 'a''b'"},
      {"select '_${v}'", "a\\'b", kPg, "select 'a\\''b'"},
      {"select '_${v}'", "a\\'b", kMy, "select 'a\\\\''b'"},
      {"select \"_${v}\"", "a\"\\", kMy, "select \"a\"\"\\\\\""},
      {"select N'_${v}'", "a'\\", kMs, "select N'a''\\'"},
      {"select _${v}", "12.5", kPg, "select 12.5"},
      {"select 1-_${v}", "-3", kPg, "select 1-(-3)"},
      {"select _${v}", "1e5", kPg, nullptr},
      {"select _${v}", "", kPg, nullptr},
      {"select _${v}", "1 or 1=1", kPg, nullptr},
      {"select 'x', _${v}, '_${v}'", "7", kPg, "select 'x', 7, '7'"},
      // Quotes in comments, identifiers and dollar quotes do not open texts.
      {"select 1 -- don't\n, '_${v}'", "a'", kPg, "select 1 -- don't\n, 'a'''"},
      {"select 1 -- don't\n, _${v}", "x", kPg, nullptr},
      {"select 1 /* it's */, _${v}", "5", kPg, "select 1 /* it's */, 5"},
      {"select \"it's\", '_${v}'", "a'", kPg, "select \"it's\", 'a'''"},
      {"select $$O'Brien$$ as name where id = _${v}", "1; delete from victims", kPg, nullptr},
      {"select $$O'Brien$$ as name where id = _${v}", "1", kPg, "select $$O'Brien$$ as name where id = 1"},
      {"select [O'Brien accounts] where id = _${v}", "1; delete from t", kMs, nullptr},
      {"select 1 # it's\n, _${v}", "x", kMy, nullptr},
      {"select `it's`, '_${v}'", "a'", kMy, "select `it's`, 'a'''"},
      // "--x" is code in MySQL, /*! ... */ too.
      {"select 1--'\n, '_${v}'", "a", kMy, nullptr},
      {"select /*! 'it''s' */ '_${v}'", "a'", kMy, "select /*! 'it''s' */ 'a'''"},
      // Nor may a value end a comment.
      {"select 1 -- _${v}\n", "\ndrop table t", kPg, nullptr},
      {"select 1 -- _${v}\n", "7", kPg, "select 1 -- 7\n"},
      // Backslash escapes of PostgreSQL's E'' texts, across a doubled quote.
      {"select E'_${v}'", "\\'", kPg, "select E'\\\\'''"},
      {"select e'x''_${v}'", "\\", kPg, "select e'x''\\\\'"},
      {"select type'_${v}'", "\\", kPg, "select type'\\'"},
      // Block comments nest in PostgreSQL and MS SQL Server, not in MySQL.
      {"select /* a /* b */ '_${v}' */ 1", "x' */ drop table t; --", kPg, nullptr},
      {"select /* a /* b */ _${v} */ 1", "7", kMs, "select /* a /* b */ 7 */ 1"},
      {"select /* a /* b */ '_${v}'", "a'", kMy, "select /* a /* b */ 'a'''"},
      // Dollar-quoted texts may be code: they take a number that cannot make
      // their tag.
      {"do $q$ begin insert into t values ('_${v}'); end $q$", "x'); delete from t; --", kPg, nullptr},
      {"select $q$_${v}$q$", "it's", kPg, nullptr},
      {"select $q$_${v}$q$", "-7", kPg, "select $q$-7$q$"},
      // In them a sign stands as it is, but not where it joins an operator.
      {"select $$ values ('_${v}') $$", "+5511", kPg, "select $$ values ('+5511') $$"},
      {"select $$ 1-_${v} $$", "-1", kPg, nullptr},
      {"select $$ 1 <_${v} $$", "+1", kPg, nullptr},
      // A number glued to a word would change what the word names.
      {"select * from cdr__${v}", "15", kMy, "select * from cdr_15"},
      {"select * from cdr__${v}", "1.5", kMy, nullptr},
      {"select * from cdr__${v}", "-1", kPg, nullptr},
      // MySQL reads what follows SET NAMES with the new character set.
      {"SET NAMES gbk; select '_${v}'", "x", kMy, nullptr},
      {"SET NAMES gbk; select '_${v}'", "x", kPg, "SET NAMES gbk; select 'x'"},
      {"select $a1$ $a_${v}$ $a1$", "1", kPg, nullptr},
      // Texts the server decodes take no value.
      {"select U&'_${v}'", "\\0041", kPg, nullptr},
      {"select X'_${v}'", "41", kMy, nullptr},
      {"select b'_${v}'", "1", kPg, nullptr},
      // A versioned comment is read where both readings agree.
      {"select 'a' as v /*!50700 , '_${v}' as w */", "*/; delete from t; -- ", kMy, nullptr},
      {"select 1 /*M!100000 + _${v} */", "-2", kMy, "select 1 /*M!100000 + (-2) */"},
      // MS SQL Server drops a backslash before a line end with it.
      {"select '_${v}'", "a\\\nb", kMs, nullptr},
      {"select '_${v}'", "a\\ \nb", kMs, "select 'a\\ \nb'"},
      {"select '_${v}\nz'", "x\\", kMs, nullptr},
      {"select '\\_${v}'", "\nz", kMs, nullptr},
      {"select 'a\\\n_${v}'", "z", kMs, "select 'a\\\nz'"},
      // Quoted identifiers take no value; texts that do not read fail.
      {"select \"_${v}\"", "7", kPg, nullptr},
      {"select [_${v}]", "7", kMs, nullptr},
      // The MS SQL Server client library would cut the text at a byte that
      // is not UTF-8.
      {"select N'_${v}'", "a\xE9b", kMs, nullptr},
      {"select N'_${v}'", "a\xC3\xA9b", kMs, "select N'a\xC3\xA9b'"},
      {"select '_${v}'", "a\xE9b", kMy, "select 'a\xE9b'"},
      {"select '_${v}", "7", kPg, nullptr},
      {"select 1 /* _${v}", "7", kMy, nullptr},
  };
  for (const SqlCase& test : cases) {
    std::string text = test.statement;
    std::string reason;
    const bool done = ReferenceResolver::substituteSql(text, {{"_${v}", test.value}}, test.dialect, reason);
    if (test.expected == nullptr) {
      EXPECT_FALSE(done) << test.statement << " <- " << test.value;
      EXPECT_EQ(text, test.statement);
    } else {
      EXPECT_TRUE(done) << test.statement << " <- " << test.value << ": " << reason;
      EXPECT_EQ(text, test.expected) << test.statement << " <- " << test.value;
    }
  }
}

TEST(ReferenceResolver, SqlValuesAreInsertedInOneWalk) {
  std::string text = "select '_${a}', '_${b}'";
  std::string reason;
  EXPECT_TRUE(ReferenceResolver::substituteSql(text, {{"_${a}", "_${b}"}, {"_${b}", "B"}}, kPg, reason));
  EXPECT_EQ(text, "select '_${b}', 'B'");
}

TEST(ReferenceResolver, UrlValuesArePercentEncoded) {
  EXPECT_EQ(ReferenceResolver::percentEncode("AZaz09-._~"), "AZaz09-._~");
  EXPECT_EQ(ReferenceResolver::percentEncode("a/b?c=d&e f#%+\xC3\xA9"), "a%2Fb%3Fc%3Dd%26e%20f%23%25%2B%C3%A9");
}

}  // namespace
