/*
 * Checks how TemplateLoader turns an XML file into an OrvaneAgiTemplate. A parameterized suite
 * feeds each entry of a table of malformed documents through the loader and expects a null result.
 * Single tests check the values read from a full document, the defaults of unset step attributes,
 * how the sound directory and the file name are adjusted, and that the singleton can be deleted
 * and fetched again. Each document is written into a TempDirectory built with
 * TempDirectory::Enter, and every loaded template is owned by the unique_ptr the helper returns.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <ostream>
#include <string>

#include "PlayerTestSupport.h"
#include "data/OrvaneAgiDataSource.h"
#include "data/OrvaneAgiRESTFul.h"
#include "player/OptionAction.h"
#include "player/SpeakFormat.h"
#include "player/StepType.h"
#include "player/TemplateLoader.h"

namespace {

// Writes `xml` into `dir` under `file` and passes the name writeTemplate returns to the loader's
// singleton. The unique_ptr adopts the raw pointer fromXml returns, so the caller owns the
// template. A refused document yields an empty pointer, which compares equal to nullptr in the
// tests.
std::unique_ptr<OrvaneAgiTemplate> load(const TempDirectory& dir, const std::string& xml,
                                        const std::string& file = "t.xml") {
  const std::string name = writeTemplate(dir, file, xml);
  return std::unique_ptr<OrvaneAgiTemplate>(TemplateLoader::getInstance()->fromXml(name.c_str()));
}

// One refused document: `what` labels the case in failure messages and in the generated test name,
// and `xml` is the text written to the file.
struct Malformed {
  const char* what;
  const char* xml;
};

const std::string kStepMain = "<steps id=\"main\"><step type=\"playback\" audio=\"a\"/></steps>";

// Each entry breaks one rule on element names, attributes, children or element order. The last
// entry shows that a fault after a well-formed block still refuses the whole document rather than
// keeping what was read before it.
const Malformed MALFORMED[] = {
    {"not XML", "this is not xml"},
    {"root of another name", "<ivr><steps id=\"main\"/></ivr>"},
    {"unknown root child", "<orvane-agi><menu/></orvane-agi>"},
    {"language with another attribute", "<orvane-agi><language lang=\"pt_BR\"/></orvane-agi>"},
    {"sound-dir with another attribute", "<orvane-agi><sound-dir dir=\"/x\"/></orvane-agi>"},
    {"context with value instead of default", "<orvane-agi><context value=\"c\"/></orvane-agi>"},
    {"language holding an element", "<orvane-agi><language value=\"en\"><value/></language></orvane-agi>"},
    {"block without id", "<orvane-agi><steps value=\"0\"/></orvane-agi>"},
    {"block attribute in other case", "<orvane-agi><steps id=\"main\" lessthan=\"2\"/></orvane-agi>"},
    {"block attribute spelled loop_variable", "<orvane-agi><steps id=\"main\" loop_variable=\"w\"/></orvane-agi>"},
    {"block holding another element", "<orvane-agi><steps id=\"main\"><options/></steps></orvane-agi>"},
    {"step without type", "<orvane-agi><steps id=\"main\"><step audio=\"a\"/></steps></orvane-agi>"},
    {"step type in capitals", "<orvane-agi><steps id=\"main\"><step type=\"Playback\"/></steps></orvane-agi>"},
    {"step type unknown", "<orvane-agi><steps id=\"main\"><step type=\"record\"/></steps></orvane-agi>"},
    {"step attribute name", "<orvane-agi><steps id=\"main\"><step type=\"set\" name=\"x\"/></steps></orvane-agi>"},
    {"step attribute dataSource", "<orvane-agi><steps id=\"main\"><step type=\"query\" dataSource=\"d\"/></steps></orvane-agi>"},
    {"step child unknown", "<orvane-agi><steps id=\"main\"><step type=\"set\"><value/></step></steps></orvane-agi>"},
    {"headers after options",
     "<orvane-agi><steps id=\"main\"><step type=\"options\"><options variable=\"v\"><option eq=\"1\">x</option>"
     "</options><headers/></step></steps></orvane-agi>"},
    {"two menus",
     "<orvane-agi><steps id=\"main\"><step type=\"options\"><options variable=\"v\"><option>x</option></options>"
     "<options variable=\"v\"><option>y</option></options></step></steps></orvane-agi>"},
    {"menu of whitespace and comments",
     "<orvane-agi><steps id=\"main\"><step type=\"options\"><options variable=\"v\">\n  <!-- none -->\n  "
     "</options></step></steps></orvane-agi>"},
    {"menu holding another element",
     "<orvane-agi><steps id=\"main\"><step type=\"options\"><options variable=\"v\"><item/></options>"
     "</step></steps></orvane-agi>"},
    {"menu attribute unknown",
     "<orvane-agi><steps id=\"main\"><step type=\"options\"><options var=\"v\"><option/></options>"
     "</step></steps></orvane-agi>"},
    {"option holding an element",
     "<orvane-agi><steps id=\"main\"><step type=\"options\"><options variable=\"v\"><option eq=\"1\">a<b/></option>"
     "</options></step></steps></orvane-agi>"},
    {"option attribute unknown",
     "<orvane-agi><steps id=\"main\"><step type=\"options\"><options variable=\"v\"><option le=\"1\"/></options>"
     "</step></steps></orvane-agi>"},
    {"header with another attribute",
     "<orvane-agi><steps id=\"main\"><step type=\"rest\"><headers><header field=\"A\" value=\"b\" name=\"c\"/>"
     "</headers></step></steps></orvane-agi>"},
    {"parameters holding a header",
     "<orvane-agi><steps id=\"main\"><step type=\"rest\"><parameters><header field=\"A\" value=\"b\"/>"
     "</parameters></step></steps></orvane-agi>"},
    {"data-sources with an attribute", "<orvane-agi><data-sources alias=\"a\"/></orvane-agi>"},
    {"data-sources holding another element", "<orvane-agi><data-sources><source alias=\"a\"/></data-sources></orvane-agi>"},
    {"data source without alias", "<orvane-agi><data-sources><data-source type=\"rest\"/></data-sources></orvane-agi>"},
    {"data source attribute unknown",
     "<orvane-agi><data-sources><data-source alias=\"a\" schema=\"s\"/></data-sources></orvane-agi>"},
    {"error after a valid block", "<orvane-agi><steps id=\"main\"/><steps/></orvane-agi>"},
};

// gtest finds PrintTo by argument-dependent lookup in this namespace when it prints a parameter.
// Printing only `what` keeps the raw XML out of the output.
void PrintTo(const Malformed& entry, std::ostream* out) { *out << entry.what; }

class MalformedTemplate : public ::testing::TestWithParam<Malformed> {};

// Each case writes its document into a fresh directory, and the streamed `what` repeats the case
// label next to a failed assertion.
TEST_P(MalformedTemplate, IsRefused) {
  TempDirectory dir(TempDirectory::Enter);
  EXPECT_EQ(load(dir, GetParam().xml), nullptr) << GetParam().what;
}

// Builds a test name from `what` by turning every character that is not a letter or digit into an
// underscore, because gtest accepts only those in parameter names. For example, "not XML" becomes
// "not_XML". The unsigned char cast keeps isalnum defined for bytes above 127.
std::string caseName(const ::testing::TestParamInfo<Malformed>& info) {
  std::string name;
  for (const char* c = info.param.what; *c != '\0'; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

// Creates one IsRefused test per table entry, named by caseName and grouped under the prefix
// Loader.
INSTANTIATE_TEST_SUITE_P(Loader, MalformedTemplate, ::testing::ValuesIn(MALFORMED), caseName);

// fromXml must answer both a null name and a name that matches no file with null. No directory is
// entered here, so the second name is looked up relative to the process's current directory.
TEST(TemplateLoader, MissingFileAndNullNameGiveNull) {
  EXPECT_EQ(TemplateLoader::getInstance()->fromXml(nullptr), nullptr);
  EXPECT_EQ(TemplateLoader::getInstance()->fromXml("no-such-template-here"), nullptr);
}

// One document exercises every setting and shows how repeats are resolved: a later language
// replaces an earlier one, while a repeated data-source alias or steps id keeps the first.
TEST(TemplateLoader, ReadsSettingsBlocksAndDefaults) {
  TempDirectory dir(TempDirectory::Enter);
  std::unique_ptr<OrvaneAgiTemplate> loaded = load(dir, R"(<?xml version="1.0"?>
<orvane-agi version="3">
  <sound-dir value="/var/sounds/"/>
  <language value="en"/>
  <language value="pt_BR"/>
  <language/>
  <context default="ivr-main"/>
  <data-sources>
    <data-source alias="crm" type="database" driver="pgsql" hostname="127.0.0.1" port="5432"/>
    <data-source alias="crm" type="rest" hostname="http://second"/>
  </data-sources>
  <steps id="main" value="2" lessThan="_${tries}" variable="i" failure="retry"
         loop="_${r.items}" loop-variable="w" data-source="api">
    <step type="playback" audio="welcome" key="k"/>
    <step type="speak" variable="n"/>
    <step type="rest" data-source="api" variable="r" method="PoSt" url="/x?y=1" length="7" timeout="9"
          attempts="3" position="5">
      <headers><header field="Accept" value="application/json"/></headers>
      <parameters><Parameter field="page" value="1"/></parameters>
      <options variable="choice" field="f">
        <option eq="1" action="jump" context="ivr-sales" extension="100" priority="2">sales</option>
        <option gt="3" lt="9" action="dial">other</option>
        <option>fallback</option>
      </options>
    </step>
  </steps>
  <steps id="main"><step type="hangup"/></steps>
</orvane-agi>
)");
  // Stops the test before any getter is called on a null template.
  ASSERT_NE(loaded, nullptr);
  // The stored filename is the relative path "./t.xml", not the bare name.
  EXPECT_STREQ(loaded->getFilename(), "./t.xml");
  // The single trailing slash of "/var/sounds/" is removed.
  EXPECT_STREQ(loaded->getSoundDir(), "/var/sounds");
  EXPECT_STREQ(loaded->getLanguage(), "pt_BR");  // the last element wins; one without attribute sets nothing
  EXPECT_STREQ(loaded->getContext(), "ivr-main");

  // Two sources share the alias "crm", yet only one entry remains.
  ASSERT_EQ(loaded->getDataSources().size(), 1u);
  OrvaneAgiDataSource* crm = loaded->getDataSource("crm");
  ASSERT_NE(crm, nullptr);
  EXPECT_EQ(crm->getType(), DataSourceDatabase);  // the first source of an alias stays
  // A null alias gives null.
  EXPECT_EQ(loaded->getDataSource(nullptr), nullptr);

  OrvaneAgiSteps* main = loaded->getSteps("main");
  ASSERT_NE(main, nullptr);
  // Block ids are matched with case, so "Main" finds nothing.
  EXPECT_EQ(loaded->getSteps("Main"), nullptr);
  ASSERT_EQ(main->getSteps().size(), 3u);  // the first block of an id stays
  // The block's `value` attribute "2" is read back as the number 2.
  EXPECT_EQ(main->getContent(), 2);
  // Text holding ${...} is stored verbatim; nothing is substituted at load time.
  EXPECT_STREQ(main->getLessThan(), "_${tries}");
  EXPECT_STREQ(main->getVariable(), "i");
  EXPECT_STREQ(main->getFailure(), "retry");
  EXPECT_STREQ(main->getLoop(), "_${r.items}");
  EXPECT_STREQ(main->getLoopVariable(), "w");
  EXPECT_STREQ(main->getDataSource(), "api");

  // This step sets only type, audio and key, so its other getters show the defaults: timeout -1,
  // one attempt, length 4, position -1, priority "1", and no content or menu.
  OrvaneAgiStep* playback = main->getSteps()[0].get();
  EXPECT_EQ(playback->getType(), STEP_PLAYBACK);
  EXPECT_STREQ(playback->getTypeString(), "playback");
  EXPECT_STREQ(playback->getKey(), "k");
  EXPECT_EQ(playback->getSpeakFormat(), SPEAK_UNSUPPORTED);
  EXPECT_EQ(playback->getTimeout(), -1);
  EXPECT_EQ(playback->getAttempts(), 1);
  EXPECT_EQ(playback->getLength(), 4);
  EXPECT_EQ(playback->getPosition(), -1);
  EXPECT_STREQ(playback->getPriority(), "1");
  EXPECT_EQ(playback->getContent(), nullptr);
  EXPECT_EQ(playback->getOptions(), nullptr);
  // A rest object exists even on a step whose type is playback.
  ASSERT_NE(playback->getRest(), nullptr);

  // A speak step with no format attribute also reports SPEAK_UNSUPPORTED.
  EXPECT_EQ(main->getSteps()[1]->getSpeakFormat(), SPEAK_UNSUPPORTED);

  OrvaneAgiStep* rest = main->getSteps()[2].get();
  EXPECT_EQ(rest->getType(), STEP_REST);
  // The mixed-case method "PoSt" is accepted and stored as 1.
  EXPECT_EQ(rest->getRest()->getMethod(), 1);
  EXPECT_STREQ(rest->getRest()->getUrl(), "/x?y=1");
  EXPECT_EQ(rest->getRest()->getHeaders().at("Accept"), "application/json");
  // A child written "Parameter", with a capital P, is still read into the parameters map.
  EXPECT_EQ(rest->getRest()->getParameters().at("page"), "1");
  EXPECT_EQ(rest->getLength(), 7);
  EXPECT_EQ(rest->getTimeout(), 9);
  EXPECT_EQ(rest->getAttempts(), 3);
  EXPECT_EQ(rest->getPosition(), 5);
  ASSERT_NE(rest->getContent(), nullptr);
  // The content is the whole text of the element and its children, untrimmed.
  EXPECT_NE(std::string(rest->getContent()).find("\n      "), std::string::npos);
  // The option texts nested in the step, such as "sales", are part of that content.
  EXPECT_NE(std::string(rest->getContent()).find("sales"), std::string::npos);

  OrvaneAgiOptions* menu = rest->getOptions();
  ASSERT_NE(menu, nullptr);
  EXPECT_STREQ(menu->getVariable(), "choice");
  EXPECT_STREQ(menu->getField(), "f");
  ASSERT_EQ(menu->getOptions().size(), 3u);
  OrvaneAgiOption* sales = menu->getOptions()[0].get();
  // Each option keeps its comparison attributes as strings, so eq="1" stays "1".
  EXPECT_STREQ(sales->getEqual(), "1");
  EXPECT_EQ(sales->getAction(), OPTION_JUMP);
  EXPECT_STREQ(sales->getContext(), "ivr-sales");
  EXPECT_STREQ(sales->getContent(), "sales");
  EXPECT_STREQ(sales->getPriority(), "2");
  // An option whose action is "dial" is stored with OPTION_NONE.
  EXPECT_EQ(menu->getOptions()[1]->getAction(), OPTION_NONE);
  EXPECT_STREQ(menu->getOptions()[1]->getGreaterThan(), "3");
  EXPECT_STREQ(menu->getOptions()[1]->getLessThan(), "9");
  // An option with no action attribute gets OPTION_TRANSFER and priority "1".
  EXPECT_EQ(menu->getOptions()[2]->getAction(), OPTION_TRANSFER);
  EXPECT_STREQ(menu->getOptions()[2]->getPriority(), "1");
}

// Exactly one trailing slash or backslash is removed. "/var/sounds//" keeps one slash,
// "c:\sounds\" loses its backslash, an empty value stays empty, and "/" alone becomes empty.
TEST(TemplateLoader, SoundDirLosesOneTrailingSeparator) {
  TempDirectory dir(TempDirectory::Enter);
  const std::pair<const char*, const char*> cases[] = {
      {"/var/sounds//", "/var/sounds/"}, {"c:\\sounds\\", "c:\\sounds"}, {"", ""}, {"/", ""}};
  // Every case writes under the same name, t.xml, in the same directory before loading it.
  for (const auto& entry : cases) {
    std::unique_ptr<OrvaneAgiTemplate> loaded =
        load(dir, templateXml(std::string("<sound-dir value=\"") + entry.first + "\"/>"));
    ASSERT_NE(loaded, nullptr) << entry.first;
    EXPECT_STREQ(loaded->getSoundDir(), entry.second) << entry.first;
  }
}

// A name without a dot gets ".xml" appended, so "menu" loads menu.xml, while "menu.night" is
// opened as given. The two files start with different steps, so the last assertion shows which
// file was read.
TEST(TemplateLoader, NameWithoutDotGetsXmlAndNameWithDotIsTakenAsIs) {
  TempDirectory dir(TempDirectory::Enter);
  dir.write("menu.xml", mainBlock("<step type=\"hangup\"/>"));
  dir.write("menu.night", mainBlock("<step type=\"answer\"/>"));
  std::unique_ptr<OrvaneAgiTemplate> plain(TemplateLoader::getInstance()->fromXml("menu"));
  ASSERT_NE(plain, nullptr);
  EXPECT_STREQ(plain->getFilename(), "./menu.xml");
  std::unique_ptr<OrvaneAgiTemplate> dotted(
      TemplateLoader::getInstance()->fromXml("menu.night"));
  ASSERT_NE(dotted, nullptr);
  EXPECT_EQ(dotted->getSteps("main")->getSteps()[0]->getType(), STEP_ANSWER);
}

// The singleton may be deleted by its user, and the next getInstance call must then create a new
// instance. The final delete releases the instance this test created.
TEST(TemplateLoader, DeletedInstanceIsNotHandedOutAgain) {
  TemplateLoader* first = TemplateLoader::getInstance();
  delete first;
  TempDirectory dir(TempDirectory::Enter);
  // A fresh instance works (a freed one would be caught by the sanitizer).
  EXPECT_NE(load(dir, mainBlock("")), nullptr);
  delete TemplateLoader::getInstance();
}

}  // namespace
