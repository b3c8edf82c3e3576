// Whole runs of an IVR program built around the tests' own module: real
// mode against the scripted AGI peer, emulator mode with a robot file.
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "AgiPeer.h"
#include "AnotherUser.h"
#include "TempDirectory.h"

namespace {

// Route profile with a single entry that has no condition.
const char* const kConfiguration = R"({"profile": {"route": [{"destinations": {"ura_padrao": 1200}}]}})";
// Robot file for emulator mode: it gives var1 the value mark::segment:gold, and it holds no other
// var entry.
const char* const kRobot =
    R"(<orvane-agi><agis><agi variable="var1" value="mark::segment:gold"/></agis></orvane-agi>)";

// Whole standard-error text of the version option, compared exactly.
const std::string kBanner =
    "            Vexorn Orvane AGI 2.76.3 (cli)\n"
    "            Custom Application to Asterisk Integrations\n"
    "            \tmode addon dorvik\n";

// The message of the JSON library's type error that the module provokes.
std::string jsonTypeError() {
  try {
    // Reading an array as a string makes the JSON library throw. The message is captured so the
    // expectations follow whatever text the installed library gives. The empty return is reached
    // only if nothing is thrown.
    Json::Value list(Json::arrayValue);
    list.append(1);
    (void)list.asString();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// Texts of the emulator's verbose lines.
std::vector<std::string> emulatorVerbose(const AgiCall& call) {
  std::vector<std::string> texts;
  for (const std::string& line : call.lines) {
    // Keeps lines that start with "verbose " and cuts that 8-character prefix.
    if (line.compare(0, 8, "verbose ") == 0) texts.push_back(line.substr(8));
  }
  return texts;
}

class ModuleIvrProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test starts with these two files in its temporary folder. That folder is also the
    // program's working folder, so relative names in the arguments find them.
    dir.write("ivr.json", kConfiguration);
    dir.write("robot1.xml", kRobot);
  }

  // Run as another user than the one who made the test's files when
  // `anotherUser` is set (see AnotherUser).
  AgiPeer program(std::vector<std::string> arguments, bool anotherUser = false) {
    // The built test program becomes argument zero.
    arguments.insert(arguments.begin(), TEST_IVR_PROGRAM);
    AgiPeer peer(anotherUser ? AnotherUser::run(arguments) : arguments);
    // The working folder makes relative names resolve in the temporary folder, and the time limit
    // stops a run that never ends.
    peer.workingDirectory(dir.path()).timeoutSeconds(30);
    // Environment entries that every run shares; tests add more through the returned peer before
    // calling run().
    peer.environment("agi_version", "13.1.0").environment("agi_callerid", "5511999990000");
    return peer;
  }

  TempDirectory dir;
};

// The arguments of one run and the verbose texts expected from it, in order.
struct ArgumentLine {
  std::vector<std::string> arguments;
  std::vector<std::string> verbose;
};

}  // namespace

// 5,000 distinct environment lines end the program before its first
// command, with the reason on standard error.
TEST_F(ModuleIvrProgramTest, EnvironmentBeyondItsBoundsEndsTheRunBeforeAnyCommand) {
  std::vector<std::string> block;
  // 5000 distinct lines go past the 1024-line bound named in the expected error.
  for (int i = 0; i < 5000; ++i) block.push_back("agi_x" + std::to_string(i) + ": value");
  AgiCall call = program({"5000", "ivr.json"}).environmentLines(block).run();
  EXPECT_EQ(call.exitStatus, 1);
  // The streamed call.lines.at(0) is evaluated only when the check fails, so it names the first
  // line that was written.
  EXPECT_TRUE(call.lines.empty()) << call.lines.at(0);
  EXPECT_EQ(call.errorOutput, "Failure on read AGI environment: more than 1024 lines or 1048576 bytes\n");
}

