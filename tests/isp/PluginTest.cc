// The ISP module outside a call: configuration, add-on endpoints, helpers,
// and the failure catch of play.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include "AgiTestSupport.h"
#include "IspTestSupport.h"
#include "TempDirectory.h"
#include "isp/Dorvik.h"
#include "isp/Plugin.h"
#include "isp/Quellbrook.h"
#include "isp/Varnick.h"

namespace {

// Tests Plugin and its add-ons Quellbrook, Dorvik and Varnick outside a call. It covers loading
// the JSON configuration file, the endpoint paths each add-on builds from the plugin driver and
// id, the static helpers, profile and mark lookups, and how play reports failures. Each test
// writes its files into a temporary directory, drives the module through a scripted AGI and
// compares the VERBOSE and NoOp texts sent. The shared configuration sets base URI, token, escape
// code, language, default context, debug log, plugin data and two features, but has no profile.
const char* const kConfiguration = R"({
  "ignoreEmptyBarCode": true, "orvane": "http://127.0.0.1:9", "token": "tk", "escapeCode": "999",
  "language": "pt_BR", "defaultContext": "isp-ctx", "debug": "/tmp/isp-debug.log",
  "plugin": {"driver": "ixc", "id": "7"},
  "feature": {"eventManager": "no", "recall": false}
})";

struct Endpoints {
  const char* build;
  std::vector<std::string> paths;  // document, phone, unlock, send, protocol, ticket, identification
};

// Collects the seven endpoint getters in the fixed order document, phone, unlock, send, protocol,
// ticket, identification, matching the expected lists below.
std::vector<std::string> endpointsOf(const Plugin& plugin) {
  return {plugin.getEndpointFindClientByDocument(), plugin.getEndpointFindClientByPhone(),
          plugin.getEndpointFindClientUnlock(),     plugin.getEndpointFindInvoiceSend(),
          plugin.getEndpointSendProtocol(),         plugin.getEndpointExternalProtocol(),
          plugin.getEndpointSaveIdentification()};
}

// A module whose start marks can raise what a test asks for.
class RaisingPlugin final : public Plugin {
 public:
  // Throws an int or a std::runtime_error for the two raise arguments and hands every other
  // argument to the base reader, so play meets both kinds of failure while reading its arguments.
  void onReadArgument(const char* argument) override {
    if (std::strcmp(argument, "raise:other") == 0) throw 42;
    if (std::strcmp(argument, "raise:std") == 0) throw std::runtime_error("boom");
    Plugin::onReadArgument(argument);
  }
};

}  // namespace

