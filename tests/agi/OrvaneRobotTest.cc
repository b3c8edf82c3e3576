/*
 * Checks how OrvaneRobot reads an <orvane-agi> XML file, whose <inputs> and <agis> entries become
 * values looked up by name. It also checks how XmlTools::lookupPath turns a robot name into the
 * file path that load reads. A failed load can still keep entries read before the point where
 * reading stopped, so a lookup after a failure may still find them.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "TempDirectory.h"
#include "agi/OrvaneRobot.h"
#include "agi/XmlTools.h"

namespace {

TEST(RobotLookup, NamesAndFallback) {
  TempDirectory dir(TempDirectory::Enter);
  dir.write("call1.xml", "<orvane-agi/>");
  mkdir("tests", 0755);
  dir.write("tests/call1.xml", "<orvane-agi/>");
  // A name found in the working directory is returned as ./name, with .xml added unless the name
  // already ends in it. Otherwise the path under the template directory is returned, and there
  // .xml is appended even to a name that already has it.
  EXPECT_EQ(XmlTools::lookupPath("call1"), "./call1.xml");
  EXPECT_EQ(XmlTools::lookupPath("tests/call1.xml"), "./tests/call1.xml");
  EXPECT_EQ(XmlTools::lookupPath("call2"), "/etc/vexorn/orvane/agi/template/call2.xml");
  EXPECT_EQ(XmlTools::lookupPath("tests/call2.xml"), "/etc/vexorn/orvane/agi/template/tests/call2.xml.xml");
}

// A repeated input keeps its last value, and an input with no value attribute looks up as null.
// The XML declaration and comments are skipped.
TEST(RobotLoad, ReadsInputsAndAgis) {
  TempDirectory dir(TempDirectory::Enter);
  dir.write("robot.xml",
            "<?xml version=\"1.0\"?>\n<orvane-agi>\n <!-- a comment -->\n <inputs>\n"
            "  <input variable=\"document\" value=\"123\"/>\n"
            "  <input variable=\"menu\" value=\"1\"/>\n"
            "  <input variable=\"menu\" value=\"2\"/>\n"
            "  <input variable=\"half\"/>\n"
            " </inputs>\n <agis>\n  <agi variable=\"agi_callerid\" value=\"5511999\"/>\n </agis>\n</orvane-agi>\n");
  OrvaneRobot robot;
  ASSERT_TRUE(robot.load("robot"));
  EXPECT_STREQ(robot.getFilename(), "./robot.xml");
  EXPECT_STREQ(robot.getVariableValue("document"), "123");
  EXPECT_STREQ(robot.getVariableValue("menu"), "2");
  EXPECT_EQ(robot.getVariableValue("half"), nullptr);
  EXPECT_EQ(robot.getVariableValue(nullptr), nullptr);
  EXPECT_STREQ(robot.getAsteriskVariableValue("agi_callerid"), "5511999");
}

TEST(RobotLoad, BadFiles) {
  struct Case {
    const char* text;  // nullptr: no file
    bool loaded;
    const char* kept;  // input "a" afterwards
  };
  // With no file, non-XML text or a wrong root element, loading fails and nothing is kept. An
  // unknown element under the root also fails, but keeps the inputs already read. An input with an
  // extra attribute, or an unknown element among the inputs, ends the inputs there while the load
  // still succeeds, so "b" and "c" are never stored.
  const Case cases[] = {
      {nullptr, false, nullptr},
      {"not xml at all", false, nullptr},
      {"<robot><inputs><input variable=\"a\" value=\"1\"/></inputs></robot>", false, nullptr},
      {"<orvane-agi><inputs><input variable=\"a\" value=\"1\"/></inputs><other/></orvane-agi>", false, "1"},
      {"<orvane-agi><inputs><input variable=\"a\" value=\"1\"/><input variable=\"b\" value=\"2\" x=\"y\"/>"
       "<input variable=\"c\" value=\"3\"/></inputs></orvane-agi>",
       true, "1"},
      {"<orvane-agi><inputs><input variable=\"a\" value=\"1\"/><value/><input variable=\"c\" value=\"3\"/>"
       "</inputs></orvane-agi>",
       true, "1"},
  };
  for (const Case& c : cases) {
    TempDirectory dir(TempDirectory::Enter);
    if (c.text != nullptr) dir.write("r.xml", c.text);
    OrvaneRobot robot;
    EXPECT_EQ(robot.load("r"), c.loaded) << (c.text ? c.text : "(none)");
    if (c.kept == nullptr) {
      EXPECT_EQ(robot.getVariableValue("a"), nullptr);
    } else {
      EXPECT_STREQ(robot.getVariableValue("a"), c.kept);
    }
    EXPECT_EQ(robot.getVariableValue("b"), nullptr);
    EXPECT_EQ(robot.getVariableValue("c"), nullptr);
  }
  OrvaneRobot robot;
  // A null name fails loading from either source, and toXML("x") reports failure for this empty
  // robot.
  EXPECT_FALSE(robot.load(nullptr));
  EXPECT_FALSE(robot.loadFromXML(nullptr));
  EXPECT_FALSE(robot.toXML("x"));
}

// A null name is refused, and a second set of "a" replaces the first. An agi entry with a null
// value is accepted and looks up as null.
TEST(RobotValues, ReplaceAndNull) {
  OrvaneRobot robot;
  EXPECT_FALSE(robot.setVariable(nullptr, "x"));
  EXPECT_TRUE(robot.setVariable("a", "1"));
  EXPECT_TRUE(robot.setVariable("a", "2"));
  EXPECT_TRUE(robot.setVariableAgi("n", nullptr));
  EXPECT_STREQ(robot.getVariableValue("a"), "2");
  EXPECT_EQ(robot.getAsteriskVariableValue("n"), nullptr);
}

}  // namespace