TEST_F(ModuleIvrProgramTest, PositionalArgumentsInRealMode) {
  const std::string loaded = "Agi is loaded in mode normal";
  const std::string routeLoaded = "configuration profile route is loaded  from file ivr.json";
  const std::string player = "Player is a native ivr module by testivr";
  const std::string finished = "Player finished by testivr";
  const std::string ready = "mark [state]=[ready]";
  // The rows show how positional arguments are taken. The first is the destination and the second
  // the configuration file. A lone first argument such as ivr.json or conf.json.bak is taken as
  // the configuration file, which leaves the destination empty. Only mark texts among the later
  // arguments print, so "plain" and "other.json" add nothing. Mark lines come out sorted by name,
  // which is why mark [a]=[b] comes before mark [state]=[ready] while vip and x come after it.
  const ArgumentLine cases[] = {
      {{"5000", "ivr.json", "mark::vip:1"},
       {loaded, "Agi starting to destination 5000", "test destination [5000]",
        "Agi starting configuration with file ivr.json", routeLoaded, player, ready, "mark [vip]=[1]",
        finished}},
      {{"ivr.json", "mark::a:b"},
       {loaded, "Agi starting to destination ", "test destination []",
        "Agi starting configuration with file ivr.json", routeLoaded, player, "mark [a]=[b]", ready,
        finished}},
      {{"5000"}, {loaded, "Agi starting to destination 5000", "test destination [5000]", player, ready, finished}},
      {{}, {loaded, player, ready, finished}},
      {{"5000", "notes.txt", "mark::x:1"},
       {loaded, "Agi starting to destination 5000", "test destination [5000]",
        "Agi starting configuration with file notes.txt", "configuration file notes.txt not exists", player,
        ready, "mark [x]=[1]", finished}},
      // A path that opens but cannot be read, such as a folder.
      {{"5000", "."},
       {loaded, "Agi starting to destination 5000", "test destination [5000]",
        "Agi starting configuration with file .", "configuration file . not exists", player, ready, finished}},
      {{"conf.json.bak"},
       {loaded, "Agi starting to destination ", "test destination []",
        "Agi starting configuration with file conf.json.bak",
        "configuration file conf.json.bak not exists", player, ready, finished}},
      // Options come first: later arguments starting with '-' are arguments,
      // and the first "--" among them is dropped.
      {{"5000", "-1", "-v", "mark::a:b"},
       {loaded, "Agi starting to destination 5000", "test destination [5000]",
        "Agi starting configuration with file -1", "configuration file -1 not exists", player, "mark [a]=[b]",
        ready, finished}},
      {{"5000", "--", "ivr.json", "-x", "--", "mark::a:b"},
       {loaded, "Agi starting to destination 5000", "test destination [5000]",
        "Agi starting configuration with file ivr.json", routeLoaded, player, "mark [a]=[b]", ready,
        finished}},
      {{"--", "-1"}, {loaded, "Agi starting to destination -1", "test destination [-1]", player, ready, finished}},
      {{"5000", "ivr.json", "plain", "other.json", "mark::a:b"},
       {loaded, "Agi starting to destination 5000", "test destination [5000]",
        "Agi starting configuration with file ivr.json", routeLoaded, player, "mark [a]=[b]", ready,
        finished}},
  };
  for (const ArgumentLine& c : cases) {
    const std::string line = ::testing::PrintToString(c.arguments);
    // Every run must exit 0 and write exactly the expected verbose lines. It must leave no
    // unexpected command, print only the deletion notice on standard error, and never send the
    // notice-after-execute line.
    AgiCall call = program(c.arguments).run();
    EXPECT_EQ(0, call.exitStatus) << line;
    EXPECT_EQ(c.verbose, call.verboseTexts()) << line;
    EXPECT_TRUE(call.unexpected.empty()) << line;
    EXPECT_EQ("agi object deleted\n", call.errorOutput) << line;
    EXPECT_FALSE(call.wrote("VERBOSE \"notice after execute\" 1")) << line;
  }
}

