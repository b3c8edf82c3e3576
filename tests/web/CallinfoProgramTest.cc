// callinfo run by the real web server as a CGI program, and from a shell,
// against the throwaway databases and the Manager Interface stand-in.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AmiStandIn.h"
#include "CallDatabase.h"
#include "CredentialFile.h"
#include "ProcessRun.h"
#include "TempDirectory.h"
#include "WebServer.h"

namespace {

// The exact Login frame callinfo sends, built from the user and secret that credential() writes;
// each recorded session is compared against it followed by playFrame().
const char kLogin[] = "Action: Login\r\nUserName: admin\r\nSecret: s3cret\r\nEvents: off\r\n\r\n";
const char kKnown[] = "1700000001.10";

// The Originate and Logoff a play sends. The target becomes the SIP channel, the caller id and
// var1. The name goes into var2: the tests pass the recording's file name without its extension
// ("rec-10" for rec-10.wav), or "force" for force-play.
std::string playFrame(const std::string& target, const std::string& name) {
  return "Action: Originate\r\nChannel: SIP/" + target + "\r\nCallerId: Callback <" + target +
         ">\r\nExten: 49\r\nContext: from-vexorn-orvane-click2call\r\nPriority: 1\r\nVariable: var1=" +
         target + "\r\nVariable: var2=" + name + "\r\nAsync: yes\r\n\r\nAction: Logoff\r\n\r\n";
}

// The text callinfo prints on standard output when run from a shell: a Status line, the JSON
// content type, a blank line, then the body. For example, cgi(409, "{}") gives "Status:
// 409\nContent-Type: application/json\n\n{}".
std::string cgi(int status, const std::string& json) {
  return "Status: " + std::to_string(status) + "\nContent-Type: application/json\n\n" + json;
}

// The parameter is the database driver name, so each test runs once for "mysql" and once for
// "pgsql".
class CallinfoProgramTest : public ::testing::TestWithParam<const char*> {
 protected:
  // The database is installed before the credential file names it. The recordings directory gets
  // rec-10.wav, and outside.wav sits one level above it for the call whose record leads out of the
  // directory.
  void SetUp() override {
    database.install();
    std::filesystem::create_directories(dir);
    // The explicit length of 14 keeps the embedded NUL; built from the literal alone, the string
    // would stop at it.
    top.write("rec/rec-10.wav", std::string("RIFF\0\r\n bytes", 14));
    top.write("outside.wav", "secret");
    file.write(credential(database.credential()));
  }

  std::string credential(const std::string& databaseObject, int port = 0) {
    return R"({"username":"admin","secret":"s3cret","hostname":"127.0.0.1","port":)" +
           std::to_string(port != 0 ? port : ami.port()) + R"(,"dir_record":")" + dir +
           R"(","keys":["k1"],"database":)" + databaseObject + "}";
  }

  // Sends the query to the callinfo CGI through the web server and checks the status, the JSON
  // content type and the exact body. The query is streamed with each failure so that cases run in
  // a loop can be told apart.
  void expectAnswer(const std::string& query, int status, const std::string& json) {
    WebAnswer answer = WebServer::get("/cgi-bin/callinfo?" + query);
    EXPECT_EQ(answer.status, status) << query;
    EXPECT_EQ(answer.header("Content-Type"), "application/json") << query;
    EXPECT_EQ(answer.body, json) << query;
  }

  // Runs the program directly rather than through the web server. argv[0] is the built program's
  // path, and the test's arguments and environment entries follow.
  ProcessResult console(const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment = {}) {
    std::vector<std::string> argv = {ORVANE_CALLINFO_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return WebServer::run(argv, environment);
  }

  // Chooses the expected JSON. On PostgreSQL, NULL text columns come back as "" and appear as
  // members; on MySQL they are left out.
  bool pgsql() const { return std::string(GetParam()) == "pgsql"; }

  CallDatabase database{GetParam()};
  CredentialFile file;
  AmiStandIn ami{"admin", "s3cret"};
  TempDirectory top;
  // This must stay declared after top, because members are built in declaration order and this
  // initializer reads top.
  std::string dir = top.file("rec");
};

