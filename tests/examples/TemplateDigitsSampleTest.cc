// The digits sample played over AGI as Asterisk answers it: the GET DATA
// an input step sends, the -1 of a failed read and the 0 of an unset
// channel variable, the menu that tells the failed read apart, and the
// hang-up signal that ends the program.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "AgiPeer.h"
#include "ExampleFiles.h"
#include "TempDirectory.h"

namespace {

struct DigitsCase {
  const char* name;
  const char* from;  // a text of the sample replaced for this case ("" for none)
  const char* to;
  const char* getData;  // the GET DATA the step must send
  const char* read;     // Asterisk's answer to it
  const char* verbose;  // the line the template writes after the read
  const char* last;     // the call's last command
};

const DigitsCase kCases[] = {
    {"DigitReachesTheQueue", "", "", "GET DATA main-menu -1000 1", "200 result=2", "Choice 2, priority 0",
     "EXEC Goto orvane-support,queue-2,1"},
    {"FailedReadIsToldApart", "", "", "GET DATA main-menu -1000 1", "200 result=-1", "Choice -1, priority 0",
     "HANGUP"},
    // Without the eq="-1" option, the failed read is a number below 4.
    {"FailedReadMatchesNumbers", "<option eq=\"-1\" action=\"redirect\">unread</option>", "",
     "GET DATA main-menu -1000 1", "200 result=-1", "Choice -1, priority 0",
     "EXEC Goto orvane-support,queue--1,1"},
    {"ZeroTimeoutIsSentAsZero", "length=\"1\"", "length=\"1\" timeout=\"0\"", "GET DATA main-menu 0 1",
     "200 result=3", "Choice 3, priority 0", "EXEC Goto orvane-support,queue-3,1"},
};

void PrintTo(const DigitsCase& c, std::ostream* out) { *out << c.name; }

class TemplateDigitsSampleTest : public ::testing::TestWithParam<DigitsCase> {};

}  // namespace

TEST_P(TemplateDigitsSampleTest, PlaysAsDocumented) {
  const DigitsCase& c = GetParam();
  std::string sample = exampleText("templates/digits.xml");
  if (c.from[0] != '\0') {
    const std::string::size_type at = sample.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from;
    sample.replace(at, std::string(c.from).size(), c.to);
  }
  TempDirectory dir;
  dir.write("digits.xml", sample);
  AgiPeer peer({PROGRAM_ORVANE_PLAYER, "digits"});
  peer.environment("agi_version", "20.5.0")
      .environment("agi_callerid", "5511999990000")
      .script({{"ANSWER", "200 result=0"},
               {c.getData, c.read},
               {"GET VARIABLE ORVANE_PRIORITY", "200 result=0"},
               {c.last, "200 result=0"}})
      .workingDirectory(dir.path())
      .timeoutSeconds(60);
  const AgiCall call = peer.run();
  EXPECT_EQ(call.exitStatus, 0) << call.errorOutput;
  EXPECT_TRUE(call.complete()) << "unused " << call.unusedExchanges << ", unexpected "
                               << (call.unexpected.empty() ? "" : call.unexpected[0]);
  const std::vector<std::string> texts = call.verboseTexts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), c.verbose), texts.end()) << c.verbose;
}

INSTANTIATE_TEST_SUITE_P(Cases, TemplateDigitsSampleTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DigitsCase>& info) { return info.param.name; });

// A hang-up during the read: Asterisk sends SIGHUP, and the player, which
// keeps the signal's default action, ends there. No step after the read
// runs, so the failed-read branch is not what a hang-up reaches.
TEST(TemplateDigitsSampleHangUpTest, HangUpEndsThePlayerAtTheRead) {
  TempDirectory dir;
  dir.write("digits.xml", exampleText("templates/digits.xml"));
  AgiPeer peer({PROGRAM_ORVANE_PLAYER, "digits"});
  peer.environment("agi_version", "23.4.1")
      .environment("agi_callerid", "5511999990000")
      .script({{"ANSWER", "200 result=0"}})
      .hangUpOn("GET DATA")
      .workingDirectory(dir.path())
      .timeoutSeconds(20);
  const AgiCall call = peer.run();
  EXPECT_EQ(call.exitStatus, 128 + SIGHUP) << call.errorOutput;
  EXPECT_FALSE(call.timedOut);
  EXPECT_EQ(call.commands().back(), "GET DATA main-menu -1000 1");
  const std::vector<std::string> texts = call.verboseTexts();
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "Player finished"), texts.end());
}
