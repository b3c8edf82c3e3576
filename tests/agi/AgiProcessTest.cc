/*
 * Drives the probe program through AgiPeer, which feeds it an environment block and scripted
 * replies and records what it writes, then checks its exit status, the commands sent, its standard
 * error and the VERBOSE texts it produced. Each test gives the peer the probe's arguments,
 * optional environment entries and a script pairing expected commands with replies, then calls run
 * to get an AgiCall describing the whole exchange.
 */
#include <gtest/gtest.h>

#include "AgiPeer.h"

namespace {

TEST(AgiProcess, AWholeExchangeOverPipes) {
  // The probe's input call is expected as GET DATA menu 5000 4, and jump as a Goto into
  // vexorn-orvane-alias with the label as extension.
  AgiCall call = AgiPeer({AGI_PROBE, "answer", "input:document", "var:LANG", "jump:main"})
                     .environment("agi_request", "probe.agi")
                     .environment("agi_version", "13.38.2")
                     .script({{"ANSWER", "200 result=0"},
                              {"GET DATA menu 5000 4", "200 result=1234 (timeout)"},
                              {"GET VARIABLE LANG", "200 result=1 (pt_BR)"},
                              {"EXEC Goto vexorn-orvane-alias,main,s", "200 result=0"}})
                     .run();
  EXPECT_EQ(call.exitStatus, 0);
  EXPECT_TRUE(call.complete());
  EXPECT_EQ(call.errorOutput, "answer 1\ninput document -> 1234\nvar LANG -> pt_BR\njump 1\n");
  // The channel reports each received reply and each variable read in a VERBOSE line; these are
  // the texts collected in order.
  std::vector<std::string> verbose{"Answer",
                                   "Real Asterisk Data Received:[1234 (timeout)]",
                                   "Success on get from asterisk variable: document -> 1234",
                                   "Real Asterisk Data Received:[1 (pt_BR)]",
                                   "Success on get from asterisk variable: LANG -> pt_BR"};
  EXPECT_EQ(call.verboseTexts(), verbose);
}

TEST(AgiProcess, OutsideTextCannotAddACommand) {
  // The text carries a line break, a quote and a second command; the expected lines show the break
  // as blanks and the quote escaped, so exactly two lines arrive.
  const std::string evil = "x\r\nEXEC Dial SIP/evil\" 1";
  AgiCall call = AgiPeer({AGI_PROBE, "verbose:" + evil, "set:CALLER=" + evil}).run();
  EXPECT_EQ(call.exitStatus, 0);
  ASSERT_EQ(call.lines.size(), 2u);
  EXPECT_EQ(call.lines[0], "VERBOSE \"x  EXEC Dial SIP/evil\\\" 1\" 1");
  EXPECT_EQ(call.lines[1], "EXEC Set \"CALLER=x  EXEC Dial SIP/evil\\\" 1\"");
}

TEST(AgiProcess, AGotoTargetHoldingTheApplicationSeparatorIsRefused) {
  // ',' and '|' would let the text choose another extension or priority:
  // such a target sends no Goto at all, the jump fails and the program goes
  // on. A plain target after them still jumps.
  const std::vector<std::string> refused{"ctx/ext,9/1", "ctx/ext|9/1", "ctx,x/ext/1", "ctx|x/ext/1"};
  std::vector<std::string> argv{AGI_PROBE};
  for (const std::string& target : refused) argv.push_back("goto:" + target);
  // A plain target after the refused ones is still sent, with commas between its parts.
  argv.push_back("goto:ctx/5001/1");
  AgiCall call = AgiPeer(argv)
                     .environment("agi_version", "13.38.2")
                     .script({{"EXEC Goto ctx,5001,1", "200 result=0"}})
                     .run();
  EXPECT_EQ(call.exitStatus, 0);
  EXPECT_TRUE(call.complete());
  EXPECT_EQ(call.commands(), std::vector<std::string>{"EXEC Goto ctx,5001,1"});
  EXPECT_EQ(call.errorOutput, "goto 0\ngoto 0\ngoto 0\ngoto 0\ngoto 1\n");
  EXPECT_EQ(call.verboseTexts(),
            (std::vector<std::string>{"Failure on goto, context ctx or extension ext,9 holds ',' or '|'",
                                      "Failure on goto, context ctx or extension ext|9 holds ',' or '|'",
                                      "Failure on goto, context ctx,x or extension ext holds ',' or '|'",
                                      "Failure on goto, context ctx|x or extension ext holds ',' or '|'"}));
}

// The 520 reply spans three lines; answer still receiving the 511 reply shows the whole block was
// consumed.
TEST(AgiProcess, MultiLineReplyKeepsLaterRepliesInStep) {
  AgiCall call = AgiPeer({AGI_PROBE, "saytime:x", "answer"})
                     .script({{"SAY TIME x #",
                               std::vector<std::string>{"520-Invalid command syntax.  Proper usage follows:",
                                                        "Usage: SAY TIME <time> <escape digits>",
                                                        "520 End of proper usage."}},
                              {"ANSWER", "511 Command Not Permitted on a dead channel"}})
                     .run();
  EXPECT_TRUE(call.complete());
  EXPECT_EQ(call.errorOutput, "saytime 0\nanswer 0\n");
}

TEST(AgiProcess, AfterTheCallerHasGoneDataReadsGiveNoValue) {
  // After the peer closes the channel, the later input, variable and DTMF reads give no value, and
  // the failure is reported in a VERBOSE line.
  AgiCall call = AgiPeer({AGI_PROBE, "input:first", "input:second", "var:X", "dtmf:-1"})
                     .script({{"GET DATA", "200 result=55"}})
                     .closeAfter(2)
                     .run();
  EXPECT_EQ(call.exitStatus, 0);
  EXPECT_EQ(call.errorOutput, "input first -> 55\ninput second -> (null)\nvar X -> (null)\ndtmf 0 \n");
  EXPECT_TRUE(call.wrote("VERBOSE \"Failure on get from asterisk variable: second\" 1"));
}

TEST(AgiProcess, EnvironmentEndedByEndOfInput) {
  // Without the empty line the environment ends at end of input; answer still reports 1, while
  // input gets no value.
  AgiCall call = AgiPeer({AGI_PROBE, "answer", "input:document"})
                     .environment("agi_request", "probe.agi")
                     .endEnvironmentWithEof()
                     .run();
  EXPECT_EQ(call.exitStatus, 0);
  EXPECT_EQ(call.errorOutput, "answer 1\ninput document -> (null)\n");
}

}  // namespace
