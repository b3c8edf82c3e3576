/*
 * Checks the per-call mark store in three ways. It parses one text argument into a name and a
 * value, sets and reads marks with exact-case keys, and loads marks at call start from an AGI
 * environment. Each table row builds a fresh store, so no result carries over between rows. The
 * load test runs a real AGI object over string streams with the tests' own module, which records
 * every text handed to it.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TestIvr.h"
#include "agi/OrvaneAgi.h"
#include "module/CallMarks.h"

// One row of the parse table: the text given to readArgument and the marks expected afterwards. An
// empty map also means readArgument must return false.
struct ArgumentCase {
  const char* argument;
  CallMarks::Map marks;
};

TEST(CallMarksTest, ReadsMarkArguments) {
  // The rows expect "mark::" to appear somewhere in the text, matched case-sensitively, so
  // "MARK::vip:1" gives nothing. The name starts after the first "::" anywhere in the text and
  // runs to the next ':'; the rest is the value. Traced: in "x::y mark::a:b" the first "::" is at
  // offset 1, so the name is "y mark" and the value is ":a:b". In "mark:::x" the name is empty and
  // the value is "x". An empty value, or no ':' after the name, adds no mark.
  const ArgumentCase cases[] = {
      {"mark::vip:1", {{"vip", "1"}}},
      {"mark::route:a:b", {{"route", "a:b"}}},
      {"mark:::x", {{"", "x"}}},
      {"pre-mark::a:b", {{"a", "b"}}},
      {"mark::a::", {{"a", ":"}}},
      {"mark::name:two words", {{"name", "two words"}}},
      // The name starts at the first "::" of the whole text.
      {"x::y mark::a:b", {{"y mark", ":a:b"}}},
      {"mark::empty:", {}},
      {"mark:novalue", {}},
      {"mark::", {}},
      {"mark::novalue", {}},
      {"MARK::vip:1", {}},
      {"vip:1", {}},
      {"", {}},
  };
  for (const ArgumentCase& c : cases) {
    CallMarks marks;
    // The return must be true exactly when a mark was added, so every row with an empty map also
    // checks for a false return.
    EXPECT_EQ(!c.marks.empty(), marks.readArgument(c.argument)) << c.argument;
    EXPECT_EQ(c.marks, marks.getMarks()) << c.argument;
  }
  CallMarks marks;
  // A null text must be refused and must leave the store empty.
  EXPECT_FALSE(marks.readArgument(nullptr));
  EXPECT_TRUE(marks.getMarks().empty());
}

TEST(CallMarksTest, SetMarkInsertsOrOverwritesCaseSensitively) {
  // Keys compare exactly, so "type" and "Type" are two entries. A second set of "type" replaces
  // "pf" with "pj". An empty name with an empty value is kept, while a null name or a null value
  // adds nothing.
  CallMarks marks;
  marks.setMark("type", "pf");
  marks.setMark("Type", "PF");
  marks.setMark("type", "pj");
  marks.setMark(std::string(), std::string());
  marks.setMark(nullptr, "x");
  marks.setMark("x", nullptr);
  EXPECT_EQ((CallMarks::Map{{"", ""}, {"Type", "PF"}, {"type", "pj"}}), marks.getMarks());
  EXPECT_STREQ("pj", marks.getMark("type"));
  // getMark returns null for a key that is absent, including a case variant of a stored key, and
  // for a null key.
  EXPECT_EQ(nullptr, marks.getMark("TYPE"));
  EXPECT_EQ(nullptr, marks.getMark(nullptr));
}

// One loadMark run: the arguments given to the module first, the environment text, the texts the
// module should receive, and the final marks.
struct StartCase {
  const char* name;
  std::vector<std::string> arguments;  // command-line arguments read first
  std::string environment;             // AGI environment block
  std::vector<std::string> handed;     // texts the module received from loadMark
  CallMarks::Map marks;
};

TEST(CallMarksTest, LoadMarkSetsStateAndReadsVarEntriesUpToTheFirstGap) {
  // The rows expect loadMark to set state to ready first, then read var1, var2 and so on. Each
  // value is handed to the module and also parsed as a mark. Reading stops at the first missing
  // number and never goes past var9. Traced: with var1 and var3 present, only var1 is read. A var
  // entry can overwrite state or a mark set by an argument, and argument marks that are not
  // repeated, such as kept, stay.
  const StartCase cases[] = {
      {"no entries", {}, "agi_channel: SIP/1\n", {}, {{"state", "ready"}}},
      {"stops at the first missing entry",
       {},
       "var1: mark::segment:gold\nvar3: mark::late:1\n",
       {"mark::segment:gold"},
       {{"state", "ready"}, {"segment", "gold"}}},
      {"plain text adds no mark but reading goes on",
       {},
       "var1: hello\nvar2: mark::vip:1\n",
       {"hello", "mark::vip:1"},
       {{"state", "ready"}, {"vip", "1"}}},
      {"state is ready whatever the arguments said, var entries overwrite arguments",
       {"mark::state:closed", "mark::vip:1", "mark::kept:yes"},
       "var1: mark::vip:0\n",
       {"mark::vip:0"},
       {{"state", "ready"}, {"vip", "0"}, {"kept", "yes"}}},
      {"a var entry may set state again",
       {},
       "var1: mark::state:busy\n",
       {"mark::state:busy"},
       {{"state", "busy"}}},
      {"nine entries at most",
       {},
       "var1: mark::a:1\nvar2: mark::b:2\nvar3: mark::c:3\nvar4: mark::d:4\nvar5: mark::e:5\n"
       "var6: mark::f:6\nvar7: mark::g:7\nvar8: mark::h:8\nvar9: mark::i:9\nvar10: mark::j:10\n",
       {"mark::a:1", "mark::b:2", "mark::c:3", "mark::d:4", "mark::e:5", "mark::f:6", "mark::g:7",
        "mark::h:8", "mark::i:9"},
       {{"state", "ready"}, {"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}, {"f", "6"},
        {"g", "7"}, {"h", "8"}, {"i", "9"}}},
  };
  for (const StartCase& c : cases) {
    // A blank line is appended so the environment block is ended.
    std::istringstream in(c.environment + "\n");
    std::ostringstream out;
    OrvaneAgi agi(in, out);
    TestIvr module;
    // Arguments pass through the module's own hook first, so they head its argument list. The
    // slice below skips them to leave only what loadMark handed over.
    for (const std::string& argument : c.arguments) module.onReadArgument(argument.c_str());
    module.getMarks().loadMark(agi, module);

    std::vector<std::string> handed(module.getArguments().begin() + c.arguments.size(),
                                    module.getArguments().end());
    EXPECT_EQ(c.handed, handed) << c.name;
    EXPECT_EQ(c.marks, module.getMarks().getMarks()) << c.name;
    // Empty output shows the var values came from the environment block, with no command sent to
    // the peer.
    EXPECT_EQ("", out.str()) << c.name;
  }
}
