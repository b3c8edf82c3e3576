// Menus: the choice of an option, its action and the date and time values,
// played in-process on an AGI object over string streams with a fixed clock.
#include <gtest/gtest.h>

#include <climits>
#include <ctime>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "PlayerTestSupport.h"
#include "agi/OrvaneAgi.h"
#include "player/OrvaneAgiPlayer.h"
#include "player/PlayerClock.h"
#include "player/TemplateLoader.h"

namespace {

// SetUp installs fixedNow as the player's clock, so assigning fixedTime between plays moves the
// player's "now" without touching the system clock.
std::time_t fixedTime = 0;
std::time_t fixedNow() { return fixedTime; }

// Local time of the given date and time.
std::time_t localTime(int year, int month, int day, int hour, int minute, int second) {
  // Zeroing the struct leaves tm_wday and tm_yday at 0. mktime ignores those fields on input and
  // fills them in from the date.
  struct tm fields = {};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  // -1 lets mktime decide whether daylight time applies on that date, so the result is the given
  // wall-clock time in the local zone.
  fields.tm_isdst = -1;
  return std::mktime(&fields);
}

// Each test plays templates written to a temporary directory against a clock fixed at 10:30:00
// local time on 2026-12-13.
class Options : public ::testing::Test {
 protected:
  void SetUp() override {
    fixedTime = localTime(2026, 12, 13, 10, 30, 0);  // a Sunday
    PlayerClock::setSource(&fixedNow);
  }
  // Removes the fixedNow source so that later tests no longer read this fixture's time.
  void TearDown() override { PlayerClock::setSource(nullptr); }

  struct Played {
    bool result = false;
    std::vector<std::string> commands;
    std::vector<std::string> texts;  // verbose lines
  };

  // Plays a template; every command is answered by the end of input.
  Played play(const std::string& xml) {
    const std::string name = writeTemplate(dir_, "menu.xml", xml);
    // fromXml returns null for a template it refuses; the unique_ptr owns the template for the
    // rest of the play.
    std::unique_ptr<OrvaneAgiTemplate> loaded(TemplateLoader::getInstance()->fromXml(name.c_str()));
    Played played;
    if (loaded == nullptr) {
      ADD_FAILURE() << "template refused";
      return played;
    }
    // The environment ends at the blank line, so every command finds the end of input. A channel
    // lookup therefore yields nothing, and agi_callerid is 100 for the references to it.
    std::istringstream in("agi_callerid: 100\nagi_version: 18.2.0\n\n");
    std::ostringstream out;
    OrvaneAgi agi(in, out);
    OrvaneAgiPlayer player;
    played.result = player.execute(&agi, loaded.get());
    // Each output line is either a command or a verbose text. For example, `VERBOSE "in sales" 1`
    // loses its 9-character head and its 3-character tail (the closing quote, a space and a
    // one-digit level), leaving "in sales".
    std::istringstream lines(out.str());
    std::string line;
    while (std::getline(lines, line)) {
      if (line.compare(0, 9, "VERBOSE \"") == 0) {
        played.texts.push_back(line.substr(9, line.size() - 9 - 3));
      } else {
        played.commands.push_back(line);
      }
    }
    return played;
  }

  // A menu step on `variable` with the given options, after a set step that
  // stores `value` under "choice" (none for an empty value), then a step
  // that shows the run went on.
  static std::string menu(const std::string& variable, const std::string& options, const std::string& value = "") {
    // Without a set step, the options step has to look the variable up on the channel, which
    // answers with the end of input.
    std::string set = value.empty() ? "" : "<step type=\"set\" variable=\"choice\">" + value + "</step>";
    // Failure messages count steps from 1, so with the set step present the options step is
    // reported as [main:2]. The "sales" and "retry" blocks show which redirect was taken.
    return templateXml("<steps id=\"main\">" + set + "<step type=\"options\"><options variable=\"" + variable +
                       "\">" + options + "</options></step><step type=\"verbose\">after menu</step></steps>" +
                       "<steps id=\"sales\"><step type=\"verbose\">in sales</step></steps>" +
                       "<steps id=\"retry\"><step type=\"verbose\">in retry</step></steps>");
  }