// The "noid" call's record comes back as stored, even though it leads out of the directory. A
// missing call is 404 with found 0, while the id "unknown" makes the lookup itself fail, which
// answers 409.
TEST_P(CallinfoProgramTest, InfoAnswers) {
  const std::string known =
      R"({"code":200,"dateStart":"2026-12-01 10:00:00","destination":"11987654321","disposition":4,)"
      R"("duration":42,"found":1,"id":"1700000001.10","message":"Successfully","record":"rec-10.wav",)"
      R"("source":"2001","uniqueId":"1700000001.10"})";
  expectAnswer("key=k1&action=info&id=1700000001.10", 200, known);
  // The same body as the lowercase action, so the action is matched without regard to case.
  expectAnswer("key=k1&action=INFO&id=1700000001.10", 200, known);
  // Text members only where the call has them (PostgreSQL reads NULL as "").
  expectAnswer("key=k1&action=info&id=noid", 200,
               pgsql() ? R"({"code":200,"dateStart":"","destination":"","disposition":2,"duration":0,"found":1,)"
                         R"("id":"","message":"Successfully","record":"../outside.wav","source":"","uniqueId":"noid"})"
                       : R"({"code":200,"disposition":2,"duration":0,"found":1,"message":"Successfully",)"
                         R"("record":"../outside.wav","uniqueId":"noid"})");
  expectAnswer("key=k1&action=info&id=1700000002.20", 404,
               R"({"code":404,"found":0,"message":"Information not found: 1700000002.20","uniqueId":"1700000002.20"})");
  expectAnswer("key=k1&action=info&id=unknown", 409,
               R"({"code":409,"message":"Failure on get information from: unknown","uniqueId":"unknown"})");
}

// A missing key is shown as [null] and a wrong one as [***]. A quoted id is refused as 400. A play
// without a target still looks the call up, so its 409 carries the call's members, while
// force-play answers with uniqueId alone.
TEST_P(CallinfoProgramTest, RequestChecks) {
  struct Case {
    const char* query;
    int status;
    const char* json;
  } cases[] = {
      {"action=info", 401, R"({"code":401,"message":"Key is empty or not authorized: [null]"})"},
      {"key=k2&action=info&id=1", 401, R"({"code":401,"message":"Key is empty or not authorized: [***]"})"},
      {"key=k1&action=info", 409, R"({"code":409,"message":"Id is required"})"},
      {"key=k1&id=1", 409, R"({"code":409,"message":"Action is required"})"},
      {"key=k1&id=1700000001.10&action=delete", 400,
       R"({"code":400,"message":"Action is not supported: use info, file, play or force-play"})"},
      {"key=k1&id=1%27+OR+%271%27%3D%271&action=info", 400,
       R"({"code":400,"message":"Id is not valid: letters, digits, '.', '_' and '-' only"})"},
      {"key=k1&id=1700000001.10&action=play", 409,
       R"({"code":409,"dateStart":"2026-12-01 10:00:00","destination":"11987654321","disposition":4,"duration":42,)"
       R"("found":1,"id":"1700000001.10","message":"Destination is required on action play","record":"rec-10.wav",)"
       R"("source":"2001","uniqueId":"1700000001.10"})"},
      {"key=k1&id=1700000001.10&action=force-play", 409,
       R"({"code":409,"message":"Destination is required on action play","uniqueId":"1700000001.10"})"},
      {"key=k1&id=unknown&action=force-play&target=2001", 404,
       R"({"code":404,"message":"Information not found: unknown","uniqueId":"unknown"})"},
      {"key=k1&id=1700000001.10&action=play&target=2001%40other", 400,
       R"({"code":400,"dateStart":"2026-12-01 10:00:00","destination":"11987654321","disposition":4,"duration":42,)"
       R"("found":1,"id":"1700000001.10","message":"Number of target holds a character a dial string does not take",)"
       R"("record":"rec-10.wav","source":"2001","uniqueId":"1700000001.10"})"},
  };
  for (const Case& c : cases) expectAnswer(c.query, c.status, c.json);
  EXPECT_FALSE(ami.waitForSessions(1, 1));
}