TEST_F(ModuleIvrProgramTest, EmulatorModeWithRobotFile) {
  // In emulator mode the peer sees the emulator's own lines, including each variable fetch. var1
  // comes from the robot file; var2 is asked for, is not found and ends the reading. Marks print
  // sorted by name.
  const std::vector<std::string> expected = {
      "verbose Agi is loaded in mode emulator",
      "verbose Agi starting to destination 5000",
      "verbose test destination [5000]",
      "verbose Agi starting configuration with file ivr.json",
      "verbose configuration profile route is loaded  from file ivr.json",
      "verbose Player is a native ivr module by testivr",
      "getAsteriskVariable var1",
      "getAsteriskVariable var2",
      "verbose mark [segment]=[gold]",
      "verbose mark [state]=[ready]",
      "verbose mark [vip]=[1]",
      "verbose Player finished by testivr",
  };
  // All three spellings must give the same run. A later -r replaces an earlier one, so "missing"
  // gives way to robot1, and --robot=robot1 acts like -r robot1. The name robot1 finds the
  // robot1.xml written in SetUp.
  const std::vector<std::string> lines[] = {
      {"-e", "-r", "robot1", "5000", "ivr.json", "mark::vip:1"},
      {"-r", "missing", "-e", "-r", "robot1", "5000", "ivr.json", "mark::vip:1"},
      {"--emulator", "--robot=robot1", "5000", "ivr.json", "mark::vip:1"},
  };
  for (const std::vector<std::string>& arguments : lines) {
    const std::string line = ::testing::PrintToString(arguments);
    AgiCall call = program(arguments).run();
    EXPECT_EQ(0, call.exitStatus) << line;
    EXPECT_EQ(expected, call.lines) << line;
    EXPECT_EQ("agi object deleted\n", call.errorOutput) << line;
  }
}

TEST_F(ModuleIvrProgramTest, EmulatorWithoutRobotGoesOnWithAnEmptyOne) {
  // A robot name with no file behind it does not end the run. No var entry is found, so only the
  // state mark prints.
  AgiCall call = program({"-e", "-r", "nowhere", "5000"}).run();
  EXPECT_EQ(0, call.exitStatus);
  EXPECT_EQ((std::vector<std::string>{"Agi is loaded in mode emulator", "Agi starting to destination 5000",
                                      "test destination [5000]", "Player is a native ivr module by testivr",
                                      "mark [state]=[ready]", "Player finished by testivr"}),
            emulatorVerbose(call));
}

TEST_F(ModuleIvrProgramTest, VersionBannerEndsTheRunAtOnce) {
  // -v ends the run wherever it appears among the options, even after -e and -r. The banner goes
  // to standard error, nothing is sent to the peer, and the status is 0.
  const std::vector<std::string> lines[] = {
      {"-v"}, {"--version"}, {"-e", "-r", "robot1", "-v", "5000", "ivr.json"}};
  for (const std::vector<std::string>& arguments : lines) {
    const std::string line = ::testing::PrintToString(arguments);
    AgiCall call = program(arguments).run();
    EXPECT_EQ(0, call.exitStatus) << line;
    EXPECT_EQ(kBanner, call.errorOutput) << line;
    EXPECT_TRUE(call.lines.empty()) << line;
  }
}

TEST_F(ModuleIvrProgramTest, UnknownOptionFollowsTheLibraryDiagnostic) {
  struct Case {
    std::vector<std::string> arguments;
    std::string diagnostic;
    std::string message;
  };
  // The first line of standard error holds the option library's diagnostic and is matched as a
  // substring. The second line is the program's own message. A missing argument to -r or to
  // --robot is reported as unknown option r in both spellings.
  const Case cases[] = {
      {{"-x"}, "invalid option -- 'x'", "Unknown option: `x'\n"},
      {{"-e", "-x", "5000", "ivr.json"}, "invalid option -- 'x'", "Unknown option: `x'\n"},
      {{"-e", "-r"}, "option requires an argument -- 'r'", "Unknown option: `r'\n"},
      {{"--robot"}, "option '--robot' requires an argument", "Unknown option: `r'\n"},
  };
  for (const Case& c : cases) {
    const std::string line = ::testing::PrintToString(c.arguments);
    AgiCall call = program(c.arguments).run();
    EXPECT_EQ(1, call.exitStatus) << line;
    EXPECT_TRUE(call.lines.empty()) << line;
    const std::string::size_type end = call.errorOutput.find('\n');
    ASSERT_NE(std::string::npos, end) << line;
    EXPECT_NE(std::string::npos, call.errorOutput.substr(0, end).find(c.diagnostic)) << call.errorOutput;
    EXPECT_EQ(c.message, call.errorOutput.substr(end + 1)) << line;
  }
}

