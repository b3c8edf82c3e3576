// The Dorvik module's configuration, prompts, greeting and forward handler,
// on an AGI object over string streams.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AgiPeer.h"
#include "AgiTestSupport.h"
#include "TempDirectory.h"
#include "agi/OrvaneAgiException.h"
#include "dorvik/BrantokeIvr.h"
#include "dorvik/DorvikIvr.h"
#include "dorvik/DorvikLogger.h"

namespace {

// Drives DorvikIvr and BrantokeIvr through a ScriptedAgi whose recorded lines are checked
// afterwards. Configuration files are written into a TempDirectory and loaded, then the tests read
// getters, VERBOSE texts, the debug log file and the final Goto command. Each test or case builds
// its own module and ScriptedAgi, so marks and configuration do not carry over. kProfile is the
// shared profile fragment: one route mapping fila_cobranca to 3005, and one audio directory chosen
// when the mark type equals pj. Tests wrap it in braces to make a whole JSON document.
const char* const kProfile =
    R"("profile": {"route": [{"destinations": {"fila_cobranca": "3005"}}],
                   "audio": [{"dir": "/audios/pj/",
                              "variables": {"description": "pj", "values": [{"mark": "type", "value": "pj"}]}}]})";

// Every line the ScriptedAgi recorded, in order, including both VERBOSE and EXEC lines.
std::vector<std::string> linesOf(const ScriptedAgi& agi) { return agi.lines(); }

// Uses AgiCall's parsing to keep only the texts of VERBOSE lines, so messages compare without the
// command word and the level.
std::vector<std::string> verboseOf(const ScriptedAgi& agi) {
  AgiCall call;
  call.lines = agi.lines();
  return call.verboseTexts();
}

}  // namespace

TEST(DorvikIvrTest, ConfigurationTakesStringKeysOnly) {
  TempDirectory dir;
  // key is a number and plugin holds a nested orvane; the test expects the number to be ignored,
  // leaving getKey null, and the top-level orvane to win.
  const std::string path = dir.write("ivr.json", std::string(R"({"orvane": "http://svc", "key": 12, "token": "t1",
      "defaultContext": "ctx", "debug": "/tmp/d.log", "plugin": {"orvane": "http://other"}, )") + kProfile + "}");
  DorvikIvr module;
  ScriptedAgi agi("agi_version: 18.20.0\n", {});
  module.loadConfiguration(agi.agi(), path.c_str());
  EXPECT_STREQ(module.getBaseUri(), "http://svc");
  EXPECT_EQ(module.getKey(), nullptr);
  EXPECT_STREQ(module.getToken(), "t1");
  // defaultContext and debug are stored on the AGI object, not on the module.
  EXPECT_STREQ(agi.agi().getDefaultContext(), "ctx");
  EXPECT_STREQ(agi.agi().getDebugLogger(), "/tmp/d.log");
  EXPECT_EQ(module.getProfileDestination("fila_cobranca"), "3005");
}

