/*
 * Tests how Manager takes its settings from parsed JSON (fromJson) or from a file (load). A
 * describe() helper renders every getter on one line. The tests cover defaults and type
 * conversions, the channel technology check, access keys and the shipped sample file. They also
 * check that unreadable files or values end in an OrvaneAgiException with code 500.
 */
#include "web/Manager.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <string>

#include "TempDirectory.h"
#include "agi/OrvaneAgiException.h"

namespace {

// A malformed test document fails the test here, but parsing still returns the value it produced.
Json::Value parse(const std::string& text) {
  Json::Value root;
  Json::Reader reader;
  EXPECT_TRUE(reader.parse(text, root)) << text;
  return root;
}

std::string show(const char* text) { return text == nullptr ? "<null>" : text; }

// Every setting of a Manager on one line, NULL shown as <null>.
std::string describe(const Manager& m) {
  // Order: AMI user, secret, host, port, recordings dir, context, prefix, then database driver,
  // user, secret, host, name, port, call-info procedure and record-file procedure.
  return show(m.getAmiUsername()) + "|" + show(m.getAmiSecret()) + "|" + show(m.getAmiHostname()) +
         "|" + std::to_string(m.getAmiPort()) + "|" + show(m.getDirRecord()) + "|" +
         show(m.getContext()) + "|" + show(m.getPrefix()) + "|" + show(m.getDbDriver()) + "|" +
         show(m.getDbUsername()) + "|" + show(m.getDbSecret()) + "|" + show(m.getDbHostname()) +
         "|" + show(m.getDbName()) + "|" + std::to_string(m.getDbPort()) + "|" +
         show(m.getSpCallInfo()) + "|" + show(m.getSpRecordFile());
}

TEST(ManagerTest, MembersDefaultsAndConversions) {
  // AMI host and port, recordings directory, context "default", and an empty prefix that the
  // following "|" closes.
  const std::string defaults = "127.0.0.1|5038|/var/spool/asterisk/monitor/|default|";
  const std::string noDatabase = "|<null>|<null>|<null>|<null>|<null>|3306|<null>|<null>";
  struct Case {
    const char* json;
    std::string expected;
  } cases[] = {
      {"{}", "<null>|<null>|" + defaults + noDatabase},
      {"null", "<null>|<null>|" + defaults + noDatabase},
      {R"({"username":"plovity","secret":"plovity","port":5038})", "plovity|plovity|" + defaults + noDatabase},
      {R"({"port":"5038"})", "<null>|<null>|" + defaults + noDatabase},
      {R"({"port":"5040abc","hostname":"ami.local"})",
       "<null>|<null>|ami.local|5040|/var/spool/asterisk/monitor/|default|" + noDatabase},
      {R"({"port":"x5040"})", "<null>|<null>|127.0.0.1|0|/var/spool/asterisk/monitor/|default|" + noDatabase},
      {R"({"prefix":null,"context":true,"dir_record":7})",
       "<null>|<null>|127.0.0.1|5038|7|true|" + noDatabase},
      {R"({"prefix":"0","database":"mysql"})", "<null>|<null>|127.0.0.1|5038|/var/spool/asterisk/monitor/|default|0" + noDatabase},
      {R"({"database":{"driver":"pgsql"}})",
       "<null>|<null>|" + defaults +
           "|pgsql|<null>|<null>|127.0.0.1||3306|spGetCallInformation|spRecordCallInformation"},
      {R"({"database":{"driver":"mysql","username":"root","password":"","hostname":"db","database":"cdr",
          "spCallInfo":"info","spRecordInfo":"rec","port":"3307"}})",
       "<null>|<null>|" + defaults + "|mysql|root||db|cdr|3307|info|rec"},
  };
  // A fresh Manager per case, so no setting carries over.
  for (const Case& c : cases) {
    Manager manager;
    manager.fromJson(parse(c.json));
    EXPECT_EQ(describe(manager), c.expected) << c.json;
  }
}