TEST(PluginTest, ConfigurationKeysInOrderAndEachAddOnsEndpoints) {
  TempDirectory dir;
  const std::string path = dir.write("ivr.json", kConfiguration);
  const std::string p = "/service/v1/isp/ixc/7";
  const std::string id = "/service/v1/identification";
  Quellbrook quellbrook;
  Dorvik dorvik;
  Varnick varnick;
  const struct {
    Plugin* plugin;
    std::vector<std::string> paths;
  } builds[] = {
      {&quellbrook, {p + "/document/", p + "/phone/", p + "/unlock", p + "/send", p + "/protocol", p + "/ticket", id}},
      {&dorvik, {p + "/document/", p + "/phone/", p + "/unlock", p + "/send", p + "/protocol", p + "/ticket", id}},
      {&varnick, {p + "/document/", p + "/phone/", p + "/unlock", p + "/send", "", "", id}},
  };
  // Each add-on gets a fresh scripted session; Varnick builds no protocol or ticket endpoint, so
  // those two read as empty.
  for (const auto& build : builds) {
    ScriptedAgi scripted("agi_callerid: 1\n", {});
    // Set before loading to show that a file lacking this key turns the flag off.
    scripted.agi().setCheckIsDigitDocument(true);
    build.plugin->loadConfiguration(scripted.agi(), path.c_str());
    EXPECT_EQ(endpointsOf(*build.plugin), build.paths);
    EXPECT_EQ(build.plugin->getBaseUri(), "http://127.0.0.1:9");
    EXPECT_EQ(build.plugin->getAccessToken(), "tk");
    EXPECT_EQ(build.plugin->getEscapeCode(), "999");
    EXPECT_EQ(build.plugin->getPluginDriver(), "ixc");
    EXPECT_EQ(build.plugin->getPluginId(), "7");
    EXPECT_EQ(build.plugin->getModuleName(), "plugin");
    EXPECT_STREQ(scripted.agi().getDefaultContext(), "isp-ctx");
    EXPECT_STREQ(scripted.agi().getDebugLogger(), "/tmp/isp-debug.log");
    // Absent from the file: the flag is reset.
    EXPECT_FALSE(scripted.agi().getCheckIsDigitDocument());
    ASSERT_NE(build.plugin->getFeatures(), nullptr);
    EXPECT_TRUE(build.plugin->getFeatures()->eventManager);  // "no" is no boolean
    EXPECT_FALSE(build.plugin->getFeatures()->recall);
    // sendInvoice is absent from the file and still reads true.
    EXPECT_TRUE(build.plugin->getFeatures()->sendInvoice);
    ASSERT_NE(build.plugin->getHttp(), nullptr);
    // The language command goes out while the file is read.
    EXPECT_EQ(logTexts(scripted.lines()),
              (std::vector<std::string>{"Changing language to pt_BR", "success on load plugin data",
                                        "no profile in configuration file " + path}));
    // The language is set on the channel as the second command sent.
    EXPECT_EQ(scripted.lines().at(1), "EXEC Set CHANNEL(language)=pt_BR");
  }
}

TEST(PluginTest, ConfigurationFailures) {
  TempDirectory dir;
  const struct {
    const char* text;  // nullptr: no file
    std::vector<std::string> lines;
  } cases[] = {
      {nullptr, {"configuration file DIR/ivr.json not exists"}},
      {"{not json", {"failure on load json configuration from file DIR/ivr.json"}},
      {R"({"plugin": {"driver": "ixc"}})",
       {"failure on load plugin data", "no profile in configuration file DIR/ivr.json"}},
      {R"({"plugin": {"driver": "ixc", "id": "7"}, "profile": {"audio": []}})",
       {"success on load plugin data", "no route or route is not array in configuration profile file DIR/ivr.json",
        "failure on load profile"}},
  };
  // Each case starts with no file and writes one only when text is given; DIR in an expected line
  // is replaced with the directory path before comparing.
  for (const auto& entry : cases) {
    std::remove(dir.file("ivr.json").c_str());
    if (entry.text != nullptr) dir.write("ivr.json", entry.text);
    Quellbrook plugin;
    ScriptedAgi scripted("agi_callerid: 1\n", {});
    plugin.loadConfiguration(scripted.agi(), dir.file("ivr.json").c_str());
    std::vector<std::string> expected;
    for (std::string line : entry.lines) {
      if (line.find("DIR") != std::string::npos) line.replace(line.find("DIR"), 3, dir.path());
      expected.push_back(line);
    }
    EXPECT_EQ(logTexts(scripted.lines()), expected);
    // Only the last case counts as loaded: its plugin data succeeded even though the profile
    // failed, so endpoints depend on the plugin data alone and stay empty for a missing file, bad
    // JSON or a missing id.
    const bool loaded = expected.size() > 1 && expected[0] == "success on load plugin data";
    EXPECT_EQ(plugin.getEndpointFindClientByDocument().empty(), !loaded);
  }
}