TEST(DorvikIvrTest, ConfigurationFailuresAreOnlyReported) {
  TempDirectory dir;
  struct Case {
    std::string file;
    std::string message;
  };
  // Three failure stages: a missing file, unparsable JSON, and valid JSON without a profile.
  // loadConfiguration does not throw in any of them; only the last VERBOSE line carries the
  // reason.
  const Case cases[] = {
      {dir.file("missing.json"), "configuration file " + dir.file("missing.json") + " not exists"},
      {dir.write("broken.json", "{"), "failure on load json configuration from file " + dir.file("broken.json")},
      {dir.write("plain.json", R"({"orvane": "http://svc"})"), "failure on load profile"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    DorvikIvr module;
    ScriptedAgi agi("agi_version: 18.20.0\n", {});
    module.loadConfiguration(agi.agi(), c.file.c_str());
    EXPECT_EQ(verboseOf(agi).back(), c.message);
  }
}

TEST(DorvikIvrTest, PromptsAndGreetingFollowTheMarks) {
  TempDirectory dir;
  const std::string path = dir.write("ivr.json", std::string("{") + kProfile + "}");
  BrantokeIvr module;
  EXPECT_STREQ(module.getName(), "brantoke");
  ScriptedAgi agi("agi_version: 18.20.0\n", {});
  module.loadConfiguration(agi.agi(), path.c_str());
  struct Case {
    const char* time;
    const char* prompt;
  };
  // Greeting period boundaries: 05:00:00 to 11:59:59 gives -01, 12:00:00 to 17:59:59 gives -02,
  // and 18:00:00 wrapping past midnight to 04:59:59 gives -03.
  const Case cases[] = {
      {"05:00:00", "Dorvik-u4-01"}, {"11:59:59", "Dorvik-u4-01"}, {"12:00:00", "Dorvik-u4-02"},
      {"17:59:59", "Dorvik-u4-02"}, {"18:00:00", "Dorvik-u4-03"}, {"04:59:59", "Dorvik-u4-03"},
  };
  for (const Case& c : cases) {
    std::string prompt;
    // time2Int turns the clock text into the integer audioWelcomeAt compares. The greeting comes
    // from the fixed audio root, not from the profile directory.
    module.audioWelcomeAt(prompt, IModuleIvr::time2Int(c.time));
    EXPECT_EQ(prompt, std::string("/etc/vexorn/orvane/audios/") + c.prompt) << c.time;
  }
  // Setting type to pj matches the profile's audio variable, so getProfileAudio prefixes
  // /audios/pj/; an empty name yields the bare directory.
  module.setMark("type", "pj");
  EXPECT_EQ(module.getProfileAudio("Dorvik-u4-09"), "/audios/pj/Dorvik-u4-09");
  EXPECT_EQ(module.getProfileAudio(""), "/audios/pj/");
}

TEST(DorvikIvrTest, ForwardHandlerLogsAndJumpsToTheKeyOrTheCode) {
  TempDirectory dir;
  const std::string path = dir.write("ivr.json", std::string("{") + kProfile + "}");
  struct Case {
    const char* extra;
    int code;
    bool debug;
    const char* jump;
  };
  // A key found in the profile routes jumps to its destination, 3005. An unknown key is used as
  // the Goto extension itself. An empty key with URA_PADRAO jumps to 1200.
  const Case cases[] = {
      {"fila_cobranca", DorvikIvr::FILA_COBRANCA, true, "EXEC Goto vexorn-orvane-alias,3005,1"},
      {"sac_geral", DorvikIvr::SAC_GERAL, false, "EXEC Goto vexorn-orvane-alias,sac_geral,1"},
      {"", DorvikIvr::URA_PADRAO, false, "EXEC Goto vexorn-orvane-alias,1200,1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.jump);
    DorvikIvr module;
    ScriptedAgi agi("agi_version: 18.20.0\n", {});
    module.loadConfiguration(agi.agi(), path.c_str());
    if (c.debug) agi.agi().setDebugLogger(dir.file("debug.log").c_str());
    // The format is given %d as its one argument, so the verbose text reads Fatura %d; the
    // argument is not expanded again.
    module.forward(agi.agi(), OrvaneAgiException(c.extra, c.code, "Fatura %s", "%d"));
    const std::vector<std::string> lines = linesOf(agi);
    // forward ends with three lines in this order: the message, the logger failure, then the Goto.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], "VERBOSE \"Fatura %d\" 1");
    // The logger is not configured: the event fails and says so.
    EXPECT_EQ(lines[lines.size() - 2],
              "VERBOSE \"Failure on set logger callerId, uniqueId, channel or accessToken is empty\" 1");
    EXPECT_EQ(lines.back(), c.jump);
  }
  // Two forwards with a debug file: two entries without line ends.
  DorvikIvr module;
  ScriptedAgi agi("agi_version: 18.20.0\n", {});
  agi.agi().setDebugLogger(dir.file("debug.log").c_str());
  module.forward(agi.agi(), OrvaneAgiException("sac_geral", DorvikIvr::SAC_GERAL, "second"));
  // The first entry comes from the fila_cobranca case in the loop, so the file is appended to, not
  // truncated.
  EXPECT_EQ(dir.read("debug.log"), "Fatura %dsecond");
}

TEST(DorvikIvrTest, ExtractOnlyNumberTakesTheLeadingDigits) {
  const std::pair<const char*, const char*> cases[] = {
      {"12A", "12"}, {"A12", ""}, {"", ""}, {nullptr, ""}, {"0042 fundos", "0042"}};
  for (const auto& c : cases) {
    std::string out = "x";
    DorvikIvr::extractOnlyNumber(c.first, out);
    EXPECT_EQ(out, c.second);
  }
}

TEST(DorvikIvrTest, MissingEndpointForwardsBeforeAnswering) {
  DorvikIvr module;
  // The unblock and phone-search endpoints stay null, so play reports a null endpoint and jumps to
  // ura_padrao with no other command before it.
  module.setEndpointSearchClientByDocument("/client");
  module.setEndpointSendEmailAndSms("/send");
  ScriptedAgi agi("agi_version: 18.20.0\nagi_callerid: 5511\n", {});
  module.play(agi.agi());
  EXPECT_EQ(linesOf(agi), (std::vector<std::string>{
                              "VERBOSE \"Um ou mais endpoints são nulos\" 1",
                              "VERBOSE \"Failure on set logger callerId, uniqueId, channel or accessToken is empty\" 1",
                              "EXEC Goto vexorn-orvane-alias,ura_padrao,1",
                          }));
  // The state mark reads ready even though play forwarded.
  EXPECT_STREQ(module.getMark("state"), "ready");
}
