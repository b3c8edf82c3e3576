/*
 * Checks that OrvaneAgiException formats a printf-style message and keeps a numeric code and an
 * optional extra text. It also checks that DebuggerTools passes formatted notices to the
 * DebuggerToolsImpl currently installed, and drops them when none is. NoticeReceiverGuard is
 * checked to install a receiver only for its own scope. The installed receiver is static state
 * shared by every test, so each test clears it at its start and again at its end.
 */
#include <gtest/gtest.h>

#include <string>

#include "agi/DebuggerTools.h"
#include "agi/NoticeReceiverGuard.h"
#include "agi/OrvaneAgiException.h"

namespace {

TEST(OrvaneAgiException, MessageCodeAndExtra) {
  const std::string longText(5000, 'm');
  // The formatted message keeps only its first 4095 characters. With no extra text given, getExtra
  // returns an empty text rather than null.
  OrvaneAgiException cut(500, "%s", longText.c_str());
  EXPECT_EQ(std::string(cut.what()), longText.substr(0, 4095));
  EXPECT_EQ(cut.getCode(), 500);
  EXPECT_STREQ(cut.getExtra(), "");

  // Of the 35 characters given as extra text, only the first 31 are kept.
  OrvaneAgiException extra("12345678901234567890123456789012345", 302, "forward to %d", 7);
  EXPECT_STREQ(extra.getExtra(), "1234567890123456789012345678901");
  EXPECT_STREQ(extra.what(), "forward to 7");
  EXPECT_EQ(extra.getCode(), 302);

  // Caught as std::exception, what() still gives the formatted message, so the class overrides the
  // standard what().
  try {
    throw extra;
  } catch (const std::exception& caught) {
    EXPECT_STREQ(caught.what(), "forward to 7");
  }
}

// Records each notice in the order it arrives, so a test can check exactly what reached the
// receiver.
class Receiver final : public DebuggerToolsImpl {
 public:
  void notice(const char* text) override { texts.push_back(text); }
  std::vector<std::string> texts;
};

TEST(DebuggerTools, DeliversFormattedNoticesToTheReceiver) {
  Receiver receiver;
  DebuggerTools::setImpl(nullptr);
  DebuggerTools::notice("dropped %d", 1);
  DebuggerTools::setImpl(&receiver);
  DebuggerTools::notice("query %s failed", "q1");
  // A null format delivers nothing, and the 5000-character notice arrives cut to 4095 characters.
  // Together with the two notices sent while no receiver is installed, this leaves exactly two
  // recorded texts.
  DebuggerTools::notice(nullptr);
  const std::string longText(5000, 'n');
  DebuggerTools::notice("%s", longText.c_str());
  DebuggerTools::setImpl(nullptr);
  DebuggerTools::notice("dropped %d", 2);
  ASSERT_EQ(receiver.texts.size(), 2u);
  EXPECT_EQ(receiver.texts[0], "query q1 failed");
  EXPECT_EQ(receiver.texts[1].size(), 4095u);
}

// On leaving its scope, the guard restores the earlier receiver only while its own receiver is
// still installed.
TEST(DebuggerTools, GuardInstallsItsReceiverForItsLifetime) {
  Receiver first;
  Receiver second;
  DebuggerTools::setImpl(nullptr);
  {
    const NoticeReceiverGuard guard(&first);
    DebuggerTools::notice("to %s", "first");
  }
  DebuggerTools::notice("dropped");
  EXPECT_EQ(first.texts, std::vector<std::string>{"to first"});
  EXPECT_EQ(DebuggerTools::getImpl(), nullptr);
  {
    // A receiver installed since stays installed.
    const NoticeReceiverGuard guard(&first);
    DebuggerTools::setImpl(&second);
  }
  EXPECT_EQ(DebuggerTools::getImpl(), &second);
  DebuggerTools::setImpl(nullptr);
}

}  // namespace