// Play answers with the call's members plus the target, while force-play answers with the target
// and uniqueId only. Both send an Originate.
TEST_P(CallinfoProgramTest, PlayAndForcePlay) {
  expectAnswer("key=k1&action=play&id=1700000001.10&target=2001", 200,
               R"({"code":200,"dateStart":"2026-12-01 10:00:00","destination":"11987654321","disposition":4,)"
               R"("duration":42,"found":1,"id":"1700000001.10","message":"Successfully","record":"rec-10.wav",)"
               R"("source":"2001","target":"2001","uniqueId":"1700000001.10"})");
  expectAnswer("key=k1&action=Force-Play&id=1700000001.10&target=2002", 200,
               R"({"code":200,"message":"Successfully","target":"2002","uniqueId":"1700000001.10"})");
  ASSERT_TRUE(ami.waitForSessions(2));
  std::vector<std::string> sessions = ami.sessions();
  // Sessions come in request order. Play passes the recording's name without its extension, and
  // force-play passes "force".
  EXPECT_EQ(sessions.at(0), kLogin + playFrame("2001", "rec-10"));
  EXPECT_EQ(sessions.at(1), kLogin + playFrame("2002", "force"));
  EXPECT_EQ(ami.resets(), std::vector<bool>(2, false));

  // Asterisk refuses the Originate.
  AmiStandIn refusing("admin", "s3cret", AmiStandIn::RefuseOriginate);
  file.write(credential(database.credential(), refusing.port()));
  expectAnswer("key=k1&action=force-play&id=1700000001.10&target=2002", 409,
               R"({"code":409,"message":"Failure on execute play","uniqueId":"1700000001.10"})");
  ASSERT_TRUE(refusing.waitForSessions(1));
  EXPECT_EQ(refusing.sessions().at(0), kLogin + playFrame("2002", "force"));
}

// The download keeps the file's bytes, NUL included, and takes its name and length from the file
// in the recordings directory.
TEST_P(CallinfoProgramTest, FileDownloads) {
  WebAnswer answer = WebServer::get("/cgi-bin/callinfo?key=k1&action=file&id=1700000001.10");
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.header("Content-Type"), "application/octet-stream");
  EXPECT_EQ(answer.header("Content-Disposition"), "attachment; filename=\"rec-10.wav\"");
  EXPECT_EQ(answer.header("Content-Length"), "14");
  EXPECT_EQ(answer.body, std::string("RIFF\0\r\n bytes", 14));

  // A record that leads out of the recordings directory is not served.
  expectAnswer("key=k1&action=file&id=noid", 403,
               R"({"code":403,"message":"File not found or no read permission )" + dir + R"(/../outside.wav"})");
  // Found by the automatic-recording pattern.
  top.write("rec/auto-20261201-1700000003.30.gsm", "gsm");
  // The file is found through its name, which holds the id just before the extension.
  answer = WebServer::get("/cgi-bin/callinfo?key=k1&action=file&id=1700000003.30");
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.header("Content-Disposition"), "attachment; filename=\"auto-20261201-1700000003.30.gsm\"");
  EXPECT_EQ(answer.body, "gsm");
  // A recording that links to another file of the directory keeps its own name.
  std::filesystem::remove(top.file("rec/auto-20261201-1700000003.30.gsm"));
  // The link target is relative, so it resolves inside rec. The answer still uses the link's own
  // name, not rec-10.wav.
  std::filesystem::create_symlink("rec-10.wav", top.file("rec/auto-20261201-1700000003.30.gsm"));
  answer = WebServer::get("/cgi-bin/callinfo?key=k1&action=file&id=1700000003.30");
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.header("Content-Disposition"), "attachment; filename=\"auto-20261201-1700000003.30.gsm\"");
  EXPECT_EQ(answer.body, std::string("RIFF\0\r\n bytes", 14));
}

