// Step types as orvane-player runs them on the scripted AGI peer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AnotherUser.h"
#include "PlayerTestSupport.h"

namespace {

// Runs orvane-player step types against a scripted AGI peer and checks what each one sends and
// logs. Each test builds a template with mainBlock or templateXml and plays it with playTemplate,
// passing the peer's scripted AgiExchange replies and the call's arguments. It then inspects the
// resulting AgiCall: commands sent, verbose texts, standard error and exit status. The REFUSED and
// Ending tables drive loops over many cases. REFUSED entries are joined in table order into one
// block, so an entry's table index is also its step index in the failure lines.
struct RefusedStep {
  const char* step;     // the step element
  const char* type;     // its type text as the failure line shows it
  const char* message;  // the failure's message
};

// Steps that lack what their type needs, or name a data source that cannot
// serve them: each writes its message and the run goes on with the next.
const RefusedStep REFUSED[] = {
    {"<step type=\"dial\"/>", "dial", "Channel is empty in type dial"},
    {"<step type=\"logger\" output=\"x.log\"/>", "logger", "Content is empty in type log"},
    {"<step type=\"logger\">text</step>", "logger", "Output is empty in type log"},
    {"<step type=\"playback\"/>", "playback", "Audio is empty in type playback"},
    {"<step type=\"background\"/>", "background", "Audio is empty in type background"},
    {"<step type=\"jump\" extension=\"100\"/>", "jump", "Content or extension is empty in type jump"},
    {"<step type=\"jump\" context=\"ivr\"/>", "jump", "Content or extension is empty in type jump"},
    {"<step type=\"jump\" context=\"ivr\" extension=\"\"/>", "jump", "Content or extension is empty in type jump"},
    {"<step type=\"jump\" context=\"\" extension=\"100\"/>", "jump", "Content or extension is empty in type jump"},
    {"<step type=\"input\"/>", "input", "Variable is empty in type input"},
    {"<step type=\"query\" variable=\"v\">select 1</step>", "query", "DataSource is empty in type query"},
    {"<step type=\"query\" data-source=\"db\" variable=\"v\"/>", "query", "Content is empty in type query"},
    {"<step type=\"query\" data-source=\"db\">select 1</step>", "query", "Variable is empty in type query"},
    {"<step type=\"query\" data-source=\"nope\" variable=\"v\">select 1</step>", "query", "DataSource nope not found"},
    {"<step type=\"speak\" format=\"digit\"/>", "speak", "Variable and content is empty in type speak"},
    {"<step type=\"speak\">1234</step>", "speak", "Speak format is not supported"},
    {"<step type=\"options\"/>", "options", "Options is empty in type options"},
    {"<step type=\"options\"><options><option>x</option></options></step>", "options",
     "Variable is empty in type options"},
    {"<step type=\"increment\"/>", "increment", "Variable is empty in type increment"},
    {"<step type=\"decrement\"/>", "decrement", "Variable is empty in type decrement"},
    {"<step type=\"redirect\"/>", "redirect", "Content is empty in type redirect"},
    {"<step type=\"transfer\"/>", "transfer", "Content is empty in type transfer"},
    {"<step type=\"set\"/>", "set", "Variable or content is empty in type set"},
    {"<step type=\"verbose\"/>", "verbose", "Variable and content is empty in type verbose"},
    {"<step type=\"export\" to=\"X\"/>", "export", "Content is empty in type export"},
    {"<step type=\"export\">42</step>", "export", "To is empty in type export"},
    {"<step type=\"rest\" variable=\"r\"/>", "rest", "DataSource is empty in type rest"},
    {"<step type=\"rest\" data-source=\"api\"/>", "rest", "Variable is empty in type rest"},
    {"<step type=\"rest\" data-source=\"nope\" variable=\"r\"/>", "rest", "DataSource nope not found"},
    {"<step type=\"rest\" data-source=\"nohost\" variable=\"r\">{}</step>", "rest",
     "DataSource nohost hostname (base url) is null"},
    {"<step type=\"rest\" data-source=\"db\" variable=\"r\">{}</step>", "rest", "DataSource db is not a restful type"},
    {"<step type=\"rest\" data-source=\"api\" variable=\"r\"/>", "rest", "Failure on solve rest  "},
    {"<step type=\"count\" collection=\"_${r.items}\" variable=\"n\"/>", "count", "DataSource is empty in type count"},
    {"<step type=\"count\" data-source=\"api\" variable=\"n\"/>", "count", "Collection is empty in type count"},
    {"<step type=\"count\" data-source=\"api\" collection=\"_${r.items}\"/>", "count",
     "Variable is empty in type count"},
    {"<step type=\"count\" data-source=\"nope\" collection=\"_${r.items}\" variable=\"n\"/>", "count",
     "DataSource nope not found"},
    {"<step type=\"count\" data-source=\"db\" collection=\"_${r.items}\" variable=\"n\"/>", "count",
     "DataSource db is not a restful count"},
    {"<step type=\"count\" data-source=\"api\" collection=\"_${r.items}\" variable=\"n\"/>", "count",
     "Failure on count rest _${r.items} "},
    {"<step type=\"extract\" collection=\"_${r.a}\" variable=\"n\"/>", "extract",
     "DataSource is empty in type extract"},
    {"<step type=\"extract\" data-source=\"api\" variable=\"n\"/>", "extract", "Collection is empty in type extract"},
    {"<step type=\"extract\" data-source=\"api\" collection=\"_${r.a}\"/>", "extract",
     "Variable is empty in type extract"},
    {"<step type=\"extract\" data-source=\"db\" collection=\"_${r.a}\" variable=\"n\"/>", "extract",
     "DataSource db is not a restful extract"},
    {"<step type=\"extract\" data-source=\"api\" collection=\"_${r.a}\" variable=\"n\"/>", "extract",
     "Failure on extract rest _${r.a} "},
};

// All refused steps go into one block, so a passing test shows that each failure stays local to
// its own step.
TEST(StepTypes, RefusedStepsWriteTheirMessageAndTheRunGoesOn) {
  std::string steps;
  // Each entry goes on its own line in table order, so entry i runs as step main:i.
  for (const RefusedStep& refused : REFUSED) steps += std::string(refused.step) + "\n";
  // A trailing verbose step proves that the run reached the end of the block after every refusal.
  steps += "<step type=\"verbose\">still running</step>";
  TempDirectory dir(TempDirectory::Enter);
  // The db alias is a database source, so rest, count and extract refuse it. The api alias points
  // at port 1 on the local host, and the entries that pass validation expect a failure message
  // from it. The nohost alias has no hostname, for the "hostname (base url) is null" entry.
  AgiCall call = playTemplate(dir, templateXml(R"(
<data-sources>
  <data-source alias="db" type="database" driver="pgsql" hostname="127.0.0.1" port="1"/>
  <data-source alias="api" type="rest" hostname="http://127.0.0.1:1"/>
  <data-source alias="nohost" type="rest"/>
</data-sources>
<steps id="main">)" + steps + "</steps>"));
  ASSERT_EQ(call.exitStatus, 0) << call.errorOutput;
  const std::vector<std::string> texts = call.verboseTexts();
  int from = 0;
  for (size_t i = 0; i < sizeof(REFUSED) / sizeof(REFUSED[0]); ++i) {
    const RefusedStep& refused = REFUSED[i];
    // The start line counts from zero but the failure line from one. For example, entry 0 starts
    // as "main:0(dial)" and fails as "[main:1](dial)".
    const std::string start = "Starting player steps: main:" + std::to_string(i) + "(" + refused.type + ") attempt: 0";
    const std::string failure = "Failure on execute step: [main:" + std::to_string(i + 1) + "](" + refused.type + ")";
    // Searching onward from the previous failure keeps the entries in order. This stops an entry
    // from matching an earlier step that shows the same text, as the four jump entries do.
    const int at = indexOf(texts, start, from);
    ASSERT_GE(at, 0) << refused.step;
    const int failed = indexOf(texts, failure, at);
    ASSERT_GE(failed, 0) << refused.step;
    // The step's own message is the verbose text written just before its failure line.
    EXPECT_EQ(texts[failed - 1], refused.message) << refused.step;
    from = failed;
  }
  EXPECT_TRUE(contains(texts, "still running"));
  // The streamed first command is only evaluated when the expectation fails, that is, when the
  // list is not empty.
  EXPECT_TRUE(call.commands().empty()) << call.commands()[0];
}

// The verbose attribute is resolved with the caller id and written first. The step's own failure
// message follows on the very next line.
TEST(StepTypes, VerboseAttributeIsWrittenBeforeTheWorkEvenWhenItFails) {
  TempDirectory dir(TempDirectory::Enter);
  AgiCall call = playTemplate(dir, mainBlock("<step type=\"playback\" verbose=\"Asking _${agi_callerid}\"/>"));
  const std::vector<std::string> texts = call.verboseTexts();
  const int at = indexOf(texts, "Asking 5511999990000");
  ASSERT_GE(at, 0);
  EXPECT_EQ(texts[at + 1], "Audio is empty in type playback");
}

// The single argument "7" is passed to the run. The expected commands show that the set step
// stores "hello-_${arg.2}" unresolved, and background sends its audio text as written.
TEST(StepTypes, PromptsSpeakingAndDialing) {
  TempDirectory dir(TempDirectory::Enter);
  AgiCall call = playTemplate(dir, mainBlock(R"(
<step type="set" variable="greeting">hello-_${arg.2}</step>
<step type="playback" audio="_${greeting}"/>
<step type="background" audio="_${greeting}"/>
<step type="speak" format="digit">1234</step>
<step type="speak" format="number" variable="n"/>
<step type="speak" format="time">1700000000</step>
<step type="dial" channel="SIP/_${arg.2}"/>)"),
                              {AgiExchange("GET VARIABLE n", "200 result=1 (42)")}, {"7"});
  // The speak step with format "number" first reads n from the peer; the reply "(42)" becomes "SAY
  // NUMBER 42 #". Every SAY command ends with "#", and the dial step adds no command to this list.
  EXPECT_EQ(call.commands(), (std::vector<std::string>{
                                 "EXEC Playback \"hello-_${arg.2}\"",  // the set step stores the text as written
                                 "EXEC Background \"_${greeting}\"", "SAY DIGITS 1234 #", "GET VARIABLE n",
                                 "SAY NUMBER 42 #", "SAY TIME 1700000000 #"}));
  // Zero unused exchanges shows that the scripted GET VARIABLE reply was actually asked for.
  EXPECT_EQ(call.unusedExchanges, 0u);
  // No step in this block may report a failure.
  for (const std::string& text : call.verboseTexts()) EXPECT_EQ(text.find("Failure on execute step"), std::string::npos) << text;
}

// Traced values are as follows. "abc" increments to 1, and 41 to 42. The variable unset has an
// empty peer reply and becomes 1. 2147483647 stays 2147483647 on increment, and -2147483648 stays
// -2147483648 on decrement. 99999999999999999999 decrements to 2147483646.
TEST(StepTypes, IncrementAndDecrement) {
  TempDirectory dir(TempDirectory::Enter);
  AgiCall call = playTemplate(dir, mainBlock(R"(
<step type="set" variable="a">abc</step>
<step type="increment" variable="a"/>
<step type="set" variable="b">41</step>
<step type="increment" variable="b"/>
<step type="increment" variable="unset"/>
<step type="set" variable="top">2147483647</step>
<step type="increment" variable="top"/>
<step type="set" variable="bottom">-2147483648</step>
<step type="decrement" variable="bottom"/>
<step type="set" variable="huge">99999999999999999999</step>
<step type="decrement" variable="huge"/>
<step type="increment" variable="missing"/>
<step type="verbose">_${a} _${b} _${unset} _${top} _${bottom} _${huge}</step>)"),
                              {AgiExchange("GET VARIABLE unset", "200 result=0"),
                               AgiExchange("GET VARIABLE missing", "511 Command Not Permitted on a dead channel")});
  const std::vector<std::string> texts = call.verboseTexts();
  EXPECT_TRUE(contains(texts, "1 42 1 2147483647 -2147483648 2147483646"));
  // The 511 reply for missing gives this message, then a failure for step index 11, which is shown
  // as main:12.
  const int at = indexOf(texts, "Variable missing is not defined");
  ASSERT_GE(at, 0);
  EXPECT_EQ(texts[at + 1], "Failure on execute step: [main:12](increment)");
}

// Logger trims the content and appends "\r\n". For example, "  hello _${arg.2}\n" with argument
// "5511" is written as "hello 5511\r\n", and "\tsecond\r\n" as "second\r\n".
TEST(StepTypes, LoggerAppendsTrimmedLinesAndReportsWhatItCannotOpen) {
  TempDirectory dir(TempDirectory::Enter);
  const std::string log = dir.path() + "/calls.log";
  AgiCall call = playTemplate(dir, mainBlock("<step type=\"logger\" output=\"" + log + "\">  hello _${arg.2}\n</step>\n"
                                             "<step type=\"logger\" output=\"" + log + "\">\tsecond\r\n</step>\n"
                                             "<step type=\"logger\" output=\"/no/such/dir/x.log\">x</step>"),
                              {}, {"5511"});
  EXPECT_EQ(dir.read("calls.log"), "hello 5511\r\nsecond\r\n");
  const std::vector<std::string> texts = call.verboseTexts();
  // The open failure names the path and the system's error text. It is followed by "Failure on
  // export variable" and then the step failure for main:3.
  const int at = indexOf(texts, "logger: failure on open to write /no/such/dir/x.log, No such file or directory");
  ASSERT_GE(at, 0);
  EXPECT_EQ(texts[at + 1], "Failure on export variable");
  EXPECT_EQ(texts[at + 2], "Failure on execute step: [main:3](logger)");
}

// A logger file the player cannot open for appending (a folder in its
// place, a file another user left) is named with the reason in one line on
// standard error; the next step still runs.
TEST(StepTypes, LoggerNamesAFileItCannotOpenOnStandardError) {
  // Each case gives a file name, the error text expected for it, and whether another user leaves
  // the file in place.
  struct Case {
    const char* file;
    const char* reason;
    bool otherUser;
  } cases[] = {
      {"folder.log", "Is a directory", false},
      {"root.log", "Permission denied", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TempDirectory dir(TempDirectory::Enter);
    const std::string log = dir.file(c.file);
    if (c.otherUser) {
      AnotherUser::leaveFile(dir.path(), log);
    } else {
      // A directory created under the log's name makes the append fail with "Is a directory".
      std::filesystem::create_directory(log);
    }
    const std::string name =
        writeTemplate(dir, "call.xml", mainBlock("<step type=\"logger\" output=\"" + log + "\">x</step>"
                                                 "<step type=\"verbose\">after</step>"));
    // The player is started directly here instead of through playTemplate, so that
    // AnotherUser::run can wrap its command line in the other-user case.
    std::vector<std::string> argv = {playerProgram(), name};
    AgiPeer peer(c.otherUser ? AnotherUser::run(argv) : argv);
    // The peer supplies agi_request and gives up after 30 seconds.
    peer.environment("agi_request", "orvane-player").timeoutSeconds(30);
    const AgiCall call = peer.run();
    EXPECT_EQ(call.exitStatus, 0);
    const std::string line = "logger: failure on open to write " + log + ", " + c.reason + "\n";
    // The open failure must be the first thing on standard error.
    EXPECT_EQ(call.errorOutput.find(line), 0u) << call.errorOutput;
    // Finding nothing from offset 1 onward shows that the line is written exactly once.
    EXPECT_EQ(call.errorOutput.find(line, 1), std::string::npos) << call.errorOutput;
    EXPECT_TRUE(contains(call.verboseTexts(), "after"));
  }
}

// The content " _${agi_callerid}\n" is trimmed and resolved to 5511999990000. The player announces
// it with a NoOp and then sets it with EXEC Set.
TEST(StepTypes, ExportSetsTheChannelVariable) {
  TempDirectory dir(TempDirectory::Enter);
  AgiCall call = playTemplate(dir, mainBlock("<step type=\"export\" to=\"CALLER\"> _${agi_callerid}\n</step>"),
                              {AgiExchange("EXEC NoOp \"Exporting (CALLER)=5511999990000\"", "200 result=1"),
                               AgiExchange("EXEC Set \"CALLER=5511999990000\"", "200 result=0")});
  // On failure, the message shows the first unexpected command or nothing.
  EXPECT_TRUE(call.complete()) << (call.unexpected.empty() ? "" : call.unexpected[0]);
}

// Traced commands: timeout 5 seconds becomes 5000 ms, with length 11. With no attributes, the
// defaults are an empty audio "", timeout -1000 and length 4. A timeout of 99999999999 comes out
// as 2147483647.
TEST(StepTypes, InputStoresTheDigitsOrFails) {
  TempDirectory dir(TempDirectory::Enter);
  AgiCall call = playTemplate(dir, mainBlock(R"(
<step type="input" variable="doc" audio="type-doc" length="11" timeout="5"/>
<step type="input" variable="again"/>
<step type="input" variable="long" timeout="99999999999"/>
<step type="verbose">doc=_${doc}</step>)"),
                              {AgiExchange("GET DATA type-doc 5000 11", "200 result=12345678901"),
                               AgiExchange("GET DATA \"\" -1000 4", "511 Command Not Permitted"),
                               AgiExchange("GET DATA \"\" 2147483647 4", "200 result=1")});
  EXPECT_TRUE(call.complete());
  const std::vector<std::string> texts = call.verboseTexts();
  EXPECT_TRUE(contains(texts, "doc=12345678901"));
  // The 511 reply to the second input fails that step, main:2, and the run still reaches the
  // verbose step.
  const int at = indexOf(texts, "Failure on read input to variable");
  ASSERT_GE(at, 0);
  EXPECT_EQ(texts[at + 1], "Failure on execute step: [main:2](input)");
}

// A reply without a result text reads as no digits, never as the result of
// the command before it (the VERBOSE lines the peer answers "result=1").
TEST(StepTypes, InputAnsweredWithoutAResultReadsNoDigits) {
  TempDirectory dir(TempDirectory::Enter);
  const std::string xml = templateXml(R"(<context default="orvane-support"/>
<steps id="main">
  <step type="input" variable="choice" audio="main-menu" length="1"/>
  <step type="verbose">choice=[_${choice}]</step>
  <step type="options"><options variable="choice">
    <option eq="1" action="jump" extension="paid-service"/>
  </options></step>
</steps>)");
  // Each reply has no result text. The same directory is reused, and each iteration plays a fresh
  // call with only the GET DATA exchange scripted.
  for (const char* reply : {"200", "", "100 Trying"}) {
    AgiCall call = playTemplate(dir, xml, {AgiExchange("GET DATA main-menu -1000 1", reply)});
    EXPECT_EQ(call.exitStatus, 0) << reply;
    // An empty choice matches no option, so no Goto or other command follows GET DATA.
    EXPECT_EQ(call.commands(), std::vector<std::string>{"GET DATA main-menu -1000 1"}) << reply;
    const std::vector<std::string> texts = call.verboseTexts();
    EXPECT_TRUE(contains(texts, "Real Asterisk Data Received:[]")) << reply;
    EXPECT_TRUE(contains(texts, "choice=[]")) << reply;
  }
}

// A failing ANSWER only writes "Failure on answer". No step failure line follows, and the next
// step starts straight after it.
TEST(StepTypes, AnswerThatFailsIsOnlyLogged) {
  TempDirectory dir(TempDirectory::Enter);
  AgiCall call = playTemplate(dir, mainBlock("<step type=\"answer\"/><step type=\"verbose\">next</step>"),
                              {AgiExchange("ANSWER", "510 Invalid or unknown command")});
  const std::vector<std::string> texts = call.verboseTexts();
  const int at = indexOf(texts, "Failure on answer");
  ASSERT_GE(at, 0);
  EXPECT_EQ(texts[at + 1], "Starting player steps: main:1(verbose) attempt: 0");
}

// An Ending pairs a step with the exact commands the peer must receive when that step ends the
// run.
struct Ending {
  const char* step;
  std::vector<std::string> commands;
};

TEST(StepTypes, StepsThatEndTheRun) {
  // The argument is 300. A jump without a context uses the default context "ivr-default", and a
  // jump without a priority sends priority 1. Terminate sends nothing at all.
  const Ending endings[] = {
      {"<step type=\"hangup\"/>", {"HANGUP"}},
      {"<step type=\"terminate\"/>", {}},
      {"<step type=\"transfer\">SIP/_${arg.2}</step>", {"EXEC Transfer SIP/300"}},
      {"<step type=\"jump\" extension=\"_${arg.2}\" priority=\"2\"/>", {"EXEC Goto ivr-default,300,2"}},
      {"<step type=\"jump\" context=\"sales\" extension=\"9\"/>", {"EXEC Goto sales,9,1"}},
  };
  TempDirectory dir(TempDirectory::Enter);
  for (const Ending& ending : endings) {
    // Each ending is followed by a playback of "never", which must not appear in the commands.
    AgiCall call = playTemplate(dir,
                                templateXml("<context default=\"ivr-default\"/><steps id=\"main\" lessThan=\"3\">" +
                                            std::string(ending.step) +
                                            "<step type=\"playback\" audio=\"never\"/></steps>"),
                                {}, {"300"});
    EXPECT_EQ(call.commands(), ending.commands) << ending.step;
    // Every ending must still leave the player with exit status 0.
    EXPECT_EQ(call.exitStatus, 0);
  }
}

// The variable attribute is written as resolved text, "caller 5511999990000", not looked up as a
// variable name.
TEST(StepTypes, VerboseStepResolvesItsVariableAttributeAsText) {
  TempDirectory dir(TempDirectory::Enter);
  AgiCall call = playTemplate(dir, mainBlock("<step type=\"verbose\" variable=\"caller _${agi_callerid}\">unused</step>"));
  EXPECT_TRUE(contains(call.verboseTexts(), "caller 5511999990000"));
}

}  // namespace