TEST_F(ModuleIvrProgramTest, FailuresEscapingTheModuleEndWithStatusOne) {
  const std::string loaded = "Agi is loaded in mode normal";
  const std::string toDestination = "Agi starting to destination 5000";
  const std::string destination = "test destination [5000]";
  const std::string configuration = "Agi starting configuration with file ivr.json";
  const std::string routeLoaded = "configuration profile route is loaded  from file ivr.json";
  const std::string player = "Player is a native ivr module by testivr";
  const std::string ready = "mark [state]=[ready]";
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> verbose;
    std::string errorOutput;
  };
  // In these rows the module throws at the step named after throw: with the kind of exception
  // given last. The message becomes the last verbose line and the status is 1. A failure in
  // destination comes before the configuration line, while one in play comes after the marks, and
  // an exception of another kind shows as unknown exception. When the failure happens while
  // arguments are read, standard error stays empty, without the deletion notice the other rows
  // show.
  const Case cases[] = {
      {{"5000", "ivr.json", "throw:play:agi"},
       {loaded, toDestination, destination, configuration, routeLoaded, player, ready, "test failure in play"},
       "agi object deleted\n"},
      {{"5000", "ivr.json", "throw:destination:std"},
       {loaded, toDestination, destination, "test runtime error in destination"},
       "agi object deleted\n"},
      {{"5000", "ivr.json", "throw:configuration:json"},
       {loaded, toDestination, destination, configuration, jsonTypeError()},
       "agi object deleted\n"},
      {{"5000", "ivr.json", "throw:play:other"},
       {loaded, toDestination, destination, configuration, routeLoaded, player, ready, "unknown exception"},
       "agi object deleted\n"},
      // Further arguments are read before the "loaded" line.
      {{"5000", "ivr.json", "throw:argument:agi"}, {"test failure in argument"}, ""},
      {{"5000", "ivr.json", "throw:argument:json"}, {jsonTypeError()}, ""},
  };
  for (const Case& c : cases) {
    const std::string line = ::testing::PrintToString(c.arguments);
    AgiCall call = program(c.arguments).run();
    EXPECT_EQ(1, call.exitStatus) << line;
    EXPECT_EQ(c.verbose, call.verboseTexts()) << line;
    EXPECT_EQ(c.errorOutput, call.errorOutput) << line;
  }
}

TEST_F(ModuleIvrProgramTest, FailureInEmulatorModeGoesToTheConsole) {
  // In emulator mode the failure text is the console's last line, in the emulator's verbose form.
  AgiCall call = program({"-e", "5000", "ivr.json", "throw:play:std"}).run();
  EXPECT_EQ(1, call.exitStatus);
  ASSERT_FALSE(call.lines.empty());
  EXPECT_EQ("verbose test runtime error in play", call.lines.back());
  EXPECT_EQ("agi object deleted\n", call.errorOutput);
}

