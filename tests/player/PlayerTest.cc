// The player in-process on the console emulator: what whole runs over pipes
// cannot show.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

#include "PlayerTestSupport.h"
#include "agi/OrvaneAgiEmulator.h"
#include "player/OrvaneAgiPlayer.h"
#include "player/TemplateLoader.h"

namespace {

// An emulator whose channel-variable reads fail the way a broken channel
// would: with an exception outside any step.
class FailingEmulator final : public OrvaneAgiEmulator {
 public:
  explicit FailingEmulator(std::ostream& out) : OrvaneAgiEmulator(out) {}
  // Every channel-variable read throws, whatever the name, so a run that reaches any variable
  // lookup leaves execute through the exception instead of returning a result.
  char* getVariable(const char*) override { throw std::runtime_error("channel gone"); }
};

// Writes the document as t.xml in the scratch directory and parses it with the TemplateLoader
// singleton. The caller owns the template through the unique_ptr. Tests check for null because an
// unparsable document gives no template.
std::unique_ptr<OrvaneAgiTemplate> load(const TempDirectory& dir, const std::string& xml) {
  const std::string name = writeTemplate(dir, "t.xml", xml);
  return std::unique_ptr<OrvaneAgiTemplate>(TemplateLoader::getInstance()->fromXml(name.c_str()));
}

TEST(Player, RunThatThrowsReleasesTheMutex) {
  TempDirectory dir(TempDirectory::Enter);
  // The block attribute holds a reference, so resolving it reaches the throwing getVariable before
  // the answer step plays.
  std::unique_ptr<OrvaneAgiTemplate> loaded = load(dir, mainBlock("<step type=\"answer\"/>", " lessThan=\"_${boom}\""));
  ASSERT_NE(loaded, nullptr);
  // An ostream built on a null buffer sets badbit on each write and keeps nothing, so the
  // emulator's output is dropped.
  std::ostream discard(nullptr);
  FailingEmulator agi(discard);
  OrvaneAgiPlayer player;
  EXPECT_THROW(player.execute(&agi, loaded.get()), std::runtime_error);
  // A second run of the same player would wait forever on a mutex still held.
  EXPECT_THROW(player.execute(&agi, loaded.get()), std::runtime_error);
}

TEST(Player, BlocksHandOverWithoutGrowingTheStack) {
  TempDirectory dir(TempDirectory::Enter);
  // main sets n to 0 and hands over to again, which increments n and redirects to itself until n
  // equals 20000, then goes to done. With 20000 hand-overs, a redirect nested as a call would
  // exhaust the stack before execute returned true.
  std::unique_ptr<OrvaneAgiTemplate> loaded = load(dir, templateXml(R"(
<steps id="main"><step type="set" variable="n">0</step><step type="redirect">again</step></steps>
<steps id="again">
  <step type="increment" variable="n"/>
  <step type="options"><options variable="n"><option eq="20000" action="redirect">done</option></options></step>
  <step type="redirect">again</step>
</steps>
<steps id="done"><step type="terminate"/></steps>)"));
  ASSERT_NE(loaded, nullptr);
  std::ostream discard(nullptr);
  OrvaneAgiEmulator agi(discard);
  OrvaneAgiPlayer player;
  EXPECT_TRUE(player.execute(&agi, loaded.get()));
  EXPECT_STREQ(player.getVariableValue("n"), "20000");
}

TEST(Player, VariablesAndTheirTypes) {
  std::ostream discard(nullptr);
  OrvaneAgiEmulator agi(discard);
  OrvaneAgiPlayer player;
  // A null name or a null value is refused, for the text and the bool overloads alike.
  EXPECT_FALSE(player.setVariable(nullptr, "x"));
  EXPECT_FALSE(player.setVariable("x", static_cast<const char*>(nullptr)));
  EXPECT_FALSE(player.setVariable(nullptr, true));
  player.setVariable("yes", true);
  player.setVariable("no", false);
  // 9000000000 lies beyond 32 bits, so reading it back whole shows the long overload keeps the
  // full value.
  player.setVariable("big", 9000000000L);
  player.setVariable("small", -7);
  EXPECT_STREQ(player.getVariableValue("yes"), "1");
  EXPECT_STREQ(player.getVariableValue("no"), "0");
  EXPECT_STREQ(player.getVariableValue("big"), "9000000000");
  EXPECT_STREQ(player.getVariableValue("small"), "-7");
  EXPECT_EQ(player.getVariableValue(nullptr), nullptr);
  // Outside execute, dial and a logger given a null name both report false.
  EXPECT_FALSE(player.dial("SIP/1"));
  EXPECT_FALSE(player.logger(nullptr, "x"));

  std::string text = "aaa";
  // The search resumes after the inserted text, so each "a" is doubled exactly once: "aaa" becomes
  // "aaaaaa" rather than growing without end.
  OrvaneAgiPlayer::findAndReplaceAll(text, "a", "aa");
  EXPECT_EQ(text, "aaaaaa");
  std::string out = "kept";
  // A null input returns false and clears out. Text with no reference comes back unchanged with
  // true.
  EXPECT_FALSE(player.resolveVariable(nullptr, out));
  EXPECT_EQ(out, "");
  EXPECT_TRUE(player.resolveVariable("plain text", out));
  EXPECT_EQ(out, "plain text");
}

}  // namespace
