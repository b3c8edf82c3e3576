/*
 * Checks loading and querying of the routing profile read from a JSON configuration. load reads
 * the file, reports each outcome as a verbose line through the AGI emulator, and fills route
 * entries and audio entries. A route entry is a destination map under an optional mark condition;
 * an audio entry is a folder under a condition. Queries then take a call's marks and try the
 * entries in file order, falling back when none matches. The helpers build JSON texts so each case
 * changes only the part it tests.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TempDirectory.h"
#include "agi/OrvaneAgiEmulator.h"
#include "module/Profile.h"

namespace {

// One route entry with no condition, mapping ura_padrao to 1200.
const char* const kRoute = R"({"destinations": {"ura_padrao": 1200}})";
// An audio entry whose folder applies when mark vip equals "1".
const char* const kAudio =
    R"({"dir": "/var/audios/vip/", "variables": {"description": "vip", "values": [{"mark": "vip", "value": "1"}]}})";

std::string profileWith(const std::string& route, const std::string& audio = "") {
  // Example: profileWith(kRoute) gives {"debug": "/tmp/x", "profile": {"route": [<kRoute>]}}, and
  // the audio array is added only when audio is not empty.
  std::string text = R"({"debug": "/tmp/x", "profile": {"route": [)" + route + "]";
  if (!audio.empty()) text += R"(, "audio": [)" + audio + "]";
  return text + "}}";
}

std::string conditioned(const std::string& values) {
  // A route entry mapping a to "1", under a condition built from the given value objects.
  return R"({"destinations": {"a": "1"}, "variables": {"description": "d", "values": [)" + values + "]}}";
}

std::string audioWith(const std::string& values) {
  // An audio entry in /d/, under a condition built from the given value objects.
  return R"({"dir": "/d/", "variables": {"description": "d", "values": [)" + values + "]}}";
}

// Verbose texts the emulator wrote.
std::vector<std::string> verboseLines(const std::string& console) {
  std::vector<std::string> lines;
  std::istringstream in(console);
  std::string line;
  while (std::getline(in, line)) {
    // Keeps lines that start with "verbose " and cuts that 8-character prefix.
    if (line.compare(0, 8, "verbose ") == 0) lines.push_back(line.substr(8));
  }
  return lines;
}

class ProfileTest : public ::testing::Test {
 protected:
  // Loads `json` (NULL: no file) and returns the load's result.
  bool load(const char* json, bool required = true) {
    const std::string path = dir.file("ivr.json");
    // A null json writes nothing, so the load meets a missing file. The required flag is set
    // before every load.
    if (json != nullptr) dir.write("ivr.json", json);
    profile.setProfileRequired(required);
    return profile.load(agi, path.c_str());
  }
  std::vector<std::string> messages() const { return verboseLines(console.str()); }
  std::string path() const { return dir.file("ivr.json"); }

  TempDirectory dir;
  std::ostringstream console;
  OrvaneAgiEmulator agi{console};
  Profile profile;
};

// One load case: the JSON text, the required flag, the expected result, the expected verbose lines
// in order, and how many route and audio entries remain afterwards.
struct LoadCase {
  const char* name;
  std::string json;  // empty: no file
  bool required;
  bool result;
  std::vector<std::string> messages;  // "%s" stands for the path
  size_t routes;
  size_t audios;
};

}  // namespace

TEST_F(ProfileTest, LoadReportsEveryOutcomeWithOneMessage) {
  const std::string routeLoaded = "configuration profile route is loaded  from file %s";
  const std::string audioLoaded = "configuration profile audio is loaded  from file %s";
  const std::string noRoute = "no route or route is not array in configuration profile file %s";
  const std::string badRoute = "failure on parse route profile in configuration profile file %s";
  const std::string badAudio = "failure on parse audio profile in configuration profile file %s";
  const std::string badJson = "failure on load json configuration from profile file %s";
  // 5000 nested brackets are expected to be refused by the JSON reader, giving the same message as
  // broken JSON.
  const std::string deep = std::string(5000, '[') + std::string(5000, ']');
  // The rows show these rules. Elements that are not objects, or that lack a usable destinations
  // object, are skipped. A variables value that is not an object makes the route unconditional. A
  // failing route entry is still counted (the lone entry gives 1), and earlier entries stay. A
  // failing audio entry is left out while earlier audio entries stay. Any failure makes load
  // return false. A profile that is not required turns a missing profile into success with a
  // different message.
  const LoadCase cases[] = {
      {"missing file", "", true, false, {"profile file %s not exists"}, 0, 0},
      {"no JSON", "{\"profile\": ", true, false, {badJson}, 0, 0},
      {"nesting too deep", deep, true, false, {badJson}, 0, 0},
      {"no profile, required", "{\"orvane\": \"x\"}", true, false,
       {"no profile in configuration profile file %s"}, 0, 0},
      {"no profile, not required", "{\"orvane\": \"x\"}", false, true,
       {"no profile in configuration file %s"}, 0, 0},
      {"top level no object", "[1, 2]", true, false, {"no profile in configuration profile file %s"}, 0, 0},
      {"profile no object", "{\"profile\": 5}", true, false, {noRoute}, 0, 0},
      {"no route beside valid audio", std::string("{\"profile\": {\"audio\": [") + kAudio + "]}}", true,
       false, {noRoute}, 0, 0},
      {"route no array", "{\"profile\": {\"route\": {}}}", true, false, {noRoute}, 0, 0},
      {"route only", profileWith(kRoute), true, true, {routeLoaded}, 1, 0},
      {"comments are dropped", "// routes\n" + profileWith(kRoute) + " /* end */", true, true,
       {routeLoaded}, 1, 0},
      {"route and audio", profileWith(kRoute, kAudio), true, true, {routeLoaded, audioLoaded}, 1, 1},
      {"audio no array", R"({"profile": {"route": [], "audio": {}}})", true, false,
       {routeLoaded, "no audio is not array in configuration profile file %s"}, 0, 0},
      {"route elements without usable destinations are skipped",
       profileWith(std::string("1, \"x\", {}, {\"destinations\": [1]}, ") + kRoute), true, true,
       {routeLoaded}, 1, 0},
      {"route variables no object: unconditional entry",
       profileWith(R"({"destinations": {"a": "1"}, "variables": []})"), true, true, {routeLoaded}, 1, 0},
      {"route variables without description",
       profileWith(R"({"destinations": {"a": "1"}, "variables": {"values": []}})"), true, false,
       {badRoute}, 1, 0},
      {"route values no array",
       profileWith(R"({"destinations": {"a": "1"}, "variables": {"description": "d", "values": {}}})"),
       true, false, {badRoute}, 1, 0},
      {"route mark repeated in one entry",
       profileWith(conditioned(R"({"mark": "vip", "value": "1"}, {"mark": "vip", "value": "2"})")), true,
       false, {badRoute}, 1, 0},
      {"same mark in two entries",
       profileWith(conditioned(R"({"mark": "vip", "value": "1"})") + ", " +
                   conditioned(R"({"mark": "vip", "value": "2"})")),
       true, true, {routeLoaded}, 2, 0},
      {"destination value with no text form",
       profileWith(R"({"destinations": {"a": "1", "b": {"c": 1}}})"), true, false, {badRoute}, 1, 0},
      {"entries before a failure stay",
       profileWith(std::string(kRoute) + R"(, {"destinations": {"a": [1]}})"), true, false, {badRoute}, 2,
       0},
      {"audio element no object is skipped", profileWith(kRoute, std::string("7, ") + kAudio), true, true,
       {routeLoaded, audioLoaded}, 1, 1},
      {"audio without variables", profileWith(kRoute, R"({"dir": "/d/"})"), true, false,
       {routeLoaded, badAudio}, 1, 0},
      {"audio dir no text",
       profileWith(kRoute, R"({"dir": 5, "variables": {"description": "d", "values": []}})"), true, false,
       {routeLoaded, badAudio}, 1, 0},
      {"audio description no text",
       profileWith(kRoute, R"({"dir": "/d/", "variables": {"description": 1, "values": []}})"), true,
       false, {routeLoaded, badAudio}, 1, 0},
      {"audio mark repeated: entry not added",
       profileWith(kRoute, std::string(kAudio) + ", " +
                              audioWith(R"({"mark": "a", "value": "1"}, {"mark": "a", "value": "1"})")),
       true, false, {routeLoaded, badAudio}, 1, 1},
  };
  for (const LoadCase& c : cases) {
    // Each row uses its own folder, console and profile, so nothing carries over from earlier rows
    // or from the fixture.
    TempDirectory caseDir;
    std::ostringstream caseConsole;
    OrvaneAgiEmulator caseAgi(caseConsole);
    Profile caseProfile;
    caseProfile.setProfileRequired(c.required);
    const std::string path = caseDir.file("ivr.json");
    if (!c.json.empty()) caseDir.write("ivr.json", c.json);

    EXPECT_EQ(c.result, caseProfile.load(caseAgi, path.c_str())) << c.name;
    std::vector<std::string> expected;
    // Every expected message must hold %s, since replace at the npos that find returns otherwise
    // would throw.
    for (std::string message : c.messages) expected.push_back(message.replace(message.find("%s"), 2, path));
    EXPECT_EQ(expected, verboseLines(caseConsole.str())) << c.name;
    EXPECT_EQ(c.routes, caseProfile.getRoutes().size()) << c.name;
    EXPECT_EQ(c.audios, caseProfile.getAudios().size()) << c.name;
  }
}

