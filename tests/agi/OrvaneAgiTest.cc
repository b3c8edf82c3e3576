/*
 * Drives OrvaneAgi through ScriptedAgi, which is given the AGI environment text and the replies a
 * channel would send, and which records each line OrvaneAgi writes. evaluateText parses a reply's
 * text into a code and data, and the tests check how it does so. They also check the command line
 * each operation writes, how arguments are quoted, escaped and cut to 4095 characters, and how
 * agi_version chooses the Goto separator. Finally, they check how input, getVariable and getDtmf
 * turn replies into values. Texts returned as char* belong to the caller, who releases them with
 * std::free.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>

#include "ScriptedAgi.h"
#include "agi/OrvaneAgiException.h"

namespace {

// Lets unique_ptr release the char buffers handed out by OrvaneAgi with std::free instead of
// delete.
struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};
typedef std::unique_ptr<char, FreeDeleter> CText;

TEST(OrvaneAgiEvaluate, WorkedTable) {
  struct Case {
    const char* text;
    int code;
    const char* data;  // nullptr: the evaluation fails
  };
  // A number alone becomes the data with code 0. A number followed by "(timeout)" keeps only the
  // number, so "5 (timeout)" gives data "5". Other parenthesised text becomes the data with runs
  // of blanks collapsed: "1 (a  b)" gives code 1 and data "a b". A key=value after the number, or
  // a lone '-', makes the evaluation throw.
  const Case cases[] = {
      {"123", 0, "123"},
      {"-1", 0, "-1"},
      {"0", 0, "0"},
      {"5 (timeout)", 0, "5"},
      {" (timeout)", 0, ""},
      {"1 (hello world)", 1, "hello world"},
      {"1 (a  b)", 1, "a b"},
      {"Command Not Permitted on a dead channel", 0, "ommandNotPermittedonadeadchannel"},
      {"1 endpos=9", 0, nullptr},
      {"- x", 0, nullptr},
  };
  for (const Case& c : cases) {
    OrvaneAgiResponse response;
    // Rows with null data expect OrvaneAgiException instead of a filled response.
    if (c.data == nullptr) {
      EXPECT_THROW(OrvaneAgi::evaluateText(c.text, response), OrvaneAgiException) << c.text;
      continue;
    }
    OrvaneAgi::evaluateText(c.text, response);
    EXPECT_EQ(response.getCode(), c.code) << c.text;
    EXPECT_STREQ(response.getData(), c.data) << c.text;
  }
}

TEST(OrvaneAgiEvaluate, SendsTheCommandThenTheReceivedLine) {
  ScriptedAgi s("", {"200 result=1 (hello world)", "200 result=1", "200 result=1 x=y", "200 result=1"});
  // evaluate formats and sends the command, then echoes the reply without its "200 result=" prefix
  // in a VERBOSE line. The response is heap-allocated and owned by the caller.
  std::unique_ptr<OrvaneAgiResponse> response(s.agi().evaluate("GET DATA %s %d %d", "menu", 5000, 4));
  ASSERT_TRUE(response);
  EXPECT_TRUE(response->isSuccess());
  EXPECT_EQ(response->getCode(), 1);
  EXPECT_STREQ(response->getData(), "hello world");
  // A reply whose evaluation fails gives null, even though its text was already echoed. A null
  // format gives null and sends nothing.
  EXPECT_EQ(s.agi().evaluate("GET VARIABLE %s", "X"), nullptr);
  EXPECT_EQ(s.agi().evaluate(nullptr), nullptr);
  std::vector<std::string> expected{"GET DATA menu 5000 4", "VERBOSE \"Real Asterisk Data Received:[1 (hello world)]\" 1",
                                    "GET VARIABLE X", "VERBOSE \"Real Asterisk Data Received:[1 x=y]\" 1"};
  EXPECT_EQ(s.lines(), expected);
}

TEST(OrvaneAgiCommands, LinesOfEachOperation) {
  // agi_version 13.38.2 makes the Goto lines below use ',' as the separator.
  ScriptedAgi s("agi_version: 13.38.2\n", {});
  OrvaneAgi& agi = s.agi();
  agi.setLanguage("pt_BR");
  // A null language sends no Set; only a VERBOSE line reports the failure.
  agi.setLanguage(nullptr);
  agi.answer();
  agi.hangup();
  agi.sayDigits("123");
  // Plain arguments go out unquoted, and each SAY command appends '#' as its escape digit.
  agi.sayNumber(-5);
  agi.dial("SIP/100,30");
  // Set quotes NAME=value as one argument, escaping '"' and '\' inside it. A null value gives
  // "EMPTY=".
  agi.setVariable("FOO", "bar baz");
  agi.setVariable("EMPTY", nullptr);
  agi.setVariable("Q", "say \"hi\" \\o/");
  agi.playback("welcome");
  agi.background("menu");
  // noop and verbose format printf-style first. verbose then escapes the quotes of the result, and
  // the '%' in the argument is not formatted again.
  agi.noop("step %d", 1);
  agi.verbose("%s", "100% \"sure\"");
  agi.goTo("c", "5001", "1");
  // jump goes to the given extension at priority s in the default context, which is
  // vexorn-orvane-alias until setDefaultContext changes it.
  agi.jump("main");
  agi.setDefaultContext("ctx");
  agi.jump("x");
  // Each call with a null argument returns false without sending a line, so the expected list ends
  // with the last Goto.
  EXPECT_FALSE(agi.sayDigits(nullptr));
  EXPECT_FALSE(agi.sayNumber(static_cast<const char*>(nullptr)));
  EXPECT_FALSE(agi.dial(nullptr));
  EXPECT_FALSE(agi.sayTime(nullptr));
  EXPECT_FALSE(agi.setVariable(nullptr, "v"));
  EXPECT_FALSE(agi.playback(nullptr));
  EXPECT_FALSE(agi.background(nullptr));
  EXPECT_FALSE(agi.jump(nullptr));
  EXPECT_FALSE(agi.exec(nullptr));
  std::vector<std::string> expected{
      "VERBOSE \"Changing language to pt_BR\" 1",
      "EXEC Set CHANNEL(language)=pt_BR",
      "VERBOSE \"Failure on set language, language is null\" 1",
      "VERBOSE \"Answer\" 1",
      "ANSWER",
      "HANGUP",
      "SAY DIGITS 123 #",
      "SAY NUMBER -5 #",
      "EXEC DIAL SIP/100,30",
      "EXEC Set \"FOO=bar baz\"",
      "EXEC Set \"EMPTY=\"",
      "EXEC Set \"Q=say \\\"hi\\\" \\\\o/\"",
      "VERBOSE \"Playback: welcome\" 1",
      "EXEC Playback \"welcome\"",
      "VERBOSE \"Background: menu\" 1",
      "EXEC Background \"menu\"",
      "EXEC NoOp \"step 1\" 1",
      "VERBOSE \"100% \\\"sure\\\"\" 1",
      "EXEC Goto c,5001,1",
      "EXEC Goto vexorn-orvane-alias,main,s",
      "EXEC Goto ctx,x,s",
  };
  EXPECT_EQ(s.lines(), expected);
  // None of these commands marks the call terminated; only transfer does.
  EXPECT_FALSE(agi.isTerminated());
}

// An argument from outside holding a blank, a line break, '"' or '\' goes
// out as one quoted argument; the lines above show the others unchanged.
TEST(OrvaneAgiCommands, ArgumentsWithBlanksQuotesOrBackslashesAreQuoted) {
  struct Case {
    void (*run)(OrvaneAgi& agi);
    const char* line;
  };
  // A line break in a value becomes a blank, so the value cannot start a second command, while a
  // tab is quoted but kept. goTo joins its three parts before quoting them as one argument. GET
  // DATA sends the 5-second timeout as 5000 and 4 as the most digits.
  const Case cases[] = {
      {[](OrvaneAgi& agi) { agi.setLanguage("pt BR"); }, "EXEC Set \"CHANNEL(language)=pt BR\""},
      {[](OrvaneAgi& agi) { agi.sayDigits(" "); }, "SAY DIGITS \" \" #"},
      {[](OrvaneAgi& agi) { agi.sayDigits("\""); }, "SAY DIGITS \"\\\"\" #"},
      {[](OrvaneAgi& agi) { agi.sayDigits("\\"); }, "SAY DIGITS \"\\\\\" #"},
      {[](OrvaneAgi& agi) { agi.sayNumber("12 casa 3"); }, "SAY NUMBER \"12 casa 3\" #"},
      {[](OrvaneAgi& agi) { agi.dial("SIP/1\tx"); }, "EXEC DIAL \"SIP/1\tx\""},
      {[](OrvaneAgi& agi) { agi.sayTime("1 2"); }, "SAY TIME \"1 2\" #"},
      {[](OrvaneAgi& agi) { agi.transfer("SIP/2\nHANGUP"); }, "EXEC Transfer \"SIP/2 HANGUP\""},
      {[](OrvaneAgi& agi) { agi.goTo("ctx", "ext 9 x\"y\\z\n EXEC Dial SIP/7", "1"); },
       "EXEC Goto \"ctx,ext 9 x\\\"y\\\\z  EXEC Dial SIP/7,1\""},
      {[](OrvaneAgi& agi) { std::free(agi.getVariable("A B")); }, "GET VARIABLE \"A B\""},
      {[](OrvaneAgi& agi) { std::free(agi.input("menu", 4, 5, "my menu", 1)); }, "GET DATA \"my menu\" 5000 4"},
  };
  for (const Case& c : cases) {
    // One reply is given for the operations that read one; the others leave it unread.
    ScriptedAgi s("agi_version: 13.38.2\n", {"200 result=1 (x)"});
    c.run(s.agi());
    AgiCall call;
    call.lines = s.lines();
    ASSERT_FALSE(call.commands().empty()) << c.line;
    EXPECT_EQ(call.commands()[0], c.line);
  }
}

TEST(OrvaneAgiCommands, VersionAndGotoSeparator) {
  struct Case {
    const char* environment;
    int version;
    const char* line;
  };
  // When the major number is 1, the version is the minor number, so 1.4.21 gives 4 and 1.6.2 gives
  // 6. Otherwise it is the major number, so 13.38.2 gives 13. With no agi_version line the version
  // is 1, and with an unreadable one it is 0. The cases give '|' in Goto for 0, 1 and 4, and ','
  // from 6 upward.
  const Case cases[] = {
      {"", 1, "EXEC Goto vexorn-orvane-alias|main|s"},
      {"agi_version: 1.4.21\n", 4, "EXEC Goto vexorn-orvane-alias|main|s"},
      {"agi_version: 1.6.2\n", 6, "EXEC Goto vexorn-orvane-alias,main,s"},
      {"agi_version: 1.8.32.3\n", 8, "EXEC Goto vexorn-orvane-alias,main,s"},
      {"agi_version: 13.38.2\n", 13, "EXEC Goto vexorn-orvane-alias,main,s"},
      {"agi_version:\n", 0, "EXEC Goto vexorn-orvane-alias|main|s"},
      {"agi_version: GIT-master\n", 0, "EXEC Goto vexorn-orvane-alias|main|s"},
      {"agi_version: 1\n", 0, "EXEC Goto vexorn-orvane-alias|main|s"},
      {"agi_version: 1.x\n", 0, "EXEC Goto vexorn-orvane-alias|main|s"},
      // Numbers beyond an int's range: the major one is unreadable, the
      // minor one counts as none.
      {"agi_version: 99999999999999999999.1\n", 0, "EXEC Goto vexorn-orvane-alias|main|s"},
      {"agi_version: 4294967297.1\n", 0, "EXEC Goto vexorn-orvane-alias|main|s"},
      {"agi_version: 1.4294967302\n", 0, "EXEC Goto vexorn-orvane-alias|main|s"},
      {"agi_version: 1.99999999999999999999\n", 0, "EXEC Goto vexorn-orvane-alias|main|s"},
      {"agi_version: 18.99999999999999999999\n", 18, "EXEC Goto vexorn-orvane-alias,main,s"},
  };
  for (const Case& c : cases) {
    ScriptedAgi s(c.environment, {});
    EXPECT_EQ(s.agi().getAsteriskVersion(), c.version) << c.environment;
    s.agi().jump("main");
    EXPECT_EQ(s.lines(), std::vector<std::string>{c.line}) << c.environment;
  }
}

TEST(OrvaneAgiCommands, TransferMarksTerminatedEvenWhenItFails) {
  // A null destination is refused before anything is sent and leaves the call running. A sent
  // Transfer marks the call terminated even when its reply is an error.
  ScriptedAgi s("", {"511 Command Not Permitted on a dead channel"});
  EXPECT_FALSE(s.agi().transfer(nullptr));
  EXPECT_FALSE(s.agi().isTerminated());
  EXPECT_FALSE(s.agi().transfer("SIP/200"));
  EXPECT_TRUE(s.agi().isTerminated());
  EXPECT_EQ(s.lines(), std::vector<std::string>{"EXEC Transfer SIP/200"});
}

TEST(OrvaneAgiCommands, SayTimeSendsEpochSecondsWithEscapeDigits) {
  ScriptedAgi s("", {});
  // "now" goes out as the current epoch seconds, checked to fall within five seconds after the
  // time taken before the call. A numeric text goes out as given.
  const long long before = static_cast<long long>(std::time(nullptr));
  s.agi().sayTime("now");
  s.agi().sayTime("1700000000");
  const std::vector<std::string> lines = s.lines();
  ASSERT_EQ(lines.size(), 2u);
  long long sent = 0;
  char escape = 0;
  ASSERT_EQ(std::sscanf(lines[0].c_str(), "SAY TIME %lld %c", &sent, &escape), 2);
  EXPECT_GE(sent, before);
  EXPECT_LE(sent, before + 5);
  EXPECT_EQ(escape, '#');
  EXPECT_EQ(lines[1], "SAY TIME 1700000000 #");
}

TEST(OrvaneAgiInput, RepliesAndResults) {
  struct Case {
    const char* prompt;
    std::vector<std::string> replies;
    const char* result;  // nullptr: no value
    const char* command;
  };
  // GET DATA waits 5000 ms for up to 4 digits, and a null or empty prompt goes out as "". The
  // reply's number becomes the value with "(timeout)" dropped, so " (timeout)" gives an empty
  // value. A 511 reply, a key=value or no reply at all gives null. The third line always reports
  // success or failure.
  const Case cases[] = {
      {"menu", {"200 result=123", "200 result=1"}, "123", "GET DATA menu 5000 4"},
      {"menu", {"200 result=12 (timeout)", "200 result=1"}, "12", "GET DATA menu 5000 4"},
      {"menu", {"200 result= (timeout)", "200 result=1"}, "", "GET DATA menu 5000 4"},
      {"menu", {"200 result=-1", "200 result=1"}, "-1", "GET DATA menu 5000 4"},
      {nullptr, {"200 result=7", "200 result=1"}, "7", "GET DATA \"\" 5000 4"},
      {"", {"200 result=7", "200 result=1"}, "7", "GET DATA \"\" 5000 4"},
      {"menu", {"511 Command Not Permitted on a dead channel", "200 result=1"}, nullptr, "GET DATA menu 5000 4"},
      {"menu", {"200 result=1 x=y", "200 result=1"}, nullptr, "GET DATA menu 5000 4"},
      {"menu", {}, nullptr, "GET DATA menu 5000 4"},  // the caller has gone
  };
  for (const Case& c : cases) {
    ScriptedAgi s("", c.replies);
    CText value(s.agi().input("document", 4, 5, c.prompt, 1));
    const std::vector<std::string> lines = s.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], c.command);
    if (c.result == nullptr) {
      EXPECT_EQ(value, nullptr);
      EXPECT_EQ(lines[2], "VERBOSE \"Failure on get from asterisk variable: document\" 1");
    } else {
      ASSERT_NE(value, nullptr);
      EXPECT_STREQ(value.get(), c.result);
      EXPECT_EQ(lines[2], std::string("VERBOSE \"Success on get from asterisk variable: document -> ") +
                              c.result + "\" 1");
    }
  }
  // A null variable name returns null before any command is sent.
  ScriptedAgi s("", {});
  EXPECT_EQ(s.agi().input(nullptr, 4, 5, "menu", 1), nullptr);
  EXPECT_TRUE(s.lines().empty());
}

TEST(OrvaneAgiVariable, RepliesAndResults) {
  struct Case {
    const char* reply;
    const char* result;
  };
  // The value is what follows the first '(' up to the last ')' after it, or up to the end when
  // none follows. So "(John (Office))" gives "John (Office)" and "a) (b" gives "b". Blanks are
  // kept, and "(timeout)" stays as text. result=0 gives "0", while an error code or a key=value
  // gives null.
  const Case cases[] = {
      {"200 result=1 (1234)", "1234"},
      {"200 result=0", "0"},
      {"200 result=1 (a b)", "a b"},
      {"510 Invalid or unknown command", nullptr},
      {"511 Command Not Permitted (dead channel)", nullptr},
      {"200 result=1 x=y", nullptr},
      // The value whole, as Asterisk sends it.
      {"200 result=1 (f(x))", "f(x)"},
      {"200 result=1 (John (Office))", "John (Office)"},
      {"200 result=1 (a  b)", "a  b"},
      {"200 result=1 ( padded )", " padded "},
      {"200 result=1 (x=y z)", "x=y z"},
      {"200 result=1 (timeout)", "timeout"},
      {"200 result=1 ()", ""},
      {"200 result=1 (open", "open"},
      {"200 result=1 a) (b", "b"},
  };
  for (const Case& c : cases) {
    ScriptedAgi s("", {c.reply, "200 result=1"});
    CText value(s.agi().getVariable("X"));
    if (c.result == nullptr) {
      EXPECT_EQ(value, nullptr) << c.reply;
    } else {
      ASSERT_NE(value, nullptr) << c.reply;
      EXPECT_STREQ(value.get(), c.result);
    }
    EXPECT_EQ(s.lines()[0], "GET VARIABLE X");
  }
}

TEST(OrvaneAgiDtmf, KeysTerminatorAndLimits) {
  struct Case {
    int maximum;
    char terminator;
    std::vector<std::string> replies;
    bool result;
    const char* keys;
    size_t waits;
    bool noop;
  };
  std::vector<std::string> twenty(20, "200 result=55");
  // Each WAIT FOR DIGIT reply carries a key's character code: 49 and 50 give "12", and 35 is the
  // '#' terminator, which is not kept. Reading stops at the terminator, at the maximum or at
  // result=0, and success ends with a NoOp naming the keys. A -1 or error reply fails without a
  // NoOp. Twenty keys fail after 16 even under a maximum of 20. A negative maximum reads on until
  // the replies run out, which fails.
  const Case cases[] = {
      {4, '#', {"200 result=49", "200 result=50", "200 result=35"}, true, "12", 3, true},
      {2, '#', {"200 result=49", "200 result=50"}, true, "12", 2, true},
      {20, '#', twenty, false, "7777777777777777", 16, false},
      {0, '#', {}, true, "", 0, true},
      {4, '#', {"200 result=49", "200 result=0"}, true, "1", 2, true},
      {4, '#', {"200 result=49", "200 result=-1"}, false, "1", 2, false},
      {4, '#', {"200 result=49", "511 Command Not Permitted on a dead channel"}, false, "1", 2, false},
      {-1, '#', {"200 result=49"}, false, "1", 2, false},  // then end of input
  };
  for (const Case& c : cases) {
    ScriptedAgi s("", c.replies);
    // The expected keys never include "before", so the output text is replaced, not appended to.
    std::string out = "before";
    EXPECT_EQ(s.agi().getDtmf(out, c.maximum, 3000, c.terminator), c.result);
    EXPECT_EQ(out, c.keys);
    const std::vector<std::string> lines = s.lines();
    ASSERT_EQ(lines.size(), c.waits + (c.noop ? 1 : 0));
    for (size_t i = 0; i < c.waits; ++i) EXPECT_EQ(lines[i], "WAIT FOR DIGIT 3000");
    if (c.noop) {
      EXPECT_EQ(lines.back(), std::string("EXEC NoOp \"") + c.keys + "\" 1");
    }
  }
}

// Arguments count from 1, so index 0 and any index past the last give null. Environment lookups
// match names exactly, blanks included. None of these calls sends a command.
TEST(OrvaneAgiState, ArgumentsAndSettings) {
  ScriptedAgi s("agi_callerid: 5511\n", {});
  OrvaneAgi& agi = s.agi();
  agi.appendArgument("first");
  agi.appendArgument("second");
  EXPECT_EQ(agi.getArgument(0), nullptr);
  EXPECT_STREQ(agi.getArgument(1), "first");
  EXPECT_STREQ(agi.getArgument(2), "second");
  EXPECT_EQ(agi.getArgument(3), nullptr);
  agi.setDebugLogger("/tmp/x.log");
  EXPECT_STREQ(agi.getDebugLogger(), "/tmp/x.log");
  agi.setDebugLogger(nullptr);
  EXPECT_EQ(agi.getDebugLogger(), nullptr);
  EXPECT_STREQ(agi.getAsteriskVariable("agi_callerid"), "5511");
  EXPECT_EQ(agi.getAsteriskVariable(" agi_callerid"), nullptr);
  EXPECT_EQ(agi.getAsteriskVariable(nullptr), nullptr);
  EXPECT_TRUE(s.lines().empty());
}

// The 5000-character texts go out cut to 4095 characters, including the command words.
TEST(OrvaneAgiFormat, CommandsAreCutAt4095Characters) {
  ScriptedAgi s("", {});
  const std::string text(5000, 'x');
  s.agi().verbose("%s", text.c_str());
  s.agi().exec("EXEC NoOp %s", text.c_str());
  const std::vector<std::string> lines = s.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), 4095u);
  EXPECT_EQ(lines[1].size(), 4095u);
}

// A quoted argument too long for one line is cut before escaping: the line
// keeps its closing quote and suffix, and no escape is split.
TEST(OrvaneAgiFormat, QuotedArgumentsAreCutBeforeEscaping) {
  struct Operation {
    const char* prefix;
    const char* suffix;
    void (*run)(OrvaneAgi& agi, const std::string& text);
  };
  const Operation operations[] = {
      {"VERBOSE \"", "\" 1", [](OrvaneAgi& agi, const std::string& text) { agi.verbose("%s", text.c_str()); }},
      {"EXEC NoOp \"", "\" 1", [](OrvaneAgi& agi, const std::string& text) { agi.noop("%s", text.c_str()); }},
      {"EXEC Set \"", "\"", [](OrvaneAgi& agi, const std::string& text) { agi.setVariable("V", text.c_str()); }},
      {"EXEC Playback \"", "\"", [](OrvaneAgi& agi, const std::string& text) { agi.playback(text.c_str()); }},
      {"EXEC Background \"", "\"", [](OrvaneAgi& agi, const std::string& text) { agi.background(text.c_str()); }},
  };
  // The texts are plain characters; quotes and backslashes, each of which doubles when escaped;
  // and plain text ending in quotes, so the cut can fall among escapes.
  const std::string texts[] = {std::string(5000, 'x'), std::string(5000, '"'), std::string(3000, '\\'),
                               std::string(4085, 'x') + std::string(100, '"')};
  for (const Operation& operation : operations) {
    for (const std::string& text : texts) {
      ScriptedAgi s("", {});
      operation.run(s.agi(), text);
      const std::string line = s.lines().back();
      const std::string prefix = operation.prefix;
      const std::string suffix = operation.suffix;
      ASSERT_LE(line.size(), 4095u) << prefix;
      // One character more would not have fitted.
      EXPECT_GE(line.size(), 4094u) << prefix;
      ASSERT_EQ(line.compare(0, prefix.size(), prefix), 0) << prefix;
      ASSERT_EQ(line.compare(line.size() - suffix.size(), suffix.size(), suffix), 0) << prefix;
      std::string sent;
      const std::string quoted = line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());
      // Unescaping the quoted part must give a prefix of the value, which shows that only whole
      // characters were dropped from its end.
      for (size_t i = 0; i < quoted.size(); ++i) {
        if (quoted[i] == '\\') {
          ASSERT_LT(i + 1, quoted.size()) << prefix << " ends inside an escape";
          ++i;
        } else {
          ASSERT_NE(quoted[i], '"') << prefix;
        }
        sent += quoted[i];
      }
      // setVariable quotes "V=" and the value together, so the text sent starts with the name.
      const std::string whole = prefix == "EXEC Set \"" ? "V=" + text : text;
      EXPECT_EQ(whole.compare(0, sent.size(), sent), 0) << prefix;
    }
  }
}

}  // namespace
