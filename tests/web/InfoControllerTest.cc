#include "web/InfoController.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "NoticeRecorder.h"
#include "CallDatabase.h"
#include "MssqlStandIn.h"
#include "SessionConnection.h"
#include "TempDirectory.h"

namespace {

// Shows a null text as "<null>", so a missing value stays distinct from the empty text PostgreSQL
// and DB-Library give for SQL NULL.
std::string show(const char* text) { return text == nullptr ? "<null>" : text; }

std::string describe(const Call& call) {
  // Fields in a fixed order: found, duration, disposition, id, start date, source, destination,
  // record, unique id, path. For example "1|42|4|…" reads found 1, duration 42, disposition 4
  // (ANSWERED).
  return std::to_string(call.getFound()) + "|" + std::to_string(call.getDuration()) + "|" +
         std::to_string(call.getDisposition()) + "|" + show(call.getId()) + "|" +
         show(call.getDateStart()) + "|" + show(call.getSource()) + "|" +
         show(call.getDestination()) + "|" + show(call.getRecord()) + "|" +
         show(call.getUniqueId()) + "|" + show(call.getPath());
}

// Points `manager` at the MS SQL stand-in, database orvane, procedure
// spGetCallInformation.
void configureMssql(Manager& manager, const MssqlStandIn& server) {
  manager.setDbDriver("mssql");
  manager.setDbHostname(server.address().c_str());
  manager.setDbPort(server.port());
  manager.setDbUsername(server.user().c_str());
  manager.setDbSecret(server.password().c_str());
  manager.setDbName("orvane");
  manager.setSpCallInfo("spGetCallInformation");
}

// Each driver variant gets its own fixture, so every test starts from a freshly installed database
// and an empty temporary directory.
class InfoControllerTest : public ::testing::TestWithParam<CallDatabase> {
 protected:
  void SetUp() override {
    database.install();
    // Configuring only after install leaves the Manager pointing at a database that already holds
    // the tables and procedures.
    database.configure(manager);
    manager.setDirRecord(recordings.path().c_str());
    // rec-10.wav is the recording of 1700000001.10, so the expected path for that call is the
    // directory joined with this name.
    recordings.write("rec-10.wav", "r");
    // This file supplies the record and path expected for 1700000003.30.
    recordings.write("auto-20261201-1700000003.30.gsm", "a");
    // Neither matches 1700000002.20: the dot is literal, and an "auto"
    // name must end with it.
    recordings.write("auto-1700000002x20.wav", "x");
    recordings.write("auto-1700000002.20", "x");
  }