TEST_F(ProfileTest, NullPathFailsSilently) {
  // A null path returns false and writes no message, and a new profile counts as required by
  // default.
  EXPECT_FALSE(profile.load(agi, nullptr));
  EXPECT_EQ("", console.str());
  EXPECT_TRUE(Profile().isProfileRequired());
}

TEST_F(ProfileTest, DestinationsReadEveryScalarAsText) {
  // Every scalar destination is kept as text: numbers in their usual form, booleans as true or
  // false, and null as an empty string. An empty mark map works because the only entry has no
  // condition.
  ASSERT_TRUE(load(profileWith(
                       R"({"destinations": {"text": "SIP/1", "int": 1200, "negative": -5, "real": 1.5,
                           "yes": true, "no": false, "none": null}})")
                       .c_str()));
  const CallMarks::Map marks;
  const std::pair<const char*, const char*> expected[] = {
      {"text", "SIP/1"}, {"int", "1200"}, {"negative", "-5"}, {"real", "1.5"},
      {"yes", "true"},   {"no", "false"}, {"none", ""},
  };
  for (const auto& e : expected) EXPECT_STREQ(e.second, profile.getDestination(marks, e.first)) << e.first;
}

TEST_F(ProfileTest, UnconditionalRouteMapsEveryCallAndUnmappedKeysMapToThemselves) {
  ASSERT_TRUE(load(profileWith(kRoute).c_str()));
  const CallMarks::Map marks{{"state", "ready"}};
  // getDestination gives null for a key no entry maps or for a null key. destinationOf falls back
  // to the key itself, or to an empty string for null.
  EXPECT_STREQ("1200", profile.getDestination(marks, "ura_padrao"));
  EXPECT_STREQ("1200", profile.getDestination(CallMarks::Map(), "ura_padrao"));
  EXPECT_EQ(nullptr, profile.getDestination(marks, "50001"));
  EXPECT_EQ(nullptr, profile.getDestination(marks, nullptr));
  EXPECT_EQ("1200", profile.destinationOf(marks, "ura_padrao"));
  EXPECT_EQ("50001", profile.destinationOf(marks, "50001"));
  EXPECT_EQ("", profile.destinationOf(marks, ""));
  EXPECT_EQ("", profile.destinationOf(marks, nullptr));
}

