// The guarded substitutions of SQL statements and URLs.
#include <gtest/gtest.h>

#include <string>

#include "ReferenceResolver.h"

namespace {

struct SqlCase {
  const char* statement;
  const char* value;
  bool backslashes;
  const char* expected;  // nullptr: refused
};

TEST(ReferenceResolver, SqlValuesAreQuotedInLiteralsAndNumbersElsewhere) {
  const SqlCase cases[] = {
      {"select '_${v}'", "a'b", false, "select 'a''b'"},
      {"select '_${v}'", "a\\'b", false, "select 'a\\''b'"},
      {"select '_${v}'", "a\\'b", true, "select 'a\\\\''b'"},
      {"select _${v}", "12.5", false, "select 12.5"},
      {"select _${v}", "-3", false, "select -3"},
      {"select _${v}", "1e5", false, nullptr},
      {"select _${v}", "", false, nullptr},
      {"select _${v}", "1 or 1=1", false, nullptr},
      {"select 'x', _${v}, '_${v}'", "7", false, "select 'x', 7, '7'"},
      // Quotes in comments and identifiers do not open literals.
      {"select 1 -- don't\n, '_${v}'", "a'", false, "select 1 -- don't\n, 'a'''"},
      {"select 1 -- don't\n, _${v}", "x", false, nullptr},
      {"select 1 /* it's */, _${v}", "5", false, "select 1 /* it's */, 5"},
      {"select \"it's\", '_${v}'", "a'", false, "select \"it's\", 'a'''"},
      {"select 1 # it's\n, _${v}", "x", true, nullptr},
      {"select `it's`, '_${v}'", "a'", true, "select `it's`, 'a'''"},
      // Nor may a value end a comment.
      {"select 1 -- _${v}\n", "\ndrop table t", false, nullptr},
      // Backslash escapes of PostgreSQL's E'' literals, across a doubled quote.
      {"select E'_${v}'", "\\'", false, "select E'\\\\'''"},
      {"select e'x''_${v}'", "\\", false, "select e'x''\\\\'"},
      {"select type'_${v}'", "\\", false, "select type'\\'"},
      {"select 'a\\'_${v}'", "1", true, "select 'a\\'1'"},
  };
  for (const SqlCase& test : cases) {
    std::string text = test.statement;
    const bool done = ReferenceResolver::substituteSql(text, "_${v}", test.value, test.backslashes);
    if (test.expected == nullptr) {
      EXPECT_FALSE(done) << test.statement << " <- " << test.value;
      EXPECT_EQ(text, test.statement);
    } else {
      EXPECT_TRUE(done) << test.statement << " <- " << test.value;
      EXPECT_EQ(text, test.expected) << test.statement << " <- " << test.value;
    }
  }
}

TEST(ReferenceResolver, UrlValuesArePercentEncoded) {
  EXPECT_EQ(ReferenceResolver::percentEncode("AZaz09-._~"), "AZaz09-._~");
  EXPECT_EQ(ReferenceResolver::percentEncode("a/b?c=d&e f#%+\xC3\xA9"), "a%2Fb%3Fc%3Dd%26e%20f%23%25%2B%C3%A9");
}

}  // namespace