  TempDirectory dir_{TempDirectory::Enter};
};

// Options 1 and 2 carry equality tests, and the last option has no test and serves as the default.
const char* const kSalesMenu =
    "<option eq=\"1\" action=\"redirect\">sales</option>"
    "<option eq=\"2\" action=\"transfer\">SIP/200</option>"
    "<option action=\"redirect\">retry</option>";

// The default option is taken only when no tested option matches, as with 9 here.
TEST_F(Options, ChoiceByEqualityOrTheDefault) {
  Played one = play(menu("choice", kSalesMenu, "1"));
  EXPECT_TRUE(contains(one.texts, "options  => 1 recognized value"));
  EXPECT_TRUE(contains(one.texts, "options => 1 == option => 1"));
  EXPECT_TRUE(contains(one.texts, "in sales"));
  EXPECT_FALSE(contains(one.texts, "after menu"));

  Played two = play(menu("choice", kSalesMenu, "2"));
  // The set step stores the value without any channel command, so the transfer is the only command
  // sent.
  EXPECT_EQ(two.commands, std::vector<std::string>{"EXEC Transfer SIP/200"});
  EXPECT_TRUE(two.result);

  Played nine = play(menu("choice", kSalesMenu, "9"));
  EXPECT_TRUE(contains(nine.texts, "options  => 9 default value"));
  EXPECT_TRUE(contains(nine.texts, "in retry"));
}

// All tests on one option must hold: "3" fails eq="1" even though it is below 5. A non-numeric
// value such as "abc" is compared as 0. gt and lt are strict, so 5 fails gt="5". Test values are
// resolved too: "_${agi_callerid}" becomes 100 from the environment.
TEST_F(Options, NumericTests) {
  struct Case {
    const char* value;
    const char* option;
    const char* line;  // the decision line, or "" when the option is not chosen
  };
  const Case cases[] = {
      {"1", "<option eq=\"1\" lt=\"5\" action=\"redirect\">sales</option>", "options => 1 == option => 1"},
      {"3", "<option eq=\"1\" lt=\"5\" action=\"redirect\">sales</option>", ""},
      {"abc", "<option lt=\"5\" action=\"redirect\">sales</option>", "options  => 0 < 5 (lt)"},
      {"7", "<option gt=\"5\" action=\"redirect\">sales</option>", "options  => 7 > 5 (gt)"},
      {"5", "<option gt=\"5\" action=\"redirect\">sales</option>", ""},
      {"6", "<option gt=\"5\" lt=\"7\" action=\"redirect\">sales</option>", "options  => 6 > 5 (gt) and < 7 (lt)"},
      {"7", "<option gt=\"5\" lt=\"7\" action=\"redirect\">sales</option>", ""},
      {"-3", "<option gt=\"-4\" lt=\"_${agi_callerid}\" action=\"redirect\">sales</option>",
       "options  => -3 > -4 (gt) and < 100 (lt)"},
  };
  for (const Case& test : cases) {
    Played played = play(menu("choice", test.option, test.value));
    // An empty decision line marks a case whose option must not be chosen, so the run goes on to
    // the step after the menu.
    if (test.line[0] != '\0') {
      EXPECT_TRUE(contains(played.texts, test.line)) << test.value << " " << test.option;
      EXPECT_TRUE(contains(played.texts, "in sales")) << test.value << " " << test.option;
    } else {
      EXPECT_TRUE(contains(played.texts, "after menu")) << test.value << " " << test.option;
      EXPECT_FALSE(contains(played.texts, "in sales")) << test.value << " " << test.option;
    }
  }
}

// Only the eq text is cut to 31 characters; the value is compared whole. So the 40-character value
// misses, while its first 31 characters match.
TEST_F(Options, EqualityTestIsCutTo31Characters) {
  const std::string text40 = "0123456789012345678901234567890123456789";
  const std::string option = "<option eq=\"" + text40 + "\" action=\"redirect\">sales</option>";
  EXPECT_FALSE(contains(play(menu("choice", option, text40)).texts, "in sales"));
  EXPECT_TRUE(contains(play(menu("choice", option, text40.substr(0, 31))).texts, "in sales"));
}

// #time values are seconds since local midnight: 10:30 gives 10*3600 + 30*60 = 37800, 08:00:00
// gives 28800 and 18:00:00 gives 64800. The channel is asked first, and only its empty answer lets
// the reserved value be resolved.
TEST_F(Options, TimeOfDayWindow) {
  const std::string window =
      "<option gt=\"#time::08:00:00\" lt=\"#time::18:00:00\" action=\"redirect\">sales</option>"
      "<option action=\"redirect\">retry</option>";
  Played open = play(menu("#time::now", window));
  EXPECT_TRUE(contains(open.texts, "options  => 37800 resolve reserved value"));
  EXPECT_TRUE(contains(open.texts, "options  => 37800 recognized value"));
  EXPECT_TRUE(contains(open.texts, "options  => 37800 > 28800 (gt) and < 64800 (lt)"));
  EXPECT_TRUE(contains(open.texts, "in sales"));
  EXPECT_EQ(open.commands, std::vector<std::string>{"GET VARIABLE #time::now"});  // nothing stored it

  // At exactly 08:00, 28800 > 28800 fails, so the default option runs.
  fixedTime = localTime(2026, 12, 13, 8, 0, 0);
  Played early = play(menu("#time::now", window));
  EXPECT_TRUE(contains(early.texts, "options  => 28800 default value"));
  EXPECT_TRUE(contains(early.texts, "in retry"));
}

// #week::now is the weekday counted from Sunday as 0. 2026-12-13 is a Sunday, and the next day
// gives 1, which misses eq="0".
TEST_F(Options, DayOfTheWeekAndStoredValueWins) {
  const std::string sunday = "<option eq=\"0\" action=\"redirect\">sales</option>";
  EXPECT_TRUE(contains(play(menu("#week::now", sunday)).texts, "in sales"));
  fixedTime = localTime(2026, 12, 14, 9, 0, 0);
  EXPECT_FALSE(contains(play(menu("#week::now", sunday)).texts, "in sales"));

  // A stored value other than empty or "0" is used as it is.
  fixedTime = localTime(2026, 12, 13, 9, 0, 0);
  Played stored = play(templateXml(
      "<steps id=\"main\"><step type=\"set\" variable=\"#week::now\">5</step><step type=\"options\">"
      "<options variable=\"#week::now\"><option eq=\"5\" action=\"playback\">five</option></options></step></steps>"));
  EXPECT_TRUE(contains(stored.texts, "options => 5 == option => 5"));
  // The set step sends nothing to the channel, and the playback text is quoted in the EXEC.
  EXPECT_EQ(stored.commands, std::vector<std::string>{"EXEC Playback \"five\""});
}

// A dial action fails the options step, but the run goes on to the next step.
TEST_F(Options, ActionsThatFailOrDoNothing) {
  Played dial = play(menu("choice", "<option eq=\"1\" action=\"dial\">x</option>", "1"));
  EXPECT_TRUE(contains(dial.texts, "Failure on execute step: [main:2](options)"));
  EXPECT_TRUE(contains(dial.texts, "after menu"));

  // A jump without a context (the template has none), or with an empty
  // context or extension, sends nothing.
  for (const char* option : {"<option eq=\"1\" action=\"jump\" extension=\"100\">x</option>",
                             "<option eq=\"1\" action=\"jump\" context=\"ivr\" extension=\"\">x</option>",
                             "<option eq=\"1\" action=\"jump\" context=\"\" extension=\"100\">x</option>"}) {
    Played jump = play(menu("choice", option, "1"));
    EXPECT_TRUE(contains(jump.texts, "Failure on execute step: [main:2](options)")) << option;
    EXPECT_TRUE(jump.commands.empty()) << option << ": " << jump.commands[0];
  }

  // An options step that matches no option and has no default does not fail; the run simply
  // continues.
  Played none = play(menu("choice", "<option eq=\"7\" action=\"redirect\">sales</option>", "1"));
  EXPECT_FALSE(contains(none.texts, "Failure on execute step: [main:2](options)"));
  EXPECT_TRUE(contains(none.texts, "after menu"));
}

// The action code is set on the loaded option directly, through getSteps()[1], which counts from
// 0: set, then options. Codes 0, 7 and -1 all lead to a transfer to the option's text, with no
// step failure.
TEST_F(Options, ActionCodeOutsideTheTableTransfers) {
  const std::string name = writeTemplate(dir_, "codes.xml", menu("choice", "<option eq=\"1\">SIP/7</option>", "1"));
  for (int code : {0, 7, -1}) {
    std::unique_ptr<OrvaneAgiTemplate> loaded(TemplateLoader::getInstance()->fromXml(name.c_str()));
    ASSERT_NE(loaded, nullptr);
    loaded->getSteps("main")->getSteps()[1]->getOptions()->getOptions()[0]->setAction(code);
    std::istringstream in("agi_version: 18.2.0\n\n");
    std::ostringstream out;
    OrvaneAgi agi(in, out);
    OrvaneAgiPlayer player;
    EXPECT_TRUE(player.execute(&agi, loaded.get()));
    EXPECT_NE(out.str().find("EXEC Transfer SIP/7\n"), std::string::npos) << code;
    EXPECT_EQ(out.str().find("Failure on execute step"), std::string::npos) << code;
  }
}

// A jump becomes a Goto to priority 1 of the context and extension, and ends the run.
TEST_F(Options, JumpPlaybackAndBackgroundActions) {
  Played jump = play(menu("choice",
                          "<option eq=\"1\" action=\"jump\" context=\"ivr-sales\" extension=\"100\">text</option>", "1"));
  EXPECT_EQ(jump.commands, std::vector<std::string>{"EXEC Goto ivr-sales,100,1"});
  EXPECT_FALSE(contains(jump.texts, "after menu"));

  Played prompts = play(menu("choice",
                             "<option eq=\"1\" action=\"background\">_${x}</option>", "1"));
  // The background text is sent as written: no GET VARIABLE for x is issued and the reference is
  // not replaced.
  EXPECT_EQ(prompts.commands, std::vector<std::string>{"EXEC Background \"_${x}\""});
}

// The channel lookup of "nothing" meets the end of input, so the value is empty. That is why the
// text has nothing between "=>" and "recognized", and why eq="" matches.
TEST_F(Options, ValueNotFoundIsTestedAsTheEmptyText) {
  Played played = play(menu("nothing", "<option eq=\"\" action=\"redirect\">sales</option>"));
  const int at = indexOf(played.texts, "options  =>  recognized value");
  ASSERT_GE(at, 0);
  EXPECT_EQ(played.texts[at + 1], "options variable is empty");
  EXPECT_TRUE(contains(played.texts, "in sales"));
}

TEST_F(Options, ReservedValues) {
  // 2026-03-07 is a Saturday (6). 01:02:03 gives 3600 + 120 + 3 = 3723 seconds. An hour too large
  // for an int is clamped to 2147483647.
  fixedTime = localTime(2026, 3, 7, 1, 2, 3);
  struct Case {
    const char* text;
    const char* value;
  };
  const Case cases[] = {
      {"#month::date", "03-07"},
      {"#week::now", "6"},
      {"#week::date", "2026-03-07"},
      {"#time::now", "3723"},
      {"#time::1:2:3", "3723"},
      {"#time::00:00:00", "0"},
      {"#time::99999999999999:0:0", "2147483647"},
  };
  char buffer[32];
  for (const Case& test : cases) {
    ASSERT_TRUE(OrvaneAgiStep::solveReservedVariable(test.text, buffer, sizeof(buffer))) << test.text;
    EXPECT_STREQ(buffer, test.value) << test.text;
  }
  // Refused texts: a trailing space, a leading character, two time fields, non-digits, a capital
  // letter, and the empty text. Each refusal leaves the buffer as the empty string.
  const char* const refused[] = {"#time::now ", "x#week::now", "#time::1:2", "#time::a:b:c", "#Week::now", ""};
  for (const char* text : refused) {
    EXPECT_FALSE(OrvaneAgiStep::solveReservedVariable(text, buffer, sizeof(buffer))) << text;
    EXPECT_STREQ(buffer, "") << text;
  }
  EXPECT_FALSE(OrvaneAgiStep::solveReservedVariable(nullptr, buffer, sizeof(buffer)));
  // A buffer size of 0 is refused, even though the text itself is valid.
  EXPECT_FALSE(OrvaneAgiStep::solveReservedVariable("#week::now", buffer, 0));
  char small[4];
  // A small buffer still succeeds, but the date is cut to the 3 characters that fit before the
  // terminating NUL.
  EXPECT_TRUE(OrvaneAgiStep::solveReservedVariable("#week::date", small, sizeof(small)));
  EXPECT_STREQ(small, "202");
}

}  // namespace