TEST_F(ModuleIvrProgramTest, MarksChooseProfilePromptsAndTargets) {
  // The debug path points into the temporary folder so the logger's file can be read back after
  // the run.
  dir.write("routes.json", R"({
    "defaultContext": "vexorn-test",
    "debug": ")" + dir.file("debug.log") + R"(",
    "profile": {
      "route": [
        {"destinations": {"ura_padrao": "1300"},
         "variables": {"description": "pj", "values": [{"mark": "type", "value": "pj"}]}},
        {"destinations": {"ura_padrao": 1200}}
      ],
      "audio": [
        {"dir": "/var/audios/vip/",
         "variables": {"description": "vip", "values": [{"mark": "vip", "value": "1"}]}}
      ]
    }
  })");
  // Traced: state:closed and vip:0 from the arguments are both overwritten. loadMark sets state to
  // ready, var1 sets type pj, var2 adds nothing and var3 sets vip 1. var4 is missing, so var5's
  // late mark is never read. With type pj the first route maps ura_padrao to 1300, and vip 1 picks
  // the vip audio folder for u4-01. 50001 has no mapping and passes unchanged, and an empty
  // forward still yields a Goto with an empty extension.
  AgiCall call = program({"5000", "routes.json", "mark::state:closed", "mark::vip:0", "audio:u4-01",
                          "forward:ura_padrao", "forward:50001", "forward:"})
                     .environment("var1", "mark::type:pj")
                     .environment("var2", "plain")
                     .environment("var3", "mark::vip:1")
                     .environment("var5", "mark::late:x")
                     .run();
  EXPECT_EQ(0, call.exitStatus);
  EXPECT_EQ((std::vector<std::string>{"EXEC Background \"/var/audios/vip/u4-01\"", "EXEC Goto vexorn-test,1300,1",
                                      "EXEC Goto vexorn-test,50001,1", "EXEC Goto vexorn-test,,1"}),
            call.commands());
  std::vector<std::string> marks;
  for (const std::string& text : call.verboseTexts()) {
    if (text.compare(0, 6, "mark [") == 0) marks.push_back(text);
  }
  EXPECT_EQ((std::vector<std::string>{"mark [state]=[ready]", "mark [type]=[pj]", "mark [vip]=[1]"}), marks);
  // Each forward appends "forward " plus the key as given, not the resolved target, with no
  // separator between entries.
  EXPECT_EQ("forward 1300forward 50001forward ", dir.read("debug.log"));
}

// A debug file the program cannot open for appending (a folder missing, a
// folder in its place, a file another user left) is named with the reason
// in one line on standard error and on the verbose channel; the call goes
// on.
TEST_F(ModuleIvrProgramTest, UnwritableDebugLogIsReportedAndTheCallGoesOn) {
  struct Case {
    const char* debug;
    const char* reason;
    bool otherUser;
  } cases[] = {
      {"missing/debug.log", "No such file or directory", false},
      {"folder.log", "Is a directory", false},
      {"root.log", "Permission denied", true},
  };
  // folder.log is made a directory, so opening it for appending fails with Is a directory.
  std::filesystem::create_directory(dir.file("folder.log"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.debug);
    const std::string debug = dir.file(c.debug);
    // Each case rewrites the configuration with the case's debug path and an empty route list.
    dir.write("debug.json", R"({"debug": ")" + debug + R"(", "profile": {"route": []}})");
    // For the permission case the file is left through AnotherUser and the program runs with
    // anotherUser set, matching the Permission denied reason expected.
    if (c.otherUser) AnotherUser::leaveFile(dir.path(), debug);
    AgiCall call = program({"5000", "debug.json", "forward:50001"}, c.otherUser).run();
    EXPECT_EQ(0, call.exitStatus);
    // Unlike the logger unit test, the line carries no verbose prefix. It must start standard
    // error (find gives 0) and must not appear again from offset 1 on, so it appears exactly once.
    const std::string line = "logger: failure on open to write " + debug + ", " + c.reason;
    // One line, whatever else the run writes there.
    EXPECT_EQ(call.errorOutput.find(line + "\n"), 0u) << call.errorOutput;
    EXPECT_EQ(call.errorOutput.find(line, 1), std::string::npos) << call.errorOutput;
    const std::vector<std::string> verbose = call.verboseTexts();
    EXPECT_NE(verbose.end(), std::find(verbose.begin(), verbose.end(), line));
    // With an empty route list, 50001 is forwarded unchanged in the fallback context, and the
    // finished line is still the last verbose text.
    EXPECT_EQ((std::vector<std::string>{"EXEC Goto vexorn-orvane-alias,50001,1"}), call.commands());
    EXPECT_EQ("Player finished by testivr", verbose.back());
  }
}