// The technology goes into a dial string: letters and digits, 1 to 16.
TEST(ManagerTest, ChannelTechnology) {
  // An absent key gives SIP. A number is turned into its text. An explicit null, an empty text, 17
  // characters, a slash or a space make fromJson throw.
  struct Case {
    const char* json;
    const char* technology;  // NULL: the file is refused
  } cases[] = {
      {"{}", "SIP"},
      {"null", "SIP"},
      {R"({"technology":"PJSIP"})", "PJSIP"},
      {R"({"technology":"IAX2"})", "IAX2"},
      {R"({"technology":"ABCDEFGHIJ123456"})", "ABCDEFGHIJ123456"},
      {R"({"technology":7})", "7"},
      {R"({"technology":"ABCDEFGHIJ1234567"})", nullptr},
      {R"({"technology":""})", nullptr},
      {R"({"technology":null})", nullptr},
      {R"({"technology":"PJSIP/2001"})", nullptr},
      {R"({"technology":"PJ SIP"})", nullptr},
  };
  for (const Case& c : cases) {
    Manager manager;
    try {
      manager.fromJson(parse(c.json));
      EXPECT_STREQ(manager.getTechnology(), c.technology) << c.json;
    } catch (const OrvaneAgiException& failure) {
      EXPECT_EQ(c.technology, nullptr) << c.json;
      EXPECT_EQ(failure.getCode(), 500);
      EXPECT_STREQ(failure.what(), "Json credential file: technology must be 1 to 16 letters or digits");
    }
  }
}

// Only a JSON list counts as keys. Numbers in it match their text. Matching is case-sensitive. An
// empty or null key never authorizes, and duplicates do no harm.
TEST(ManagerTest, AccessKeys) {
  struct Case {
    const char* json;
    const char* key;
    bool authorized;
  } cases[] = {
      // No key configured: every request is refused.
      {"{}", "anything", false},
      {R"({"keys":[]})", "anything", false},
      {R"({"keys":"k1"})", "k1", false},
      {R"({"keys":["k1",7,"k1"]})", "k1", true},
      {R"({"keys":["k1",7]})", "7", true},
      {R"({"keys":["k1",7]})", "K1", false},
      {R"({"keys":["k1",7]})", "", false},
      {R"({"keys":["k1",7]})", nullptr, false},
  };
  for (const Case& c : cases) {
    Manager manager;
    manager.fromJson(parse(c.json));
    EXPECT_EQ(manager.isAuthorized(c.key), c.authorized) << c.json << " " << show(c.key);
  }
}

// The logins that have no built-in value come with the shipped sample.
TEST(ManagerTest, SampleCredentialFileHoldsTheLogins) {
  Manager manager;
  // ORVANE_CREDENTIAL_SAMPLE is the path of the sample file given to the build.
  manager.load(ORVANE_CREDENTIAL_SAMPLE);
  EXPECT_EQ(describe(manager),
            "plovity|plovity|127.0.0.1|5038|/var/spool/asterisk/monitor/|default||mysql|root||127.0.0.1||3306|"
            "spGetCallInformation|spRecordCallInformation");
  EXPECT_STREQ(manager.getTechnology(), "PJSIP");
  // The sample holds no keys, so it authorizes nothing.
  EXPECT_FALSE(manager.isAuthorized("anything"));
}

// Each case either writes a file or leaves it absent. load must throw code 500 with the exact
// message: a missing file, broken or 2000-deep nested JSON, a root that is not an object, or a
// list where a text belongs.
TEST(ManagerTest, UnreadableFilesAndValuesFailWith500) {
  TempDirectory directory;
  struct Case {
    std::string content;  // empty: no file
    const char* message;
  } cases[] = {
      {"", "Json credential file not exists"},
      {"{\"username\": ", "Failure on read json"},
      {std::string(2000, '[') + std::string(2000, ']'), "Failure on read json"},
      {"[1,2]", "Json credential file is not an object"},
      {R"({"username":["a"]})", "Json credential file holds a list where a text is expected"},
      {R"({"keys":[{"a":1}]})", "Json credential file holds a list where a text is expected"},
  };
  for (const Case& c : cases) {
    // Empty content means no file is written, so the path names a file that does not exist.
    const std::string path = c.content.empty() ? directory.file("missing.json")
                                               : directory.write("credential.json", c.content);
    Manager manager;
    try {
      manager.load(path.c_str());
      // Reached only if load returned instead of throwing.
      ADD_FAILURE() << "loaded " << path;
    } catch (const OrvaneAgiException& failure) {
      EXPECT_EQ(failure.getCode(), 500);
      EXPECT_STREQ(failure.what(), c.message);
    }
  }
}

}  // namespace
