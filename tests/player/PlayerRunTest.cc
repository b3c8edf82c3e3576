// Whole runs of orvane-player on the scripted AGI peer: the run loop, block
// transfers and variable lookups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlayerTestSupport.h"

namespace {

// Keeps one line per start of a block pass; each line names the block, its first step and the pass
// variable's value.
std::vector<std::string> startingLines(const AgiCall& call) {
  std::vector<std::string> result;
  for (const std::string& text : call.verboseTexts()) {
    if (text.compare(0, 22, "Starting player steps:") == 0) result.push_back(text);
  }
  return result;
}

// The block starts i at 0, adds 1 after each pass, and runs while i < 3, which gives passes 0, 1
// and 2. The failure block then runs once with i at 3. __attempt__ counts a block's passes from 1.
TEST(PlayerRun, PassesRunUntilTheLimitAndTheFailureBlockFollows) {
  TempDirectory dir(TempDirectory::Enter);
  AgiCall call = playTemplate(dir, templateXml(R"(
<steps id="main" value="0" lessThan="3" variable="i" failure="after">
  <step type="verbose">pass _${__attempt__} i=_${i}</step>
</steps>
<steps id="after"><step type="verbose">after i=_${i} attempt=_${__attempt__}</step></steps>)"));
  ASSERT_EQ(call.exitStatus, 0) << call.errorOutput;
  const std::vector<std::string> texts = call.verboseTexts();
  const std::vector<std::string> expected{"Starting player steps: main:0(verbose) attempt: 0", "pass 1 i=0",
                                          "Starting player steps: main:0(verbose) attempt: 1", "pass 2 i=1",
                                          "Starting player steps: main:0(verbose) attempt: 2", "pass 3 i=2",
                                          "Starting player steps: after:0(verbose) attempt: 0",
                                          "after i=3 attempt=1"};
  // The expected lines must follow each other directly from the first start line, with nothing
  // between them.
  int at = indexOf(texts, expected[0]);
  ASSERT_GE(at, 0);
  for (size_t i = 1; i < expected.size(); ++i) EXPECT_EQ(texts[at + i], expected[i]);
  EXPECT_TRUE(call.unexpected.empty());
}

// value="5" with no lessThan: a single pass still runs and reports its attempt as 5.
TEST(PlayerRun, FirstPassRunsWhateverTheLimit) {
  TempDirectory dir(TempDirectory::Enter);
  AgiCall call = playTemplate(dir, mainBlock("<step type=\"verbose\">once</step>", " value=\"5\""));
  EXPECT_EQ(startingLines(call), std::vector<std::string>{"Starting player steps: main:0(verbose) attempt: 5"});
}

// The two increments move i by 2 each pass, and the block adds nothing on top. The passes
// therefore start at 0, 2, 4 and 6, and the next value, 8, is past the limit of 7.
TEST(PlayerRun, StepThatChangesTheIndexVariableSetsTheNextPass) {
  TempDirectory dir(TempDirectory::Enter);
  AgiCall call = playTemplate(dir, mainBlock(R"(
<step type="increment" variable="i"/>
<step type="increment" variable="i"/>)",
                                             " lessThan=\"7\" variable=\"i\""));
  std::vector<std::string> attempts;
  for (const std::string& line : startingLines(call)) {
    if (line.find("main:0") != std::string::npos) attempts.push_back(line.substr(line.rfind(' ') + 1));
  }
  EXPECT_EQ(attempts, (std::vector<std::string>{"0", "2", "4", "6"}));
}

// The first pass runs before the limit is read, and the set step stores 3 during it. The reference
// is then resolved from that stored value after every pass, so exactly 3 passes run.
TEST(PlayerRun, LimitIsResolvedAfterEveryPass) {
  TempDirectory dir(TempDirectory::Enter);
  AgiCall call = playTemplate(dir, mainBlock("<step type=\"set\" variable=\"limit\">3</step>",
                                             " lessThan=\"_${limit}\""));
  EXPECT_EQ(startingLines(call).size(), 3u);
  EXPECT_EQ(call.commands().size(), 0u);  // limit was stored before it was read: no GET VARIABLE
}

// A failed redirect ends the whole run at once, so the rest of the block never runs.
TEST(PlayerRun, RedirectToMissingBlockEndsTheRun) {
  TempDirectory dir(TempDirectory::Enter);
  AgiCall call = playTemplate(dir, mainBlock(R"(
<step type="redirect">nowhere</step>
<step type="playback" audio="never"/>)"));
  EXPECT_EQ(call.exitStatus, 0);
  const std::vector<std::string> texts = call.verboseTexts();
  const int failure = indexOf(texts, "Failure on execute step: [main:1](redirect)");
  ASSERT_GE(failure, 0);
  EXPECT_EQ(texts[failure + 1], "Failure on redirect to nowhere");
  EXPECT_EQ(texts[failure + 2], "Player finished");
  EXPECT_FALSE(call.wrote("EXEC Playback \"never\""));
}

// In "again", n goes 1 and 2 with each self-redirect logged as a loop; at n=3 the option redirects
// to "done". i stays at 4, which shows that these restarts did not advance the block's variable
// from its starting value.
TEST(PlayerRun, RedirectToItsOwnBlockStartsItAgain) {
  TempDirectory dir(TempDirectory::Enter);
  AgiCall call = playTemplate(dir, templateXml(R"(
<steps id="main">
  <step type="set" variable="n">0</step>
  <step type="redirect">again</step>
</steps>
<steps id="again" value="4" variable="i">
  <step type="increment" variable="n"/>
  <step type="options"><options variable="n"><option eq="3" action="redirect">done</option></options></step>
  <step type="redirect">again</step>
  <step type="verbose">never</step>
</steps>
<steps id="done"><step type="verbose">n=_${n} i=_${i}</step></steps>)"));
  const std::vector<std::string> texts = call.verboseTexts();
  int loops = 0;
  for (const std::string& text : texts) loops += text == "Failure on execute redirect: loop detected";
  EXPECT_EQ(loops, 2);
  EXPECT_TRUE(contains(texts, "Failure on execute step: [again:3](redirect)"));
  EXPECT_TRUE(contains(texts, "n=3 i=4"));  // variables outlive the blocks
  EXPECT_FALSE(contains(texts, "never"));
}

TEST(PlayerRun, FailureBlockMissingOrItself) {
  TempDirectory dir(TempDirectory::Enter);
  // The failure hand-over is reported without a step index, as [main](failure).
  AgiCall missing = playTemplate(dir, mainBlock("<step type=\"verbose\">x</step>", " failure=\"gone\""));
  std::vector<std::string> texts = missing.verboseTexts();
  const int at = indexOf(texts, "Failure on execute step: [main](failure)");
  ASSERT_GE(at, 0);
  EXPECT_EQ(texts[at + 1], "Failure on redirect to gone");

  // The channel answers n once with 0. Each time main hands over to itself, a loop is logged,
  // after n=1 and after n=2, and the block still runs again. At n=3 the transfer is sent.
  AgiCall itself = playTemplate(dir, templateXml(R"(
<steps id="main" failure="main">
  <step type="increment" variable="n"/>
  <step type="options"><options variable="n"><option eq="3" action="transfer">SIP/9</option></options></step>
</steps>)"),
                                {AgiExchange("GET VARIABLE n", "200 result=1 (0)")});
  texts = itself.verboseTexts();
  int loops = 0;
  for (const std::string& text : texts) loops += text == "Failure on execute redirect: loop detected";
  EXPECT_EQ(loops, 2);
  EXPECT_TRUE(itself.wrote("EXEC Transfer SIP/9"));
}

// The jump ends the run: neither the remaining passes allowed by lessThan nor the failure block
// run.
TEST(PlayerRun, JumpEndsTheRun) {
  TempDirectory dir(TempDirectory::Enter);
  AgiCall call = playTemplate(dir, templateXml(R"(
<steps id="main" lessThan="5" failure="other">
  <step type="jump" context="ivr" extension="100"/>
  <step type="playback" audio="never"/>
</steps>
<steps id="other"><step type="playback" audio="never"/></steps>)"));
  EXPECT_EQ(call.commands(), std::vector<std::string>{"EXEC Goto ivr,100,1"});
  EXPECT_EQ(startingLines(call).size(), 1u);
}

// arg.1 is the template's file name and arg.2 the first argument given. The name "ARG" is matched
// whatever its case. arg.0 and arg.3 are empty, and no channel command is sent for them.
TEST(PlayerRun, ArgumentsAndAgiEnvironment) {
  TempDirectory dir(TempDirectory::Enter);
  AgiCall call = playTemplate(dir, mainBlock("<step type=\"verbose\">[_${arg.1}|_${ARG.2}|_${arg.0}|_${arg.3}|"
                                             "_${agi_callerid}|_${agi_channel}]</step>"),
                              {}, {"5511"});
  EXPECT_TRUE(contains(call.verboseTexts(), "[call.xml|5511|||5511999990000|SIP/100-0001]"));
  EXPECT_TRUE(call.commands().empty());
}

// Only the first reference to color asks the channel; the answer is kept for later references.
// custom_env comes from the process environment without any command.
TEST(PlayerRun, ChannelVariableIsAskedOnceThenKept) {
  TempDirectory dir(TempDirectory::Enter);
  AgiCall call = playTemplate(dir, mainBlock(R"(
<step type="verbose">color=_${color}</step>
<step type="verbose">again=_${color}</step>
<step type="verbose">env=_${custom_env}</step>)"),
                              {AgiExchange("GET VARIABLE color", "200 result=1 (blue)")}, {},
                              {{"custom_env", "from-env"}});
  EXPECT_EQ(call.commands(), std::vector<std::string>{"GET VARIABLE color"});
  EXPECT_TRUE(contains(call.verboseTexts(), "color=blue"));
  EXPECT_TRUE(contains(call.verboseTexts(), "again=blue"));
  EXPECT_TRUE(contains(call.verboseTexts(), "env=from-env"));
}

// a keeps the text _${b} as written, and using a later does not expand it again, even after b is
// set. All 260 references in one text are replaced.
TEST(PlayerRun, ValueIsSubstitutedOnce) {
  TempDirectory dir(TempDirectory::Enter);
  std::string many;
  for (int i = 0; i < 260; ++i) many += "_${b}";
  AgiCall call = playTemplate(dir, mainBlock(R"(
<step type="set" variable="a">_${b}</step>
<step type="set" variable="b">B</step>
<step type="verbose">[_${a}|_${b}]</step>
<step type="verbose">[_${a}]</step>
<step type="verbose">)" + many + "</step>"));
  EXPECT_TRUE(contains(call.verboseTexts(), "[_${b}|B]"));
  EXPECT_TRUE(contains(call.verboseTexts(), "[_${b}]"));
  EXPECT_TRUE(contains(call.verboseTexts(), std::string(260, 'B')));
}

// Each of these values is a chain of references to the next. They must appear exactly as sent,
// with no reference inside a value expanded.
TEST(PlayerRun, CallerValuesHoldingReferencesAreNotExpanded) {
  // What the calling side sends as the caller's name and numbers.
  std::string name;
  std::string dnid;
  for (int i = 0; i < 50; ++i) {
    name += "_${agi_dnid}";
    dnid += "_${agi_rdnis}";
  }
  TempDirectory dir(TempDirectory::Enter);
  AgiCall call = playTemplate(dir, mainBlock(
      "<step type=\"verbose\">_${agi_calleridname}|_${agi_dnid}|_${agi_rdnis}</step>"), {}, {},
      {{"agi_calleridname", name}, {"agi_dnid", dnid}, {"agi_rdnis", "R"}});
  EXPECT_EQ(call.exitStatus, 0) << call.errorOutput;
  EXPECT_TRUE(contains(call.verboseTexts(), name + "|" + dnid + "|R"));
}

// One run that would never end without the player's cap: its template blocks and the channel
// answers to script.
struct Unbounded {
  const char* what;
  const char* blocks;
  std::vector<AgiExchange> script;
};

// Each case is stopped by the cap of 100000 passes and hand-overs; the player then finishes with
// exit status 0, and the "after" block never runs.
TEST(PlayerRun, PassesAndHandOversOfARunAreBounded) {
  const Unbounded cases[] = {
      {"blocks that hand over to each other without a step",
       R"(<steps id="main" failure="b"/><steps id="b" failure="main"/>)", {}},
      {"a pass limit near the largest int",
       R"(<steps id="main" lessThan="2147483647" failure="after"/>)", {}},
      {"a pass limit read from the channel",
       R"(<steps id="main" lessThan="_${limit}" failure="after"/>)",
       {AgiExchange("GET VARIABLE limit", "200 result=1 (2147483647)")}},
  };
  for (const Unbounded& test : cases) {
    TempDirectory dir(TempDirectory::Enter);
    AgiCall call = playTemplate(
        dir, templateXml(std::string(test.blocks) + R"(<steps id="after"><step type="verbose">after</step></steps>)"),
        test.script);
    EXPECT_EQ(call.exitStatus, 0) << test.what << call.errorOutput;
    const std::vector<std::string> texts = call.verboseTexts();
    const int limit = indexOf(texts, "Failure on execute steps: limit of 100000 passes and hand-overs reached");
    ASSERT_GE(limit, 0) << test.what;
    EXPECT_EQ(texts.at(limit + 1), "Player finished") << test.what;
    EXPECT_FALSE(contains(texts, "after")) << test.what;
  }
}

// The verbose channel shows the quotes of the message escaped with backslashes.
TEST(PlayerRun, WithoutMainTheRunSaysSo) {
  TempDirectory dir(TempDirectory::Enter);
  AgiCall call = playTemplate(dir, templateXml("<steps id=\"start\"/>"));
  EXPECT_EQ(call.exitStatus, 0);
  EXPECT_TRUE(contains(call.verboseTexts(),
                       "Steps \\\"main\\\" not found, please set the id=\\\"main\\\" in your start step"));
}

// The language from the template's language element is set on the channel before the first step's
// command.
TEST(PlayerRun, LanguageIsSetBeforeTheFirstStep) {
  TempDirectory dir(TempDirectory::Enter);
  AgiCall call = playTemplate(dir, templateXml(R"(<language value="pt_BR"/>
<steps id="main"><step type="playback" audio="hello"/></steps>)"));
  EXPECT_EQ(call.commands(),
            (std::vector<std::string>{"EXEC Set CHANNEL(language)=pt_BR", "EXEC Playback \"hello\""}));
}

}  // namespace
