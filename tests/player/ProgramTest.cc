// The orvane-player program: options, start-up, failures and the emulator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HttpStandIn.h"
#include "PlayerTestSupport.h"
#include "SilentResolver.h"
#include "TempDirectory.h"

namespace {

// Compared byte for byte with standard error, including the leading blanks and the tab on the
// third line.
const char* const kBanner =
    "            Vexorn Orvane AGI 2.76.3 (cli)\n"
    "            Custom Application to Asterisk Integrations\n"
    "            \tmode standard-alone tempory dist\n";

// Puts the player's path in front of the arguments. agi_version 18.1.0 makes the start line read
// "Asterisk 18". The optional directory becomes the program's working directory.
AgiCall runProgram(std::vector<std::string> arguments, const std::string& directory = "") {
  arguments.insert(arguments.begin(), playerProgram());
  AgiPeer peer(arguments);
  peer.environment("agi_callerid", "5511999990000").environment("agi_version", "18.1.0").timeoutSeconds(30);
  if (!directory.empty()) peer.workingDirectory(directory);
  return peer.run();
}

TEST(Program, VersionWritesTheBannerAndEnds) {
  // -v is acted on before the unknown -x is reached, so the run ends with status 0, the banner
  // only, and no AGI lines. The template argument is never read.
  AgiCall call = runProgram({"-v", "-x", "template"});
  EXPECT_EQ(call.exitStatus, 0);
  EXPECT_EQ(call.errorOutput, kBanner);
  EXPECT_TRUE(call.lines.empty());
  EXPECT_EQ(runProgram({"--version"}).errorOutput, kBanner);
}

TEST(Program, UnknownOptionAndRobotWithoutArgumentEndWithOne) {
  // The match must sit past position 0, since getopt's own diagnostic is written before the
  // program's line.
  AgiCall unknown = runProgram({"-x", "template"});
  EXPECT_EQ(unknown.exitStatus, 1);
  EXPECT_TRUE(unknown.lines.empty());
  // getopt's own diagnostic comes first.
  const std::string::size_type at = unknown.errorOutput.find("Unknown option: `x'\n");
  ASSERT_NE(at, std::string::npos) << unknown.errorOutput;
  EXPECT_GT(at, 0u);

  // With -r last it has no argument, and that is reported with the same unknown-option text and
  // status 1.
  AgiCall robot = runProgram({"-e", "-r"});
  EXPECT_EQ(robot.exitStatus, 1);
  EXPECT_NE(robot.errorOutput.find("Unknown option: `r'\n"), std::string::npos) << robot.errorOutput;
}

TEST(Program, TemplateIsRequired) {
  // With no template, one VERBOSE line at level 1 is the only command written.
  AgiCall call = runProgram({});
  EXPECT_EQ(call.exitStatus, 1);
  EXPECT_EQ(call.lines, std::vector<std::string>{"VERBOSE \"Template is required by Vexorn Orvane AGI\" 1"});
}

TEST(Program, TemplateNotFoundOrNotValid) {
  AgiCall missing = runProgram({"no-such-template"});
  EXPECT_EQ(missing.exitStatus, 1);
  EXPECT_EQ(missing.verboseTexts(),
            (std::vector<std::string>{"Vexorn Orvane AGI v.2.76.3 in Asterisk 18 using the template: no-such-template",
                                      "Template with erros or not found: no-such-template"}));
  TempDirectory dir(TempDirectory::Enter);
  // A block with neither id nor steps makes the template invalid, and that gets the same message
  // as a missing file.
  const std::string name = writeTemplate(dir, "bad.xml", templateXml("<steps/>"));
  AgiCall invalid = runProgram({name});
  EXPECT_EQ(invalid.exitStatus, 1);
  EXPECT_TRUE(contains(invalid.verboseTexts(), "Template with erros or not found: " + name));
}

// An environment block beyond its bounds ends the program before its
// first command, with the reason on standard error.
TEST(Program, EnvironmentBeyondItsBoundsEndsTheRunBeforeAnyCommand) {
  // First case: 5000 lines of about 28 bytes, roughly 140 KB, break the 1024-line bound only.
  // Second case: 40 lines of 61440 bytes, about 2.46 MB, break the 1048576-byte bound only.
  struct Case {
    const char* name;
    size_t lines;
    size_t length;
  } cases[] = {
      {"5000 distinct lines", 5000, 20},
      {"40 lines of 60 KiB", 40, 60 * 1024},
  };
  TempDirectory dir(TempDirectory::Enter);
  const std::string name = writeTemplate(dir, "t.xml", mainBlock("<step type=\"answer\"/>"));
  for (const Case& c : cases) {
    std::vector<std::string> block;
    // Names agi_x0, agi_x1 and so on are distinct, so no line can be merged with another and
    // reduce the count.
    for (size_t i = 0; i < c.lines; ++i) block.push_back("agi_x" + std::to_string(i) + ": " + std::string(c.length, 'v'));
    AgiCall call = AgiPeer({playerProgram(), name}).environmentLines(block).timeoutSeconds(30).run();
    EXPECT_EQ(call.exitStatus, 1) << c.name;
    // gtest builds the streamed message only when the expectation fails, so at(0) runs only when
    // lines is non-empty.
    EXPECT_TRUE(call.lines.empty()) << c.name << ": " << call.lines.at(0);
    EXPECT_EQ(call.errorOutput, "Failure on read AGI environment: more than 1024 lines or 1048576 bytes\n") << c.name;
  }
}

TEST(Program, RunWritesItsLinesInOrder) {
  TempDirectory dir(TempDirectory::Enter);
  const std::string name = writeTemplate(dir, "t.xml", mainBlock("<step type=\"verbose\">_${arg.2}</step>"));
  // A robot without -e is ignored: the environment comes from standard input.
  AgiCall call = runProgram({"-r", "robot", name, "5511"});
  EXPECT_EQ(call.exitStatus, 0);
  // The step trace line comes before the step's own output, and "Player finished" closes the run.
  EXPECT_EQ(call.verboseTexts(),
            (std::vector<std::string>{"Vexorn Orvane AGI v.2.76.3 in Asterisk 18 using the template: " + name,
                                      "Template is found", "Player created, starting running...",
                                      "Asterisk variables", "Loading steps",
                                      "Starting player steps: main:0(verbose) attempt: 0", "5511",
                                      "Player finished"}));
}

TEST(Program, EmulatorPlaysFromTheRobotFile) {
  TempDirectory dir(TempDirectory::Enter);
  // The robot answers input steps by variable name and supplies agi_ values in place of the
  // channel environment.
  dir.write("robot.xml", R"(<?xml version="1.0"?>
<orvane-agi>
  <inputs><input variable="choice" value="2"/></inputs>
  <agis><agi variable="agi_callerid" value="5511988887777"/></agis>
</orvane-agi>)");
  // choice is answered by the robot and document is not. The options step then sends choice 2 to
  // block two.
  dir.write("menu.xml", templateXml(R"(
<steps id="main">
  <step type="answer"/>
  <step type="input" variable="choice" audio="menu" length="1" timeout="3"/>
  <step type="input" variable="document"/>
  <step type="options"><options variable="choice">
    <option eq="1" action="redirect">one</option>
    <option eq="2" action="redirect">two</option>
  </options></step>
</steps>
<steps id="two">
  <step type="playback" audio="caller-_${agi_callerid}-arg-_${arg.2}"/>
  <step type="hangup"/>
</steps>)"));
  // In emulator mode, the template and robot are named without ".xml" and are still found in the
  // directory. The start line reports Asterisk 13 although agi_version is 18.1.0.
  AgiCall call = runProgram({"-e", "-r", "robot", "menu", "5511"}, dir.path());
  EXPECT_EQ(call.exitStatus, 0) << call.errorOutput;
  const std::vector<std::string> expected{
      "verbose Vexorn Orvane AGI v.2.76.3 in Asterisk 13 using the template: menu",
      "verbose Template is found",
      "verbose Player created, starting running...",
      "verbose Asterisk variables",
  };
  ASSERT_GE(call.lines.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(call.lines[i], expected[i]);
  EXPECT_TRUE(call.wrote("answer"));
  EXPECT_TRUE(call.wrote("input choice 1 3 menu 1"));
  EXPECT_TRUE(call.wrote("verbose Success on get from robot variable: choice -> 2"));
  // The unanswered input step reports both failures and the run carries on to the options step.
  EXPECT_TRUE(call.wrote("verbose Failure on get from robot variable: document"));
  EXPECT_TRUE(call.wrote("verbose Failure on read input to variable"));
  EXPECT_TRUE(call.wrote("verbose options => 2 == option => 2"));
  // The caller id comes from the robot's agis entry, not from the peer's 5511999990000.
  EXPECT_TRUE(call.wrote("playback caller-5511988887777-arg-5511"));
  EXPECT_TRUE(call.wrote("hangup"));
  EXPECT_EQ(call.lines.back(), "verbose Player finished");
}

}  // namespace

namespace {

// The sample shipped in examples/ plays to its end in the emulator.
TEST(Program, ShippedSamplePlays) {
  // Runs in the examples directory, so both file names resolve there.
  AgiCall call = runProgram({"-e", "-r", "demo-robot.xml", "demo.xml"}, ORVANE_EXAMPLES_DIR);
  EXPECT_EQ(call.exitStatus, 0) << call.errorOutput;
  EXPECT_TRUE(call.wrote("verbose options => 1 == option => 1"));
  EXPECT_TRUE(call.wrote("sayNumber 3"));
  EXPECT_TRUE(call.wrote("setVariable DEMO_INVOICES_READ 3"));
  EXPECT_TRUE(call.wrote("hangup"));
  // Any line holding "Failure", anywhere in the run, fails the test.
  for (const std::string& line : call.lines) EXPECT_EQ(line.find("Failure"), std::string::npos) << line;
}

}  // namespace

namespace {

// Runs orvane-player on a template with extra process environment
// ("NAME=value" entries).
AgiCall runWithEnvironment(const TempDirectory& dir, const std::string& xml, const std::vector<std::string>& variables) {
  // env sets the given variables and then executes the player, so only the player's process sees
  // LD_DEBUG or LD_LIBRARY_PATH.
  const std::string name = writeTemplate(dir, "call.xml", xml);
  std::vector<std::string> argv{"/usr/bin/env"};
  argv.insert(argv.end(), variables.begin(), variables.end());
  argv.push_back(playerProgram());
  argv.push_back(name);
  AgiPeer peer(argv);
  peer.environment("agi_callerid", "5511999990000").environment("agi_version", "18.1.0").timeoutSeconds(30);
  return peer.run();
}

// Declares one rest source at the given base and one pgsql source. The plain-call test shows
// declaring them maps no client library.
std::string dataSources(const std::string& restBase) {
  return "<data-sources><data-source alias=\"api\" type=\"rest\" hostname=\"" + restBase +
         "\"/><data-source alias=\"db\" type=\"database\" driver=\"pgsql\" hostname=\"127.0.0.1\"/>"
         "</data-sources>";
}

// Placed first in main, the rest step's failure message names it [main:1](rest).
const char* const kRestStep =
    "<step type=\"rest\" data-source=\"api\" variable=\"r\" url=\"/c\"> </step>"
    "<step type=\"verbose\">name _${r.name}</step>";

// The client libraries are mapped when a step first needs one, not at
// start-up (LD_DEBUG=libs makes the loader list every library it maps): a
// call without data steps maps none of them, even with data sources
// declared, and a REST step maps libcurl alone.
TEST(Program, ClientLibrariesAreLoadedOnlyByTheStepsThatUseThem) {
  HttpStandIn service;
  service.enqueue(HttpReply::json(200, "{\"name\":\"Ana\"}"));
  const std::vector<std::string> clients{"libcurl.so.4", "libpq.so.5", "libmariadb.so.3", "libsybdb.so.5"};
  TempDirectory dir(TempDirectory::Enter);

  AgiCall plain = runWithEnvironment(
      dir, templateXml(dataSources(service.baseUrl()) +
                       "<steps id=\"main\"><step type=\"set\" variable=\"a\">1</step>"
                       "<step type=\"playback\" audio=\"hello\"/></steps>"),
      {"LD_DEBUG=libs"});
  EXPECT_EQ(plain.exitStatus, 0);
  EXPECT_TRUE(plain.wrote("EXEC Playback \"hello\""));
  // Finding libxml2 shows the loader's listing was captured. Without it, the absence of the client
  // libraries below would prove nothing.
  ASSERT_NE(plain.errorOutput.find("libxml2.so.2"), std::string::npos) << plain.errorOutput;
  for (const std::string& library : clients) {
    EXPECT_EQ(plain.errorOutput.find(library), std::string::npos) << library;
  }

  AgiCall rest = runWithEnvironment(
      dir, templateXml(dataSources(service.baseUrl()) + "<steps id=\"main\">" + kRestStep + "</steps>"),
      {"LD_DEBUG=libs"});
  EXPECT_TRUE(contains(rest.verboseTexts(), "name Ana"));
  EXPECT_NE(rest.errorOutput.find("libcurl.so.4"), std::string::npos);
  // Index 0 is libcurl, which the REST step is expected to map.
  for (size_t i = 1; i < clients.size(); ++i) {
    EXPECT_EQ(rest.errorOutput.find(clients[i]), std::string::npos) << clients[i];
  }
}

// A client library that cannot be loaded fails the step that needs it, as
// an unreachable service does, with the loader's reason on standard error.
TEST(Program, ClientLibraryThatCannotBeLoadedFailsItsStep) {
  HttpStandIn service;
  service.otherwise(HttpReply::json(200, "{\"name\":\"Ana\"}"));
  TempDirectory dir(TempDirectory::Enter);
  // Files that are no libraries, found first by their runtime names.
  dir.write("libcurl.so.4", "");
  dir.write("libpq.so.5", "");
  AgiCall call = runWithEnvironment(
      dir, templateXml(dataSources(service.baseUrl()) + "<steps id=\"main\">" + kRestStep +
                       "<step type=\"query\" data-source=\"db\" variable=\"q\">select 1</step>"
                       "<step type=\"verbose\">after</step></steps>"),
      {"LD_LIBRARY_PATH=" + dir.path()});
  // Failed steps do not end the run: the status stays 0 and "after" is still written.
  EXPECT_EQ(call.exitStatus, 0) << call.errorOutput;
  // No request reached the service, because the step failed before any HTTP was sent.
  EXPECT_EQ(service.requestCount(), 0u);
  const std::vector<std::string> texts = call.verboseTexts();
  EXPECT_TRUE(contains(texts, "Failure on execute step: [main:1](rest)"));
  // The verbose step of kRestStep sits between them, making the query step main:3.
  EXPECT_TRUE(contains(texts, "Failure on execute step: [main:3](query)"));
  EXPECT_TRUE(contains(texts, "after"));
  EXPECT_NE(call.errorOutput.find("Failure on loading libcurl.so.4: " + dir.path() + "/libcurl.so.4: file too short\n"),
            std::string::npos)
      << call.errorOutput;
  EXPECT_NE(call.errorOutput.find("Failure on loading libpq.so.5: "), std::string::npos) << call.errorOutput;
}

// A rest step whose host name the name servers never answer for fails at
// the connect bound, whatever the resolver's own time-outs, and the call
// goes on.
TEST(ProgramWait, RestStepNameLookupEndsAtTheConnectBound) {
  TempDirectory dir(TempDirectory::Enter);
  const std::string name = writeTemplate(
      dir, "call.xml",
      templateXml(dataSources("http://api.example") + "<steps id=\"main\">" + kRestStep +
                  "<step type=\"verbose\">after</step></steps>"));
  // The program runs with a resolver whose name servers never answer. Its start time is written to
  // standard error, where secondsSinceStart reads it.
  AgiPeer peer(withSilentResolver(writingStartTime({playerProgram(), name})));
  peer.environment("agi_callerid", "5511999990000").environment("agi_version", "18.1.0").timeoutSeconds(30);
  AgiCall call = peer.run();
  const double seconds = secondsSinceStart(call.errorOutput);
  EXPECT_EQ(call.exitStatus, 0) << call.errorOutput;
  const std::vector<std::string> texts = call.verboseTexts();
  EXPECT_TRUE(contains(texts, "Failure on execute step: [main:1](rest)"));
  EXPECT_TRUE(contains(texts, "after"));
  EXPECT_NE(call.errorOutput.find("curl_easy_perform() failed: Couldn't resolve host name\n"), std::string::npos)
      << call.errorOutput;
  // A window of 4 to 8 seconds around the 5-second connect bound leaves margin for timing
  // granularity below and for start-up and exit above.
  EXPECT_GE(seconds, 5 - 1);
  EXPECT_LE(seconds, 5 + 3);
}

}  // namespace

namespace {

// Runs orvane-player on the AGI peer with a template "t.xml" of one block
// "main" holding `steps`, written into a scratch folder the program runs in.
AgiCall playSteps(const std::string& steps, std::vector<std::string> arguments,
                  std::vector<AgiExchange> script = {}) {
  // The program runs in this directory through workingDirectory, so the test's own working
  // directory is never changed.
  TempDirectory dir;
  dir.write("t.xml", mainBlock(steps));
  arguments.insert(arguments.begin(), playerProgram());
  AgiPeer peer(arguments);
  peer.environment("agi_callerid", "5511999990000").environment("agi_version", "18.1.0");
  peer.workingDirectory(dir.path()).script(std::move(script)).timeoutSeconds(30);
  return peer.run();
}

// Options come first: after the template name an argument starting with
// '-' (a negative number from the dialplan) is an argument; the first "--"
// among the arguments is dropped.
TEST(Program, ArgumentsAfterTheTemplateNameMayStartWithADash) {
  struct Case {
    std::vector<std::string> arguments;
    std::string second;
  };
  // arg.2 is the first argument after the template name. With {"t.xml","--","-1"} the "--" is
  // dropped, giving -1. With {"--","t.xml","-1"} the "--" ends the options before the name. With
  // {"t.xml","-v","-x"}, -v is an argument, not the version option. With {"t.xml","--","--"} only
  // the first "--" is dropped.
  const Case cases[] = {
      {{"t.xml", "-1"}, "[-1]"},
      {{"t.xml", "--", "-1"}, "[-1]"},
      {{"--", "t.xml", "-1"}, "[-1]"},
      {{"t.xml", "-v", "-x"}, "[-v]"},
      {{"t.xml", "--", "--"}, "[--]"},
  };
  for (const Case& c : cases) {
    const std::string line = ::testing::PrintToString(c.arguments);
    AgiCall call = playSteps("<step type=\"verbose\">[_${arg.2}]</step>", c.arguments);
    EXPECT_EQ(call.exitStatus, 0) << line;
    // Empty standard error shows no option diagnostic was written for a dash after the name.
    EXPECT_EQ(call.errorOutput, "") << line;
    EXPECT_TRUE(contains(call.verboseTexts(), c.second)) << line;
    EXPECT_EQ(call.verboseTexts().back(), "Player finished") << line;
  }
}

// A channel variable reads whole, as Asterisk sends it: parentheses and
// runs of blanks included.
TEST(Program, ChannelVariablesReadWhole) {
  // Each scripted GET VARIABLE reply carries nested parentheses or double blanks inside the
  // value's outer parentheses, and all of it must survive.
  AgiCall call = playSteps("<step type=\"verbose\">[_${A}]</step><step type=\"verbose\">[_${B}]</step>"
                           "<step type=\"verbose\">[_${C}]</step>",
                           {"t.xml"},
                           {{"GET VARIABLE A", "200 result=1 (John (Office))"},
                            {"GET VARIABLE B", "200 result=1 (f(x))"},
                            {"GET VARIABLE C", "200 result=1 (a  b)"}});
  EXPECT_EQ(call.exitStatus, 0);
  // Zero unused exchanges means each scripted reply was asked for.
  EXPECT_EQ(call.unusedExchanges, 0u);
  const std::vector<std::string> texts = call.verboseTexts();
  EXPECT_TRUE(contains(texts, "[John (Office)]"));
  EXPECT_TRUE(contains(texts, "[f(x)]"));
  EXPECT_TRUE(contains(texts, "[a  b]"));
}

}  // namespace