// An automatic recording belongs to the call whose whole id it holds
// before its extension; a part of that id finds no call in any action.
TEST_P(CallinfoProgramTest, PartsOfAnIdFindNoRecording) {
  const std::string name = "auto-20261215-1797399999.7.wav";
  top.write("rec/" + name, "wav");
  top.write("rec/auto-20261215-nocdr.5.wav", "nocdr");
  // "7", "99999.7" and "1797399999" are pieces of the file's id, and "5" is what ends the nocdr
  // file's name. Each must answer 404 for info, file and play alike.
  for (const char* id : {"7", "99999.7", "1797399999", "5"}) {
    const std::string missing = std::string(R"({"code":404,"found":0,"message":"Information not found: )") + id +
                                R"(","uniqueId":")" + id + R"("})";
    for (const char* action : {"info", "file", "play&target=2001"}) {
      expectAnswer(std::string("key=k1&id=") + id + "&action=" + action, 404, missing);
    }
  }
  EXPECT_FALSE(ami.waitForSessions(1, 1));

  const std::string members = R"("found":1,"id":"1797399999.7","message":"Successfully","record":")" + name + R"(",)";
  const std::string found = pgsql() ? R"({"code":200,"dateStart":"","destination":"","disposition":0,"duration":0,)" +
                                          members + R"("source":"","uniqueId":"1797399999.7"})"
                                    : R"({"code":200,"disposition":0,"duration":0,)" + members +
                                          R"("uniqueId":"1797399999.7"})";
  // Only the whole id finds the call, with the file's name as its record, and downloads it.
  expectAnswer("key=k1&action=info&id=1797399999.7", 200, found);
  WebAnswer answer = WebServer::get("/cgi-bin/callinfo?key=k1&action=file&id=1797399999.7");
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.header("Content-Disposition"), "attachment; filename=\"" + name + "\"");
  EXPECT_EQ(answer.body, "wav");
}

// A call without a recording (NULL in the database, which PostgreSQL reads
// as an empty name) has nothing to download or play on either server.
TEST_P(CallinfoProgramTest, ACallWithoutARecordingHasNothingToPlay) {
  // The members "info" gives, PostgreSQL's empty texts included.
  const std::string members =
      pgsql() ? R"("dateStart":"","destination":"","disposition":0,"duration":0,"found":1,"id":"norec",)"
              : R"("disposition":0,"duration":0,"found":1,"id":"norec",)";
  // The empty record member exists only on PostgreSQL. It sits between message and source, keeping
  // the members in the alphabetical order every expected body follows.
  const std::string record = pgsql() ? R"("record":"","source":"",)" : "";
  expectAnswer("key=k1&action=info&id=norec", 200,
               R"({"code":200,)" + members + R"("message":"Successfully",)" + record + R"("uniqueId":"norec"})");
  // Download and play answer 404 with the same members info gives.
  const std::string none = R"({"code":404,)" + members + R"("message":"No audio file to id: norec",)" + record +
                           R"("uniqueId":"norec"})";
  expectAnswer("key=k1&action=file&id=norec", 404, none);
  expectAnswer("key=k1&action=play&id=norec&target=2001", 404, none);
  // Force-play carries none of the call's members and reports the call as not found.
  expectAnswer("key=k1&action=force-play&id=norec&target=2001", 404,
               R"({"code":404,"message":"Information not found: norec","uniqueId":"norec"})");
  EXPECT_FALSE(ami.waitForSessions(1, 1));
}

