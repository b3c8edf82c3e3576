/*
 * Checks helpers of the module base class. The module keeps its own copy of its name, URL
 * formatting is bounded in length, clock texts become seconds of the day, and a logger appends
 * formatted entries to a file. The logger tests share one fixture: an AGI emulator writing to a
 * string console, plus a temporary folder. That lets each test compare both the file's content and
 * any failure reported on the console.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>

#include "TempDirectory.h"
#include "TestIvr.h"
#include "agi/OrvaneAgiEmulator.h"
#include "module/IModuleIvr.h"

// Changing the caller's buffer after setName must not change the stored name, and setting a null
// name clears it.
TEST(IModuleIvrTest, NameIsAnOwnedCopy) {
  char name[] = "dorvik";
  TestIvr module;
  module.setName(name);
  name[0] = 'X';
  EXPECT_STREQ("dorvik", module.getName());
  module.rename("brantoke");
  EXPECT_STREQ("brantoke", module.getName());
  module.setName(nullptr);
  EXPECT_EQ(nullptr, module.getName());
}

// A null format leaves the out text as it was. A 5000-character result is cut to 4095 characters.
TEST(IModuleIvrTest, UrlFormatFillsTheOutTextAndCutsLongTexts) {
  std::string out = "kept";
  IModuleIvr::urlFormat(out, nullptr);
  EXPECT_EQ("kept", out);
  IModuleIvr::urlFormat(out, "%s/%d", "/service/v1/client", 42);
  EXPECT_EQ("/service/v1/client/42", out);
  IModuleIvr::urlFormat(out, "%s", std::string(5000, 'a').c_str());
  EXPECT_EQ(4095u, out.size());
}

struct TimeCase {
  const char* text;
  int seconds;
};

TEST(IModuleIvrTest, Time2IntReadsHoursMinutesAndSeconds) {
  // Only three colon-separated unsigned fields with no surrounding spaces are accepted. Traced:
  // "1:2:3" gives 1*3600 + 2*60 + 3 = 3723, while "5:00" and "05:00:00:00" give 0. Hours past 23
  // keep counting, so 25 hours gives 90000, and an hour field too large for an int is clamped to
  // INT_MAX.
  const TimeCase cases[] = {
      {"05:00:00", 18000},     {"11:59:59", 43199}, {"25:00:00", 90000},      {"5:00", 0},
      {"1:2:3", 3723},         {"00:00:00", 0},     {" 05:00:00", 0},         {"05:00:00 ", 0},
      {"05:00:00:00", 0},      {"5h00", 0},         {"", 0},                  {"-1:00:00", 0},
      {"nowadays", 0},         {"99999999999999999999:0:0", INT_MAX},
  };
  for (const TimeCase& c : cases) EXPECT_EQ(c.seconds, IModuleIvr::time2Int(c.text)) << c.text;
  EXPECT_EQ(0, IModuleIvr::time2Int(nullptr));
}

TEST(IModuleIvrTest, Time2IntOfNowIsTheLocalTimeOfDay) {
  // The time of day is taken before and after each call, and "now" in any letter case must fall
  // between the two.
  auto timeOfDay = [] {
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  };
  for (const char* text : {"now", "NOW", "Now"}) {
    const int before = timeOfDay();
    const int value = IModuleIvr::time2Int(text);
    const int after = timeOfDay();
    if (after < before) continue;  // midnight passed in between
    EXPECT_GE(value, before) << text;
    EXPECT_LE(value, after) << text;
  }
}

// Each test gets a fresh console stream, emulator and temporary folder.
class LoggerTest : public ::testing::Test {
 protected:
  std::ostringstream console;
  OrvaneAgiEmulator agi{console};
  TempDirectory dir;
};

// Entries are appended in call order with no separator. A null path or a null format writes
// nothing and reports nothing.
TEST_F(LoggerTest, AppendsEntriesWithoutLineEnds) {
  const std::string path = dir.file("debug.log");
  IModuleIvr::logger(agi, path.c_str(), "forward %s", "50001");
  IModuleIvr::logger(agi, path.c_str(), "forward %s", "1200");
  IModuleIvr::logger(agi, nullptr, "forward %s", "x");
  IModuleIvr::logger(agi, path.c_str(), nullptr);
  EXPECT_EQ("forward 50001forward 1200", dir.read("debug.log"));
  EXPECT_EQ("", console.str());
}

// An open failure appears once on the console as a verbose line holding the path and the system's
// error text.
TEST_F(LoggerTest, ReportsAFileThatCannotBeOpened) {
  const std::string path = dir.file("missing/debug.log");
  IModuleIvr::logger(agi, path.c_str(), "forward %s", "50001");
  EXPECT_EQ("verbose logger: failure on open to write " + path + ", No such file or directory\n",
            console.str());
}

TEST_F(LoggerTest, ReportsAnEntryThatCouldNotBeWritten) {
  // /dev/full opens for writing but fails every write, which drives the write-failure report; that
  // report quotes the formatted entry.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  IModuleIvr::logger(agi, "/dev/full", "forward %s", "50001");
  EXPECT_EQ("verbose logger: failure on write in /dev/full, forward 50001\n", console.str());
}
