// The guarded substitutions of SQL statements and URLs.
#include <gtest/gtest.h>

#include <string>

#include "ReferenceResolver.h"

namespace {

const ReferenceResolver::Mode kPg = ReferenceResolver::SQL;
const ReferenceResolver::Mode kMy = ReferenceResolver::SQL_BACKSLASH;

struct SqlCase {
  const char* statement;
  const char* value;
  ReferenceResolver::Mode mode;
  const char* expected;  // nullptr: refused
};

TEST(ReferenceResolver, SqlValuesAreQuotedInLiteralsAndNumbersElsewhere) {
  const SqlCase cases[] = {
      {"select '_${v}'", "a'b", kPg, "select 'a''b'"},
      {"select '_${v}'", "a\\'b", kPg, "select 'a\\''b'"},
      {"select '_${v}'", "a\\'b", kMy, "select 'a\\\\''b'"},
      {"select _${v}", "12.5", kPg, "select 12.5"},
      {"select _${v}", "-3", kPg, "select -3"},
      {"select _${v}", "1e5", kPg, nullptr},
      {"select _${v}", "", kPg, nullptr},
      {"select _${v}", "1 or 1=1", kPg, nullptr},
      {"select 'x', _${v}, '_${v}'", "7", kPg, "select 'x', 7, '7'"},
      // Quotes in comments and identifiers do not open literals.
      {"select 1 -- don't\n, '_${v}'", "a'", kPg, "select 1 -- don't\n, 'a'''"},
      {"select 1 -- don't\n, _${v}", "x", kPg, nullptr},
      {"select 1 /* it's */, _${v}", "5", kPg, "select 1 /* it's */, 5"},
      {"select \"it's\", '_${v}'", "a'", kPg, "select \"it's\", 'a'''"},
      {"select 1 # it's\n, _${v}", "x", kMy, nullptr},
      {"select `it's`, '_${v}'", "a'", kMy, "select `it's`, 'a'''"},
      // Nor may a value end a comment.
      {"select 1 -- _${v}\n", "\ndrop table t", kPg, nullptr},
      // Backslash escapes of PostgreSQL's E'' literals, across a doubled quote.
      {"select E'_${v}'", "\\'", kPg, "select E'\\\\'''"},
      {"select e'x''_${v}'", "\\", kPg, "select e'x''\\\\'"},
      {"select type'_${v}'", "\\", kPg, "select type'\\'"},
      {"select 'a\\'_${v}'", "1", kMy, "select 'a\\'1'"},
      // Block comments nest in PostgreSQL and MS SQL Server, not in MySQL.
      {"select /* a /* b */ '_${v}' */ 1", "x' */ drop table t; --", kPg, nullptr},
      {"select /* a /* b */ _${v} */ 1", "7", kPg, "select /* a /* b */ 7 */ 1"},
      {"select /* a /* b */ '_${v}'", "a'", kMy, "select /* a /* b */ 'a'''"},
  };
  for (const SqlCase& test : cases) {
    std::string text = test.statement;
    const bool done = ReferenceResolver::substituteSql(text, {{"_${v}", test.value}}, test.mode);
    if (test.expected == nullptr) {
      EXPECT_FALSE(done) << test.statement << " <- " << test.value;
      EXPECT_EQ(text, test.statement);
    } else {
      EXPECT_TRUE(done) << test.statement << " <- " << test.value;
      EXPECT_EQ(text, test.expected) << test.statement << " <- " << test.value;
    }
  }
}

TEST(ReferenceResolver, SqlValuesAreInsertedInOneWalk) {
  std::string text = "select '_${a}', '_${b}'";
  EXPECT_TRUE(ReferenceResolver::substituteSql(text, {{"_${a}", "_${b}"}, {"_${b}", "B"}}, kPg));
  EXPECT_EQ(text, "select '_${b}', 'B'");
}

TEST(ReferenceResolver, UrlValuesArePercentEncoded) {
  EXPECT_EQ(ReferenceResolver::percentEncode("AZaz09-._~"), "AZaz09-._~");
  EXPECT_EQ(ReferenceResolver::percentEncode("a/b?c=d&e f#%+\xC3\xA9"), "a%2Fb%3Fc%3Dd%26e%20f%23%25%2B%C3%A9");
}

}  // namespace
