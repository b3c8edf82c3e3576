#include <gtest/gtest.h>

#include <string>

#include "agi/JsonValueCount.h"

namespace {

size_t countOf(const std::string& text) { return JsonValueCount::count(text.data(), text.data() + text.size()); }

TEST(JsonValueCount, CountsTheValuesAReaderWouldBuild) {
  struct Case {
    const char* text;
    size_t values;
  };
  const Case cases[] = {
      {"0", 1},
      {"[1,2,3]", 4},
      {"{\"a\":1,\"b\":[true,null]}", 5},
      {"[[],{}]", 5},  // an empty container counts one more than it holds
      // Brackets and commas inside strings are text, escaped quotes too.
      {"[\"a,b[c{\",\"\\\",[\",\"\\\\\",0]", 5},
      // Comments are skipped as the reader skips them, quotes and all.
      {"/*\"*/[0,0,/* , [ */0]// \" , [\n", 4},
      {"[0 // ,,,\r,0]", 3},
      {"[0,\"unterminated, [ {", 3},
      {"[0,/* unterminated , [", 3},
      {"", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(countOf(c.text), c.values) << c.text;
}

TEST(JsonValueCount, AtMostStopsAtTheLimit) {
  std::string zeros = "[0";
  for (int n = 1; n < 1000; ++n) zeros += ",0";
  zeros += "]";
  const char* begin = zeros.data();
  const char* end = begin + zeros.size();
  EXPECT_EQ(JsonValueCount::count(begin, end), 1001u);
  EXPECT_TRUE(JsonValueCount::atMost(begin, end, 1001));
  EXPECT_FALSE(JsonValueCount::atMost(begin, end, 1000));
  EXPECT_FALSE(JsonValueCount::atMost(begin, end, 0));
}

}  // namespace