TEST_F(ProfileTest, RouteEntriesAreTriedInFileOrder) {
  ASSERT_TRUE(load(profileWith(
                       R"({"destinations": {"ura_padrao": "1300"},
                           "variables": {"description": "pj", "values": [{"mark": "type", "value": "pj"}]}},
                          {"destinations": {"fila_cobranca": "1705"},
                           "variables": {"description": "vip", "values": [{"mark": "vip", "value": "1"}]}},
                          {"destinations": {"ura_padrao": "1200", "fila_cobranca": "1700"}})")
                       .c_str()));
  struct Case {
    CallMarks::Map marks;
    const char* key;
    const char* target;
  };
  // Marks with type pj match the first entry, so ura_padrao gives 1300. "PJ" or "pj " fail the
  // exact compare and fall to the last entry's 1200. For fila_cobranca with vip 1, the first entry
  // matches but does not map the key, so the second gives 1705; without vip the third gives 1700.
  const Case cases[] = {
      {{{"state", "ready"}, {"type", "pj"}}, "ura_padrao", "1300"},
      {{{"state", "ready"}, {"type", "pf"}}, "ura_padrao", "1200"},
      {{{"state", "ready"}, {"type", "PJ"}}, "ura_padrao", "1200"},
      {{{"type", "pj "}}, "ura_padrao", "1200"},
      {{}, "ura_padrao", "1200"},
      // A matching entry that does not map the key passes it on.
      {{{"type", "pj"}, {"vip", "1"}}, "fila_cobranca", "1705"},
      {{{"type", "pj"}}, "fila_cobranca", "1700"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.target, profile.getDestination(c.marks, c.key)) << c.key;
}

