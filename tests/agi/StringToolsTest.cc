/*
 * Checks the string and number helpers against tables of inputs and expected outputs, each case
 * labelled with its input so a failing row can be found. The tests cover trimming, replacing,
 * flattening text to one line, regex capture, UTF-8 checking, saturating integer reads and
 * hours:minutes:seconds parsing.
 */
#include <gtest/gtest.h>

#include <climits>

#include "agi/NumberTools.h"
#include "agi/StringTools.h"

namespace {

TEST(StringTools, Trimming) {
  struct Case {
    const char* text;
    // A null set is expected to leave the text unchanged, as the " x " row shows.
    const char* set;  // "default" for the one-argument forms
    const char* trimmed;
    const char* left;
    const char* right;
  };
  const Case cases[] = {
      {"   ", "default", "", "", ""},
      {" a\t", "default", "a\t", "a\t", " a\t"},
      {"(1234)", " ()", "1234", "1234)", "(1234"},
      {" x ", nullptr, " x ", " x ", " x "},
      {"", " ", "", "", ""},
  };
  for (const Case& c : cases) {
    std::string all = c.text, left = c.text, right = c.text;
    // The word default is a marker that picks the one-argument overloads instead of passing a set.
    if (c.set != nullptr && std::string(c.set) == "default") {
      StringTools::trim(all);
      StringTools::ltrim(left);
      StringTools::rtrim(right);
    } else {
      StringTools::trim(all, c.set);
      StringTools::ltrim(left, c.set);
      StringTools::rtrim(right, c.set);
    }
    EXPECT_EQ(all, c.trimmed) << c.text;
    EXPECT_EQ(left, c.left) << c.text;
    EXPECT_EQ(right, c.right) << c.text;
  }
}

TEST(StringTools, FindAndReplaceAll) {
  std::string text = "banana";
  // Replacing "a" with "aa" does not loop, because the scan resumes after the inserted text.
  StringTools::findAndReplaceAll(text, "a", "aa");
  EXPECT_EQ(text, "baanaanaa");
  // An empty search pattern must be a no-op rather than an endless loop.
  StringTools::findAndReplaceAll(text, "", "x");
  EXPECT_EQ(text, "baanaanaa");
  text = "_${a}_${a}";
  // Both adjacent occurrences are removed, so the result is empty.
  StringTools::findAndReplaceAll(text, "_${a}", "");
  EXPECT_EQ(text, "");
}

// Each run of newlines, tabs and carriage returns becomes one space, and a run at either end is
// dropped. Ordinary spaces stay, so "x\n  ^" becomes "x   ^" and "b \r" keeps its trailing space.
TEST(StringTools, OneLine) {
  struct Case {
    const char* text;
    const char* line;
  } cases[] = {
      {"connection to server at \"127.0.0.1\", port 1 failed: Connection refused\n"
       "\tIs the server running on that host and accepting TCP/IP connections?\n",
       "connection to server at \"127.0.0.1\", port 1 failed: Connection refused "
       "Is the server running on that host and accepting TCP/IP connections?"},
      {"ERROR:  syntax error\r\nLINE 1: x\n  ^\n", "ERROR:  syntax error LINE 1: x   ^"},
      {"\n\ta\tb \r", "a b "},
      {"one line", "one line"},
      {"\r\n\t", ""},
      {"", ""},
      {nullptr, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StringTools::oneLine(c.text), c.line) << (c.text != nullptr ? c.text : "NULL");
  }
}

TEST(StringTools, FindRegex) {
  // The "old" entry checks that earlier contents of out are discarded. Each match adds its whole
  // text followed by its captured group.
  std::vector<std::string> out{"old"};
  EXPECT_TRUE(StringTools::findRegex("key=1;key=2;key=3", "key=([0-9])", out));
  EXPECT_EQ(out, (std::vector<std::string>{"key=1", "1", "key=2", "2"}));
  // No match still counts as success, but leaves out empty.
  EXPECT_TRUE(StringTools::findRegex("nothing", "key=([0-9])", out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(StringTools::findRegex(nullptr, "x", out));
  // An unbalanced pattern such as "(" makes the call return false instead of throwing.
  EXPECT_FALSE(StringTools::findRegex("x", "(", out));
}

}  // namespace

TEST(StringTools, Utf8IsValid) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  // Overlong encodings are accepted, while surrogates, truncated sequences and stray continuation
  // bytes are rejected.
  const Case cases[] = {
      {"", true},
      {"abc", true},
      {"\xC3\xA9", true},                  // two-byte character
      {"\xF0\x9F\x98\x80", true},          // four-byte character
      {"\xED\x9F\xBF", true},              // last character below the surrogates
      {"\xC0\x80", true},                  // overlong forms pass
      {"\xE0\x80\x80", true},
      {"\xC3", false},                      // cut by the end of the text
      {"\xE2\x82", false},
      {"\xED\xA0\x80", false},              // an encoded surrogate
      {"\xF8\x88\x80\x80\x80", false},      // five-byte lead
      {"\x80", false},                      // continuation without lead
      {"\xC3\x28", false},                  // continuation byte out of range
      {"a\xFF" "b", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StringTools::utf8IsValid(c.bytes), c.valid) << ::testing::PrintToString(c.bytes);
  }
}

TEST(NumberToolsTest, ReadsSaturating) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {{nullptr, 0},         {"", 0},           {" 42x", 42},          {"-7", -7},
               {"+9", 9},            {"abc", 0},        {"99999999999", INT_MAX},
               {"-99999999999", INT_MIN}, {"2147483647", INT_MAX}};
  // Leading spaces and a sign are accepted, reading stops at the first non-digit, and out-of-range
  // values clamp to INT_MAX or INT_MIN.
  for (const Case& c : cases) EXPECT_EQ(NumberTools::toInt(c.text), c.value) << (c.text ? c.text : "NULL");
  // Unlike toInt, readDigits does not skip leading whitespace.
  EXPECT_EQ(NumberTools::readDigits(" 5"), 0);
  EXPECT_EQ(NumberTools::readDigits("99999999999"), INT_MAX);
  EXPECT_EQ(NumberTools::saturatingAdd(INT_MAX, 1), INT_MAX);
  EXPECT_EQ(NumberTools::saturatingAdd(INT_MIN, -1), INT_MIN);
}

TEST(NumberToolsTest, ReadsHoursMinutesSeconds) {
  int seconds = -1;
  EXPECT_TRUE(NumberTools::hmsToSeconds("25:00:00", &seconds));
  // Hours are not limited to 24, so 25 hours gives 25 × 3600 = 90000.
  EXPECT_EQ(seconds, 90000);
  EXPECT_TRUE(NumberTools::hmsToSeconds("99999999999:0:0", &seconds));
  EXPECT_EQ(seconds, INT_MAX);
  // Rejected inputs include a wrong field count, an empty field, non-digits, surrounding spaces
  // and a sign.
  for (const char* bad : {"", "1:2", "1:2:3:4", "1::3", "a:b:c", "1:2:3 ", " 1:2:3", "-1:2:3"}) {
    EXPECT_FALSE(NumberTools::hmsToSeconds(bad, &seconds)) << bad;
  }
}