  // A copy of the parameter, so install and configure act on this test's own value.
  CallDatabase database = GetParam();
  Manager manager;
  TempDirectory recordings;
};

TEST_P(InfoControllerTest, CallsFromTheProcedure) {
  const std::string dir = recordings.path();
  const bool pgsql = std::string(GetParam().driver) == "pgsql";
  // PostgreSQL reads an SQL NULL as the empty text.
  const std::string null = pgsql ? "" : "<null>";
  // Each case pairs the id given to getInfo with the whole describe() line expected for it.
  struct Case {
    const char* id;
    std::string call;
  } cases[] = {
      {"1700000001.10", "1|42|4|1700000001.10|2026-12-01 10:00:00|2001|11987654321|rec-10.wav|1700000001.10|" +
                            dir + "/rec-10.wav"},
      {"1700000002.20", "0|0|0|1700000002.20|" + null + "|" + null + "|" + null + "|" + null +
                            "|1700000002.20|<null>"},
      {"1700000003.30", "1|7|3|1700000003.30|" + null + "|2003|" + null +
                            "|auto-20261201-1700000003.30.gsm|1700000003.30|" + dir +
                            "/auto-20261201-1700000003.30.gsm"},
      {"noid", "1|0|2|" + null + "|" + null + "|" + null + "|" + null + "|../outside.wav|noid|" + dir +
                   "/../outside.wav"},
  };
  // The id is streamed into every assertion, so a failing case names itself.
  for (const Case& c : cases) {
    std::unique_ptr<Call> call = InfoController::getInfo(&manager, c.id);
    ASSERT_NE(call, nullptr) << c.id;
    EXPECT_EQ(describe(*call), c.call) << c.id;
  }
  // An unknown id gives no Call at all, while 1700000002.20 gives a Call with found 0 and an empty
  // path.
  EXPECT_EQ(InfoController::getInfo(&manager, "unknown"), nullptr);
  // The record-file lookup passes back the database's text for the id as is, not the path built in
  // the recordings directory.
  EXPECT_STREQ(InfoController::getRecordFile(&manager, "1700000001.10").get(), "/rec/force.wav");
  EXPECT_TRUE(InfoController::getRecordFile(&manager, "unknown").isNull());
  // A recording without a name (an SQL NULL on PostgreSQL) is none.
  EXPECT_TRUE(InfoController::getRecordFile(&manager, "norec").isNull());
}

// Each case starts from a freshly configured Manager and spoils one setting. getInfo must answer
// null and print exactly the named message on stderr. A null username falls under the same "is
// null" message as a null procedure or database. The driver name is matched case-sensitively, so
// "MYSQL" is not recognized.
TEST_P(InfoControllerTest, SettingsThatNameNoProcedureFail) {
  struct Case {
    std::function<void(Manager&)> change;
    const char* message;
  } cases[] = {
      {[](Manager& m) { m.setSpCallInfo(nullptr); }, "InfoController: Stored procedure callInfo or database is null"},
      {[](Manager& m) { m.setDbName(nullptr); }, "InfoController: Stored procedure callInfo or database is null"},
      {[](Manager& m) { m.setDbUsername(nullptr); }, "InfoController: Stored procedure callInfo or database is null"},
      {[](Manager& m) { m.setDbName(""); }, "InfoController: Stored procedure or database is not a plain name"},
      {[](Manager& m) { m.setSpCallInfo("sp; DROP TABLE x"); }, "InfoController: Stored procedure or database is not a plain name"},
      {[](Manager& m) { m.setDbDriver("MYSQL"); }, "InfoController: Database Driver is not recognized"},
  };
  for (const Case& c : cases) {
    // A new Manager per case keeps one spoiled setting from leaking into the next case.
    Manager changed;
    database.configure(changed);
    c.change(changed);
    // Capture has to start before the call, and GetCapturedStderr ends it, so each call gets its
    // own capture.
    testing::internal::CaptureStderr();
    EXPECT_EQ(InfoController::getInfo(&changed, "1700000001.10"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
  }
  Manager changed;
  database.configure(changed);
  // A missing record-file procedure has its own message, separate from the call-information one.
  changed.setSpRecordFile(nullptr);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(InfoController::getRecordFile(&changed, "1700000001.10").isNull());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "InfoController: Stored procedure record file or database is null");
  testing::internal::CaptureStderr();
  // A quoted id is refused by the id check, matching the isValidId cases below.
  EXPECT_EQ(InfoController::getInfo(&manager, "1' OR '1'='1"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "InfoController: Call id is not valid");
  // A null Manager or a null id gives null; no message is checked for these.
  EXPECT_EQ(InfoController::getInfo(nullptr, "1"), nullptr);
  EXPECT_EQ(InfoController::getInfo(&manager, nullptr), nullptr);
}

// The procedure's whole answer is read. One that returns its row and then
// has a statement refused is a failed procedure (callinfo answers 409), the
// server's reason in the notices; what it did before stays as the server
// left it (MariaDB keeps each statement, a PostgreSQL function is one
// statement and is taken back whole). One that sleeps after its row is
// waited for, and nothing of it runs on the server afterwards. (See
// CallDatabase::installProceduresWithLaterStatements.)
TEST_P(InfoControllerTest, TheProcedureRunsToItsEnd) {
  const bool pgsql = std::string(GetParam().driver) == "pgsql";
  // The table name is qualified with the database so the separate session finds it.
  const std::string keys = database.settings().database + ".web_call_keys";
  database.installProceduresWithLaterStatements();
  // This second connection inspects the server independently of the connection getInfo opens and
  // closes.
  SessionConnection session(pgsql, database.settings());

  manager.setSpCallInfo("spCallThenRefused");
  {
    NoticeRecorder recorder;
    EXPECT_EQ(InfoController::getInfo(&manager, "1700000001.10"), nullptr);
    // Falls back to "" when there is no notice, so the find checks fail rather than reading an
    // empty vector.
    const std::string notice = recorder.notices.empty() ? "" : recorder.notices.back();
    // The driver's prefix must open the notice, at position 0.
    EXPECT_EQ(notice.find(pgsql ? "Exception when execute query in PostgreSQL: Failure on execute query: "
                                : "Exception when execute query in MySQL: Failure on execute query: "),
              0u)
        << notice;
    // The server's own reason must appear somewhere after the prefix.
    EXPECT_NE(notice.find(pgsql ? "duplicate key value violates unique constraint"
                                : "Duplicate entry '1' for key 'PRIMARY'"),
              std::string::npos)
        << notice;
  }
  SessionConnection::Rows rows;
  ASSERT_TRUE(session.run("SELECT k FROM " + keys + " ORDER BY k", &rows)) << session.error();
  // Key 1 is there on both drivers. Key 2 is left only on MySQL, where the statement that inserted
  // it stays after a later one is refused.
  const SessionConnection::Rows kept = pgsql ? SessionConnection::Rows{{"1"}} : SessionConnection::Rows{{"1"}, {"2"}};
  EXPECT_EQ(rows, kept);

  manager.setSpCallInfo("spCallThenSleep");
  // The steady clock times the call, so it is not disturbed by wall-clock changes.
  const auto start = std::chrono::steady_clock::now();
  std::unique_ptr<Call> call = InfoController::getInfo(&manager, "1700000001.10");
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->getFound(), 1);
  // At least 2.9 seconds shows getInfo waited for the procedure's three-second sleep instead of
  // returning at its row.
  EXPECT_GE(elapsed, 2.9);
  SessionConnection::Rows running;
  // The patterns are split with || and CONCAT so this query's own text, which then lacks
  // "spCallThenSleep" and "DO SLEEP(3)", does not count itself.
  ASSERT_TRUE(session.run(pgsql ? "SELECT count(*) FROM pg_stat_activity WHERE state = 'active' "
                                  "AND query ILIKE '%spCallThen' || 'Sleep%'"
                                : "SELECT count(*) FROM information_schema.processlist "
                                  "WHERE info LIKE CONCAT('%spCallThen', 'Sleep%') OR info LIKE CONCAT('DO SLEEP', '(3)')",
                          &running))
      << session.error();
  // A count of 0 means nothing of the procedure is still running once getInfo has returned.
  EXPECT_EQ(running, (SessionConnection::Rows{{"0"}}));
}

// PostgreSQL also behind poolers with their default settings, which refuse
// the "options" startup parameter, before a database whose sessions start
// with standard_conforming_strings off.
INSTANTIATE_TEST_SUITE_P(Drivers, InfoControllerTest,
                         ::testing::Values(CallDatabase{"mysql"}, CallDatabase{"pgsql"},
                                           CallDatabase{"pgsql", "session"}, CallDatabase{"pgsql", "transaction"}),
                         [](const ::testing::TestParamInfo<CallDatabase>& info) {
                           // This gives names such as "mysql", "pgsql", "pgsql_session" and
                           // "pgsql_transaction".
                           return std::string(info.param.driver) +
                                  (info.param.pooler != nullptr ? std::string("_") + info.param.pooler : "");
                         });

// MS SQL Server through the real DB-Library client and the stand-in, which
// answers the procedure call the way a server does: rows inside the
// procedure, then its return status.
TEST(InfoControllerMssqlTest, CallFromTheProcedureOrItsFailure) {
  MssqlStandIn server;
  Manager manager;
  configureMssql(manager, server);
  const char* const statement = "EXECUTE orvane.spGetCallInformation '1700000009.90'";

  // One row in which dst and monitor are SQL NULL and the disposition is the text "busy".
  MssqlReply answer = MssqlReply::rows(
      {MssqlColumn::integer("_found"), MssqlColumn::varChar("id", 32), MssqlColumn::dateTime("calldate"),
       MssqlColumn::varChar("src", 32), MssqlColumn::varChar("dst", 32), MssqlColumn::integer("duration"),
       MssqlColumn::varChar("disposition", 16), MssqlColumn::varChar("monitor", 64),
       MssqlColumn::varChar("uniqueid", 32)},
      {{"1", "1700000009.90", "2026-12-01 10:00:00", "2001", std::nullopt, "42", "busy", std::nullopt,
        "1700000009.90"}});
  // The return status is sent after the rows, as a server sends it at the end of a procedure.
  answer.returnStatus = 0;
  server.on(statement, answer);
  {
    NoticeRecorder recorder;
    std::unique_ptr<Call> call = InfoController::getInfo(&manager, "1700000009.90");
    ASSERT_NE(call, nullptr);
    // The driver reads an SQL NULL as the empty text.
    EXPECT_EQ(describe(*call), "1|42|3|1700000009.90|Dec  1 2026 10:00:00:000AM|2001|||1700000009.90|<null>");
    // gtest streams the message only on failure, so front() is read only when the vector is not
    // empty.
    EXPECT_TRUE(recorder.notices.empty()) << recorder.notices.front();
  }
  // The client first selects the database in a batch of its own, then sends the procedure call.
  EXPECT_EQ(server.batches(), (std::vector<std::string>{"use [orvane]", statement}));

  // The same statement now answers with a server error of severity 16.
  server.on(statement, MssqlReply::error(2812, 16, 62, "Could not find stored procedure 'orvane.spGetCallInformation'."));
  NoticeRecorder recorder;
  testing::internal::CaptureStderr();
  EXPECT_EQ(InfoController::getInfo(&manager, "1700000009.90"), nullptr);
  // This failure reaches only the notices, not stderr.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_FALSE(recorder.notices.empty());
  // The first notice is the server message's header, the last one is the driver's exception text.
  EXPECT_EQ(recorder.notices.front(), "Msg 2812, Level 16, State 62\n");
  EXPECT_EQ(recorder.notices.back(), "Exception when execute query in MSSQL: Failure on get result");
}

// The procedure's whole reply is read: a row cut short by a connection that
// breaks, or a statement of the procedure that the server refuses after the
// row came, is a failed procedure (callinfo answers 409), not a call
// without data (404), and the notices carry the reason.
TEST(InfoControllerMssqlTest, AFailureAfterTheRowFailsTheProcedure) {
  MssqlStandIn server;
  Manager manager;
  configureMssql(manager, server);
  const char* const statement = "EXECUTE orvane.spGetCallInformation '1700000009.90'";
  // A minimal reply with two columns; the two cases below are copies of it, each broken in its own
  // way.
  MssqlReply row = MssqlReply::rows({MssqlColumn::integer("_found"), MssqlColumn::varChar("id", 32)},
                                    {{"1", "1700000009.90"}});
  row.returnStatus = 0;
  MssqlReply cut = row;
  // The connection breaks inside row 0, before that row is complete.
  cut.cut = MssqlCut::inRow(0);
  MssqlReply refused = row;
  // The row arrives whole; a message raised by the procedure comes after it.
  refused.laterMessages.push_back(MssqlMessage{2627, 1, 14, "Violation of PRIMARY KEY constraint 'pk_seen'.",
                                               "spGetCallInformation", 4});
  const struct {
    const char* name;
    MssqlReply reply;
    const char* reason;
  } cases[] = {
      {"row cut", cut, "DB-Library error:\n\tUnexpected EOF from the server\n"},
      {"refused after the row", refused, "Violation of PRIMARY KEY constraint 'pk_seen'.\n"},
  };
  for (const auto& c : cases) {
    // Names the case in any failure reported inside the loop.
    SCOPED_TRACE(c.name);
    server.on(statement, c.reply);
    NoticeRecorder recorder;
    EXPECT_EQ(InfoController::getInfo(&manager, "1700000009.90"), nullptr);
    // The reason may sit anywhere among the notices; the whole list is printed on failure.
    EXPECT_NE(std::find(recorder.notices.begin(), recorder.notices.end(), c.reason), recorder.notices.end())
        << ::testing::PrintToString(recorder.notices);
    ASSERT_FALSE(recorder.notices.empty());
    // Both breaks end in the same final notice as a procedure the server cannot find.
    EXPECT_EQ(recorder.notices.back(), "Exception when execute query in MSSQL: Failure on get result");
  }
}

// isValidId takes letters, digits, '.', '_' and '-', from 1 to 128 characters (129 is refused).
// isIdentifier is narrower: no '.' or '-', no leading digit; 64 characters pass and 128 do not.
TEST(InfoControllerChecksTest, IdsAndIdentifiers) {
  struct Case {
    std::string text;
    bool id;
    bool identifier;
  } cases[] = {
      {"1700000001.10", true, false},   {"abc_DEF-1", true, false},
      {"cdr_db", true, true},           {"_x9", true, true},
      {"9abc", true, false},            {"", false, false},
      {"a'b", false, false},            {"a\"b", false, false},
      {"a b", false, false},            {"a;b", false, false},
      {"a/b", false, false},            {std::string(128, 'a'), true, false},
      {std::string(129, 'a'), false, false}, {std::string(64, 'a'), true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InfoController::isValidId(c.text.c_str()), c.id) << c.text;
    EXPECT_EQ(InfoController::isIdentifier(c.text.c_str()), c.identifier) << c.text;
  }
  EXPECT_FALSE(InfoController::isValidId(nullptr));
  EXPECT_FALSE(InfoController::isIdentifier(nullptr));
}

// The id must end right before the name's last extension. It must start at the beginning of the
// name or after a character that is not a letter, digit or '.'. The name must start with "auto".
// For example "99999.7" fails in "…-1797399999.7.wav" because a digit precedes it, and "[x]*" is
// matched literally, not as a pattern.
TEST(InfoControllerChecksTest, AutomaticRecordingsHoldTheWholeId) {
  struct Case {
    const char* name;
    const char* id;
    bool owned;
  } cases[] = {
      {"auto-20261215-1797399999.7.wav", "1797399999.7", true},
      {"auto-20261215-1797399999.7.wav", "7", false},           // after '.'
      {"auto-20261215-1797399999.7.wav", "99999.7", false},     // after a digit
      {"auto-20261215-1797399999.7.wav", "1797399999", false},  // not before the extension
      {"auto-20261215-1797399999.7.wav", "auto-20261215-1797399999.7", true},  // the name's start
      {"auto-20261215-1797399999.7.wav", "20261215-1797399999.7", true},
      {"auto-20261215-nocdr.5.wav", "5", false},
      {"auto-20261215-nocdr.5.wav", "nocdr.5", true},
      {"auto_x.gsm", "x", true},
      {"auto-yx.wav", "x", false},                              // after a letter
      {"auto-x.wav.gz", "x", false},
      {"auto-x.wav.gz", "x.wav", true},
      {"auto-x", "x", false},                                   // no extension
      {"record-x.wav", "x", false},                             // no "auto"
      {"auto-[x]*.wav", "[x]*", true},
      {"auto-x.wav", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InfoController::isAutoRecordingOf(c.name, c.id), c.owned) << c.name << " " << c.id;
  }

  // getAutoMonitor searches the real directory, so the same ownership rule is checked against file
  // names found on disk.
  TempDirectory recordings;
  recordings.write("auto-20261215-1797399999.7.wav", "");
  recordings.write("auto-yx.wav", "");
  Manager manager;
  manager.setDirRecord(recordings.path().c_str());
  // One Call is reused, and setId replaces its id on each pass.
  Call call;
  struct Found {
    const char* id;
    const char* found;
  } found[] = {
      {"1797399999.7", "auto-20261215-1797399999.7.wav"}, {"7", nullptr}, {"99999.7", nullptr},
      {"1797399999", nullptr}, {"x", nullptr}, {"yx", "auto-yx.wav"}, {"", nullptr}, {nullptr, nullptr},
  };
  for (const Found& c : found) {
    call.setId(c.id);
    EXPECT_EQ(show(InfoController::getAutoMonitor(&manager, &call).get()), show(c.found)) << show(c.id);
  }
  call.setId("yx");
  // A directory that does not exist, or none at all, finds nothing even for an id that matched
  // before.
  manager.setDirRecord("/nonexistent");
  EXPECT_TRUE(InfoController::getAutoMonitor(&manager, &call).isNull());
  manager.setDirRecord(nullptr);
  EXPECT_TRUE(InfoController::getAutoMonitor(&manager, &call).isNull());
}

// resolveRecording answers the canonical path only for an existing regular file whose resolved
// location lies inside the resolved directory; anything else is null.
TEST(InfoControllerChecksTest, RecordingsResolveInsideTheDirectory) {
  TempDirectory top;
  const std::string dir = top.file("rec");
  std::filesystem::create_directories(dir + "/sub");
  top.write("rec/a.wav", "a");
  top.write("rec/sub/b.wav", "b");
  top.write("outside.wav", "o");
  // The link lies inside the directory but points outside it, so it is refused.
  std::filesystem::create_symlink(top.file("outside.wav"), dir + "/link.wav");
  // The link lies outside the directory but points inside it, so it is accepted and resolves to
  // its target.
  std::filesystem::create_symlink(dir + "/a.wav", top.file("in-link.wav"));
  struct Case {
    std::string directory;
    std::string path;
    std::string resolved;  // "" for refused
  } cases[] = {
      {dir, dir + "/a.wav", dir + "/a.wav"},
      {dir + "/", dir + "//sub/../a.wav", dir + "/a.wav"},
      {dir, dir + "/sub/b.wav", dir + "/sub/b.wav"},
      {dir, dir + "/../outside.wav", ""},
      {dir, dir + "/link.wav", ""},
      {dir, top.file("in-link.wav"), dir + "/a.wav"},
      {dir, dir + "/sub", ""},
      {dir, dir + "/missing.wav", ""},
      {dir, dir, ""},
      {"", "/a.wav", ""},
      {dir + "/sub", dir + "/a.wav", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(show(InfoController::resolveRecording(c.directory.c_str(), c.path.c_str()).get()),
              c.resolved.empty() ? "<null>" : c.resolved)
        << c.directory << " " << c.path;
  }
}

}  // namespace