// With -c, callinfo runs from a shell without a key and prints the same CGI text to standard
// output.
TEST_P(CallinfoProgramTest, ConsoleRuns) {
  ProcessResult run = console({"-c", "-i", kKnown, "-a", "play", "2001"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.output,
            cgi(200, R"({"code":200,"dateStart":"2026-12-01 10:00:00","destination":"11987654321","disposition":4,)"
                     R"("duration":42,"found":1,"id":"1700000001.10","message":"Successfully","record":"rec-10.wav",)"
                     R"("source":"2001","target":"2001","uniqueId":"1700000001.10"})"));
  ASSERT_TRUE(ami.waitForSessions(1));

  // A download that fails still ends with status 0.
  run = console({"--console", "--id", "noid", "--action", "file"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.output.substr(0, 12), "Status: 403\n");

  // A missing id exits with status 1 and also writes the message to standard error.
  run = console({"-c", "-a", "info"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.output, cgi(409, R"({"code":409,"message":"Id is required"})"));
  EXPECT_EQ(run.error, "Id is required");

  // Database notices reach standard error.
  file.write(credential(R"({"driver":"mysql","hostname":"127.0.0.1","port":1,"username":"u","password":"p","database":"d"})"));
  run = console({"-c", "-i", kKnown, "-a", "info"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.error.find("MySQL"), std::string::npos) << run.error;
  EXPECT_EQ(run.output, cgi(409, R"({"code":409,"message":"Failure on get information from: 1700000001.10","uniqueId":"1700000001.10"})"));
}

// A procedure that returns its row and then has a statement refused: 409,
// with the server's reason on standard error (the web server's error log).
TEST_P(CallinfoProgramTest, AProcedureRefusedAfterItsRowAnswers409) {
  database.installProceduresWithLaterStatements();
  std::string object = database.credential();
  // Inserts the member just before the database object's closing brace. For example, {"a":1}
  // becomes {"a":1,"spCallInfo":"spCallThenRefused"}, so callinfo calls that procedure.
  object.insert(object.size() - 1, R"(,"spCallInfo":"spCallThenRefused")");
  file.write(credential(object));
  expectAnswer("key=k1&action=info&id=1700000001.10", 409,
               R"({"code":409,"message":"Failure on get information from: 1700000001.10","uniqueId":"1700000001.10"})");
  // The shell run repeats the procedure after the web request. Its refused statement is a
  // duplicate key, and the server's message reaches standard error.
  const ProcessResult run = console({"-c", "-i", kKnown, "-a", "info"});
  EXPECT_EQ(run.output, cgi(409, R"({"code":409,"message":"Failure on get information from: 1700000001.10","uniqueId":"1700000001.10"})"));
  // The web request before has already inserted the key 2 on MariaDB.
  EXPECT_NE(run.error.find(pgsql() ? "duplicate key value violates unique constraint" : "Duplicate entry '2' for key 'PRIMARY'"),
            std::string::npos)
      << run.error;
}

TEST_P(CallinfoProgramTest, VersionAndOptions) {
  const std::string banner =
      "            Vexorn Orvane AGI 2.76.3 (cli)\n"
      "            Custom Application to Asterisk Integrations\n"
      "            \tmode standard-alone tempory dist\n";
  // -v writes the banner to standard error only, leaves standard output empty, and exits with 0.
  ProcessResult run = console({"-v"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.error, banner);
  // -i without its value is an unknown option: status 500 and exit 1, with the message ending in a
  // newline inside the JSON.
  run = console({"-i"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.output, cgi(500, R"({"code":500,"message":"Unknown option: `i'\n"})"));
  // Under a web server the console option does not skip the key.
  run = console({"-c", "-i", kKnown, "-a", "info"}, {"GATEWAY_INTERFACE=CGI/1.1"});
  EXPECT_EQ(run.output, cgi(401, R"({"code":401,"message":"Key is empty or not authorized: [null]"})"));
}

// Runs every test of the fixture once for each driver.
INSTANTIATE_TEST_SUITE_P(Drivers, CallinfoProgramTest, ::testing::Values("mysql", "pgsql"));

}  // namespace
