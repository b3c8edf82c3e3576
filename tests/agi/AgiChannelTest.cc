/*
 * Tests the AGI channel over string streams: how it reads the environment block and where it
 * bounds lines and the block, how it writes commands, and how it turns replies into a result and a
 * result text. A small subclass exposes the environment and last result text; each test builds a
 * channel, which reads the environment while being constructed, then sends commands with cmd and
 * checks the output stream and the result.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "agi/AGI.h"
#include "agi/OrvaneAgiException.h"

namespace {

// Derives only to read environment_ and result_ through public accessors.
class Channel : public nanoagi::AGI {
 public:
  Channel(std::istream& in, std::ostream& out) : nanoagi::AGI(in, out) {}
  const std::map<std::string, std::string>& environment() const { return environment_; }
  const std::string& result() const { return result_; }
};

TEST(AgiChannel, EnvironmentLines) {
  // Expected: values are trimmed of blanks, names are kept as written up to the first colon, lines
  // without a colon are dropped, a later duplicate wins, a trailing CR stays, and reading stops at
  // the empty line.
  std::istringstream in(
      "agi_request: test.agi\n"
      "agi_callerid:  55  \n"
      "name:value\n"
      "empty:\n"
      "blanks:   \n"
      "no colon here\n"
      "twice: first\n"
      "twice: second\n"
      "cr: value\r\n"
      "spaced name : x\n"
      "\n"
      "after: block\n");
  std::ostringstream out;
  Channel channel(in, out);
  std::map<std::string, std::string> expected{
      {"agi_request", "test.agi"}, {"agi_callerid", "55"}, {"name", "value"}, {"empty", ""},
      {"blanks", ""},              {"twice", "second"},    {"cr", "value\r"}, {"spaced name ", "x"}};
  EXPECT_EQ(channel.environment(), expected);
  // Reading the environment writes nothing to the output.
  EXPECT_TRUE(out.str().empty());
}

TEST(AgiChannel, EnvironmentEndedByEndOfInput) {
  // No empty line closes the block; end of input does, and cmd then succeeds with an empty result
  // text.
  std::istringstream in("agi_request: a\nagi_channel: SIP/1");
  std::ostringstream out;
  Channel channel(in, out);
  EXPECT_EQ(channel.environment().size(), 2u);
  EXPECT_TRUE(channel.cmd("ANSWER"));
  EXPECT_EQ(channel.result(), "");
  EXPECT_EQ(out.str(), "ANSWER\n");
}

TEST(AgiChannel, OverlongLinesAreCut) {
  const std::string value(200000, 'v');
  std::istringstream in("agi_request: " + value + "\nagi_channel: SIP/1\n\n200 result=1 (" + value + ")\n");
  std::ostringstream out;
  Channel channel(in, out);
  // A line keeps its first 65536 characters; minus the 12 of "agi_request:" and the 1 trimmed
  // blank, the value has 65523, and the rest of the line is skipped.
  EXPECT_EQ(channel.environment().at("agi_request").size(), 65536u - std::string("agi_request:").size() - 1);
  EXPECT_EQ(channel.environment().at("agi_channel"), "SIP/1");
  EXPECT_TRUE(channel.cmd("GET VARIABLE X"));
  // The reply line is cut the same way, leaving 65536 - 11 = 65525 characters after "200 result=".
  EXPECT_EQ(channel.result().size(), 65536u - std::string("200 result=").size());
}

// The environment block is read up to its bounds and no further: at the
// bounds it is read whole and the exchange goes on; one line or one byte
// more throws, and what follows the bound stays unread.
TEST(AgiChannel, EnvironmentBounds) {
  const size_t lines = nanoagi::AGI::MAX_ENVIRONMENT_LINES;
  const size_t bytes = nanoagi::AGI::MAX_ENVIRONMENT_BYTES;
  // `count` lines "vN: N", then the empty line.
  const auto numbered = [](size_t count) {
    std::string block;
    for (size_t i = 0; i < count; ++i) block += "v" + std::to_string(i) + ": " + std::to_string(i) + "\n";
    return block + "\n";
  };
  // One line "big:xxx..." whose block, empty line included, takes `size` bytes.
  const auto sized = [](size_t size) { return "big:" + std::string(size - 6, 'x') + "\n\n"; };
  struct Case {
    const char* name;
    std::string block;
    size_t kept;  // environment entries; 0: the block is refused
  } cases[] = {
      {"lines at the bound", numbered(lines), lines},
      {"one line more", numbered(lines + 1), 0},
      {"5000 lines", numbered(5000), 0},
      {"bytes at the bound", sized(bytes), 1},
      {"one byte more", sized(bytes + 1), 0},
  };
  for (const Case& c : cases) {
    // The reply after the block checks that an accepted block leaves the exchange working.
    std::istringstream in(c.block + "200 result=7\n");
    std::ostringstream out;
    if (c.kept == 0) {
      try {
        Channel channel(in, out);
        ADD_FAILURE() << c.name << ": read";
      } catch (const OrvaneAgiException& e) {
        EXPECT_EQ(e.getCode(), 413) << c.name;
        EXPECT_STREQ(e.what(), "Failure on read AGI environment: more than 1024 lines or 1048576 bytes") << c.name;
      }
      // Bytes still buffered show reading stopped at the bound instead of draining the input.
      EXPECT_NE(in.rdbuf()->in_avail(), 0) << c.name;
      continue;
    }
    Channel channel(in, out);
    EXPECT_EQ(channel.environment().size(), c.kept) << c.name;
    EXPECT_TRUE(channel.cmd("ANSWER")) << c.name;
    EXPECT_EQ(channel.result(), "7") << c.name;
  }
}

TEST(AgiChannel, ReplyLines) {
  struct Case {
    const char* reply;
    bool result;
    // Result text afterwards; the previous command's one is "prior", and
    // a reply that carries no text never shows it.
    const char* text;
  };
  const Case cases[] = {
      {"200 result=1", true, "1"},
      {"200 result=", true, ""},
      {"200 result=1 (timeout)", true, "1 (timeout)"},
      {"200", true, ""},
      {"511 Command Not Permitted on a dead channel", false, "Command Not Permitted on a dead channel"},
      {"510 Invalid or unknown command", false, "Invalid or unknown command"},
      {"", true, ""},
      {"100 Trying", true, ""},
      {"200 OK", true, ""},
  };
  for (const Case& c : cases) {
    // The leading empty line ends the environment, and NOOP's reply sets the result text to
    // "prior" before each case.
    std::istringstream in(std::string("\n200 result=prior\n") + c.reply + "\n");
    std::ostringstream out;
    Channel channel(in, out);
    ASSERT_TRUE(channel.cmd("NOOP"));
    EXPECT_EQ(channel.cmd("TEST"), c.result) << c.reply;
    EXPECT_EQ(channel.result(), c.text) << c.reply;
  }
}

// The 520- line opens a multi-line reply: its text becomes the result text and lines up to "520 "
// are consumed, so the next command reads "200 result=7".
TEST(AgiChannel, MultiLineReplyIsReadToItsLastLine) {
  std::istringstream in(
      "\n"
      "520-Invalid command syntax.  Proper usage follows:\n"
      "Usage: SAY TIME <time> <escape digits>\n"
      "520 End of proper usage.\n"
      "200 result=7\n");
  std::ostringstream out;
  Channel channel(in, out);
  EXPECT_FALSE(channel.cmd("SAY TIME x"));
  EXPECT_EQ(channel.result(), "Invalid command syntax.  Proper usage follows:");
  EXPECT_TRUE(channel.cmd("WAIT FOR DIGIT 100"));
  EXPECT_EQ(channel.result(), "7");
}

// Once input runs out cmd still returns true, but the result text is cleared.
TEST(AgiChannel, EndOfInputClearsTheResultText) {
  std::istringstream in("\n200 result=5\n");
  std::ostringstream out;
  Channel channel(in, out);
  EXPECT_TRUE(channel.cmd("GET DATA x 1000 1"));
  EXPECT_EQ(channel.result(), "5");
  EXPECT_TRUE(channel.cmd("GET DATA x 1000 1"));
  EXPECT_EQ(channel.result(), "");
}

TEST(AgiChannel, LineBreaksInACommandBecomeBlanks) {
  std::istringstream in("\n");
  std::ostringstream out;
  Channel channel(in, out);
  // CR, LF and NUL each become a blank, so the text cannot begin a second command line.
  const char command[] = "VERBOSE \"a\r\nHANGUP\0x\" 1";
  channel.cmd(std::string(command, sizeof(command) - 1));
  EXPECT_EQ(out.str(), "VERBOSE \"a  HANGUP x\" 1\n");
}

}  // namespace