TEST(PluginTest, HelpersAndDestinationKeys) {
  // Only leading digits are kept: "123-A" gives "123", while "A12", which starts with a letter,
  // gives empty text.
  EXPECT_EQ(Plugin::extractOnlyNumber("123-A"), "123");
  EXPECT_EQ(Plugin::extractOnlyNumber("A12"), "");
  EXPECT_EQ(Plugin::extractOnlyNumber(""), "");
  struct tm broken = {};
  broken.tm_year = 2021 - 1900;
  broken.tm_mon = 2;
  broken.tm_mday = 15;
  broken.tm_hour = 10;
  broken.tm_min = 20;
  broken.tm_sec = 30;
  // A tm_isdst of -1 lets mktime decide daylight saving, so the built time reads back with hour
  // 10.
  broken.tm_isdst = -1;
  const time_t when = mktime(&broken);
  const struct {
    char part;
    int value;
  } parts[] = {{'H', 10}, {'d', 15}, {'i', 20}, {'m', 3}, {'s', 30}, {'y', 2021}, {'x', -1}};
  // H, d, i, m, s and y give hour, day, minute, month counted from 1, second and full year, so
  // tm_mon 2 reads as 3; an unknown letter gives -1.
  for (const auto& entry : parts) EXPECT_EQ(Plugin::getDatePart(entry.part, when), entry.value) << entry.part;
  // Each destination from the first up to DestinationBlockedInvoiceSent maps to 50001 plus its
  // index; the third, for example, gives "50003".
  for (int n = 0; n <= DestinationBlockedInvoiceSent; ++n) {
    EXPECT_EQ(Plugin::getDestinationValue(static_cast<IvrDestination>(n)), std::to_string(50001 + n));
  }

  Quellbrook plugin;
  // Audio names are appended to the fixed audio directory, and an empty name gives the directory
  // itself; destinations come back unchanged.
  EXPECT_EQ(plugin.getProfileAudio(""), "/etc/vexorn/orvane/audios/");
  EXPECT_EQ(plugin.getProfileAudio("Dorvik-u4-01"), "/etc/vexorn/orvane/audios/Dorvik-u4-01");
  EXPECT_EQ(plugin.getProfileDestination(""), "");
  EXPECT_EQ(plugin.getProfileDestination("50007"), "50007");
  // The argument "mark::header-varnick:vk" stores the mark header-varnick with the value vk.
  plugin.onReadArgument("mark::header-varnick:vk");
  EXPECT_STREQ(plugin.getMark("header-varnick"), "vk");
  EXPECT_EQ(plugin.getMark("none"), nullptr);
  // Renaming with null keeps the module name "plugin".
  plugin.rename(nullptr);
  EXPECT_EQ(plugin.getModuleName(), "plugin");
}

TEST(PluginTest, EveryFailureInsidePlayIsCaughtAndLogged) {
  TempDirectory dir;
  const struct {
    const char* var1;
    const char* text;
  } cases[] = {
      {"raise:std", "boom"},
      {"raise:other", "unknown exception"},
      {"mark::a:b", "endpoints find client by document, invoice send and client unlock are required"},
  };
  // Each case removes the debug log first, so the read compares only this run's text; var1 carries
  // the argument that RaisingPlugin reacts to.
  for (const auto& entry : cases) {
    std::remove(dir.file("debug.log").c_str());
    ScriptedAgi scripted(std::string("agi_callerid: 1\nvar1: ") + entry.var1 + "\n", {});
    scripted.agi().setDebugLogger(dir.file("debug.log").c_str());
    RaisingPlugin plugin;
    plugin.play(scripted.agi());
    const std::vector<std::string> texts = logTexts(scripted.lines());
    ASSERT_FALSE(texts.empty());
    // The last logged text and the debug file both hold the failure text: what() for a std
    // exception, "unknown exception" for anything else, and the endpoint message when no
    // configuration was loaded.
    EXPECT_EQ(texts.back(), entry.text);
    EXPECT_EQ(dir.read("debug.log"), entry.text);
    // No failing case sends ANSWER, so the call is never answered.
    for (const std::string& line : scripted.lines()) EXPECT_NE(line, "ANSWER");
  }
}
