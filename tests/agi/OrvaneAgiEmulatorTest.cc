/*
 * Checks OrvaneAgiEmulator, which prints one console line per AGI call to the stream it is given
 * instead of sending commands to a channel. It answers input and variable lookups from a robot XML
 * file loaded by name. Some calls print more than one line: getVariable also prints the
 * getAsteriskVariable line behind it, input adds a verbose line saying whether the robot held the
 * value, and jump adds the goTo it turns into. A goTo target holding ',' or '|' is refused with a
 * verbose line instead.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "TempDirectory.h"
#include "agi/OrvaneAgiEmulator.h"

namespace {

// std::getline also returns a last line that has no trailing line break, so every printed call is
// compared as one entry.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

TEST(OrvaneAgiEmulator, ConsoleLines) {
  // Enter makes the temporary directory the working one, so loadRobot("robot") finds ./robot.xml
  // there.
  TempDirectory dir(TempDirectory::Enter);
  dir.write("robot.xml",
            "<orvane-agi><inputs><input variable=\"document\" value=\"123\"/></inputs>"
            "<agis><agi variable=\"agi_callerid\" value=\"5511\"/><agi variable=\"LANG\" value=\"pt\"/></agis>"
            "</orvane-agi>");
  std::ostringstream out;
  OrvaneAgiEmulator agi(out);
  ASSERT_TRUE(agi.loadRobot("robot"));
  agi.setLanguage("pt_BR");
  agi.verbose("value %d", 7);
  agi.hangup();
  agi.answer();
  agi.sayDigits("12");
  agi.sayNumber(-5);
  agi.dial("SIP/1");
  agi.sayTime("NOW");
  // The value comes from the robot's agis entries. The copy returned is owned by the caller and
  // released with free.
  char* lang = agi.getVariable("LANG");
  EXPECT_STREQ(lang, "pt");
  std::free(lang);
  EXPECT_EQ(agi.getVariable("UNSET"), nullptr);
  // A null value prints as empty, which leaves a trailing blank in "setVariable A ".
  agi.setVariable("A", nullptr);
  agi.setVariable("B", "two words");
  std::string keys = "kept";
  // The emulator reads no keys: it reports success and leaves the text it was given untouched.
  EXPECT_TRUE(agi.getDtmf(keys, 4, 3000, '#'));
  EXPECT_EQ(keys, "kept");
  // The value comes from the robot's inputs. A null prompt prints as an empty field, which is why
  // "input absent 4 5  1" holds two blanks.
  char* document = agi.input("document", 11, 5, "prompt", 3);
  EXPECT_STREQ(document, "123");
  std::free(document);
  EXPECT_EQ(agi.input("absent", 4, 5, nullptr, 1), nullptr);
  agi.noop("step %d", 1);
  // getAsteriskVersion answers 13 and prints no line.
  EXPECT_EQ(agi.getAsteriskVersion(), 13);
  // The lookup still finds agi_callerid despite the surrounding blanks, while the printed line
  // keeps them.
  EXPECT_STREQ(agi.getAsteriskVariable(" agi_callerid "), "5511");
  agi.playback("welcome");
  agi.background("menu");
  // jump uses the default context and priority s, so "main" prints as "goTo vexorn-orvane-alias
  // main s".
  EXPECT_TRUE(agi.jump("main"));
  agi.transfer("SIP/200");
  // transfer marks the call terminated. The null-argument calls after it return false and print
  // nothing, which is why the expected lines end with transfer.
  EXPECT_TRUE(agi.isTerminated());
  EXPECT_FALSE(agi.dial(nullptr));
  EXPECT_FALSE(agi.jump(nullptr));
  EXPECT_FALSE(agi.goTo("c", nullptr, "1"));
  EXPECT_EQ(agi.getAsteriskVariable(nullptr), nullptr);

  std::vector<std::string> expected{
      "setLanguage pt_BR",
      "verbose value 7",
      "hangup",
      "answer",
      "sayDigits 12",
      "sayNumber -5",
      "dial SIP/1",
      "sayTime NOW",
      "getVariable LANG",
      "getAsteriskVariable LANG",
      "getVariable UNSET",
      "getAsteriskVariable UNSET",
      "setVariable A ",
      "setVariable B two words",
      "getDtmf 4 3000 #",
      "input document 11 5 prompt 3",
      "verbose Success on get from robot variable: document -> 123",
      "input absent 4 5  1",
      "verbose Failure on get from robot variable: absent",
      "noopstep 1",
      "getAsteriskVariable  agi_callerid ",
      "playback welcome",
      "background menu",
      "jump main",
      "goTo vexorn-orvane-alias main s",
      "transfer SIP/200",
  };
  EXPECT_EQ(splitLines(out.str()), expected);
}

TEST(OrvaneAgiEmulator, EmptyRobotWhenTheFileIsMissing) {
  TempDirectory dir(TempDirectory::Enter);
  std::ostringstream out;
  OrvaneAgiEmulator agi(out);
  // A missing file makes loadRobot fail but leaves an empty robot, so both lookups give null. The
  // three lines are the two lines printed by input and the single getAsteriskVariable line.
  EXPECT_FALSE(agi.loadRobot("missing"));
  EXPECT_EQ(agi.input("document", 4, 5, "p", 1), nullptr);
  EXPECT_EQ(agi.getAsteriskVariable("agi_callerid"), nullptr);
  EXPECT_EQ(splitLines(out.str()).size(), 3u);
}

TEST(OrvaneAgiEmulator, RefusesAGotoTargetAsTheAgiChannelDoes) {
  std::ostringstream out;
  OrvaneAgiEmulator agi(out);
  // A ',' or '|' in the context or the extension is refused with a verbose line and no goTo. jump
  // prints its own line before that check runs. setDefaultContext does not check its value; the
  // refusal comes only when jump uses it.
  EXPECT_FALSE(agi.goTo("ctx", "ext,9", "1"));
  EXPECT_FALSE(agi.jump("main|2"));
  agi.setDefaultContext("a,b");
  EXPECT_FALSE(agi.jump("main"));
  EXPECT_TRUE(agi.goTo("ctx", "5001", "1"));
  EXPECT_EQ(splitLines(out.str()),
            (std::vector<std::string>{"verbose Failure on goto, context ctx or extension ext,9 holds ',' or '|'",
                                      "jump main|2",
                                      "verbose Failure on goto, context vexorn-orvane-alias or extension main|2 holds "
                                      "',' or '|'",
                                      "jump main",
                                      "verbose Failure on goto, context a,b or extension main holds ',' or '|'",
                                      "goTo ctx 5001 1"}));
}

}  // namespace
