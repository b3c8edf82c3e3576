#include <gtest/gtest.h>

#include "agi/StringTools.h"

namespace {

TEST(StringTools, Trimming) {
  struct Case {
    const char* text;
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
  StringTools::findAndReplaceAll(text, "a", "aa");
  EXPECT_EQ(text, "baanaanaa");
  StringTools::findAndReplaceAll(text, "", "x");
  EXPECT_EQ(text, "baanaanaa");
  text = "_${a}_${a}";
  StringTools::findAndReplaceAll(text, "_${a}", "");
  EXPECT_EQ(text, "");
}

TEST(StringTools, FindRegex) {
  std::vector<std::string> out{"old"};
  EXPECT_TRUE(StringTools::findRegex("key=1;key=2;key=3", "key=([0-9])", out));
  EXPECT_EQ(out, (std::vector<std::string>{"key=1", "1", "key=2", "2"}));
  EXPECT_TRUE(StringTools::findRegex("nothing", "key=([0-9])", out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(StringTools::findRegex(nullptr, "x", out));
  EXPECT_FALSE(StringTools::findRegex("x", "(", out));
}

}  // namespace