TEST_F(ProfileTest, ConditionsNeedEveryRequiredMark) {
  // Of six values only three are kept. The bare string, the non-text mark and the mark without a
  // value are dropped, while an empty mark with an empty value counts.
  ASSERT_TRUE(load(profileWith(conditioned(R"({"mark": "vip", "value": "1"}, {"mark": "type", "value": "pj"},
                                              "skipped", {"mark": 1, "value": "x"}, {"mark": "z"},
                                              {"mark": "", "value": ""})"))
                       .c_str()));
  const ProfileCondition& condition = profile.getRoutes().at(0)->getCondition();
  EXPECT_EQ("d", condition.getDescription());
  ASSERT_EQ(3u, condition.getVariables().size());
  // match needs every kept pair present with the exact value, and extra marks such as other are
  // ignored.
  EXPECT_TRUE(condition.match({{"vip", "1"}, {"type", "pj"}, {"", ""}, {"other", "x"}}));
  EXPECT_FALSE(condition.match({{"vip", "1"}, {"type", "pj"}}));
  EXPECT_FALSE(condition.match({{"vip", "1"}, {"", ""}}));
  EXPECT_FALSE(condition.match({{"vip", "1 "}, {"type", "pj"}, {"", ""}}));
}

TEST_F(ProfileTest, PriorityIsKeptAndOneUnlessAnUnsignedInteger) {
  ASSERT_TRUE(load(profileWith(conditioned(
                                   R"({"mark": "a", "value": "1"}, {"mark": "b", "value": "1", "priority": 5},
                                      {"mark": "c", "value": "1", "priority": "7"},
                                      {"mark": "d", "value": "1", "priority": -2},
                                      {"mark": "e", "value": "1", "priority": 2.5})"))
                       .c_str()));
  const auto& variables = profile.getRoutes().at(0)->getCondition().getVariables();
  ASSERT_EQ(5u, variables.size());
  // Priority is 1 unless given as a non-negative whole number, so "7", -2 and 2.5 all give 1.
  const unsigned int priorities[] = {1, 5, 1, 1, 1};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(priorities[i], variables[i]->getPriority()) << variables[i]->getMark();
}

TEST_F(ProfileTest, AudioDirectoryFollowsTheMarks) {
  ASSERT_TRUE(load(profileWith(kRoute, std::string(kAudio) + ", " +
                                          R"({"dir": "/var/audios/pj/", "variables": {"description": "pj",
                                              "values": [{"mark": "type", "value": "pj"}]}},
                                             {"dir": "/var/audios/all/", "variables": {"description": "all",
                                              "values": [{"mark": "vip", "value": "1"}]}})")
                       .c_str()));
  // Audio entries are tried in file order. vip 1 with type pj still picks the vip folder because
  // it is listed first, pj alone picks the second, and the plain marks match nothing, so
  // getAudioDir gives null.
  const CallMarks::Map vip{{"state", "ready"}, {"vip", "1"}, {"type", "pj"}};
  const CallMarks::Map pj{{"state", "ready"}, {"type", "pj"}};
  const CallMarks::Map plain{{"state", "ready"}};
  EXPECT_STREQ("/var/audios/vip/", profile.getAudioDir(vip));
  EXPECT_STREQ("/var/audios/pj/", profile.getAudioDir(pj));
  EXPECT_EQ(nullptr, profile.getAudioDir(plain));
  // audioPathOf joins the matched folder and the name. With no match, or with a null name, it uses
  // the fixed default folder. An empty name gives the matched folder alone.
  EXPECT_EQ("/var/audios/vip/u4-01", profile.audioPathOf(vip, "u4-01"));
  EXPECT_EQ("/etc/vexorn/orvane/audios/u4-01", profile.audioPathOf(plain, "u4-01"));
  EXPECT_EQ("/var/audios/vip/", profile.audioPathOf(vip, ""));
  EXPECT_EQ("/etc/vexorn/orvane/audios/", profile.audioPathOf(vip, nullptr));
}

TEST(ProfileEntriesTest, RepeatedMarksAndKeysKeepTheFirst) {
  ProfileCondition condition;
  // A repeated mark is refused with false, and the first value and priority are kept.
  EXPECT_TRUE(condition.setCondition("vip", "1"));
  EXPECT_FALSE(condition.setCondition("vip", "2", 9));
  ASSERT_EQ(1u, condition.getVariables().size());
  EXPECT_EQ("1", condition.getVariables()[0]->getValue());
  EXPECT_EQ(1u, condition.getVariables()[0]->getPriority());
  // A condition with no values matches any marks, even none.
  EXPECT_TRUE(ProfileCondition().match({}));

  ProfileDestination route;
  EXPECT_TRUE(route.setDestination("ura_padrao", "1200"));
  // A repeated key is refused, and the first target is kept.
  EXPECT_FALSE(route.setDestination("ura_padrao", "1300"));
  route.getCondition().setCondition("type", "pj");
  // With no marks given, the lookup is expected to return the mapping even though the entry now
  // has a condition. With marks given, it must honour the condition.
  EXPECT_STREQ("1200", route.getDestination("ura_padrao"));
  EXPECT_EQ(nullptr, route.getDestination("ura_padrao", {{"type", "pf"}}));
  EXPECT_STREQ("1200", route.getDestination("ura_padrao", {{"type", "pj"}}));
  EXPECT_EQ(nullptr, route.getDestination(nullptr));
}
