// A query step whose server takes the statement and then holds its reply
// back, or passes it on one byte every five seconds (a relay between the
// player and the throwaway server), or whose text's later statement runs
// past the limit: the step fails 30 seconds after the statement was sent,
// naming the time limit, and the call goes on. Each case is a test of its
// own so that CTest runs them side by side.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

#include "CuttingRelay.h"
#include "DbServers.h"
#include "LaterSleep.h"
#include "MssqlStandIn.h"
#include "PlayerTestSupport.h"

namespace {

struct WaitCase {
  const char* name;
  bool postgresql;
  CuttingRelay::Pace pace;
};

void PrintTo(const WaitCase& entry, std::ostream* out) { *out << entry.name; }

class QueryWaitTest : public ::testing::TestWithParam<WaitCase> {};

// How much later than its bound the step may end on a loaded machine.
const double kMarginSeconds = 15;

// Plays one query step of `statement` on the data source `source` and then
// a verbose step; returns the call and how long it took.
AgiCall playQuery(const std::string& source, const std::string& statement, double* elapsed) {
  TempDirectory dir(TempDirectory::Enter);
  const auto start = std::chrono::steady_clock::now();
  const std::string name = writeTemplate(
      dir, "call.xml",
      templateXml("<data-sources>" + source + "</data-sources>\n" +
                  "<steps id=\"main\">\n<step type=\"query\" data-source=\"db\" variable=\"q\">" + statement +
                  "</step>\n<step type=\"verbose\">after</step>\n</steps>"));
  AgiPeer peer({playerProgram(), name});
  peer.environment("agi_request", "orvane-player").environment("agi_channel", "SIP/100-0001");
  const AgiCall call = peer.timeoutSeconds(90).run();
  *elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return call;
}

std::string timeLimitFailure(const char* driver) {
  return std::string("Exception when execute query in ") + driver +
         ": Failure on execute query: the statement did not end within its time limit of 30 seconds in db";
}

}  // namespace

TEST_P(QueryWaitTest, TheStepFailsAtTheStatementTimeLimit) {
  const WaitCase& entry = GetParam();
  const DbServerSettings db = entry.postgresql ? DbServers::postgresql() : DbServers::mysql();
  const std::string statement = "select 'slow reply' as v";
  CuttingRelay relay(db.host, db.port, statement, CuttingRelay::kNoCut, entry.pace);
  const std::string source = std::string("<data-source alias=\"db\" type=\"database\" driver=\"") +
                             (entry.postgresql ? "pgsql" : "mysql") + "\" hostname=\"127.0.0.1\" port=\"" +
                             std::to_string(relay.port()) + "\" username=\"" + db.user + "\" password=\"" +
                             db.password + "\" database=\"" + db.database + "\"/>";
  double elapsed = 0;
  const AgiCall call = playQuery(source, statement, &elapsed);
  const std::vector<std::string> texts = call.verboseTexts();
  EXPECT_TRUE(contains(texts, timeLimitFailure(entry.postgresql ? "PostgreSQL" : "MySQL")))
      << ::testing::PrintToString(texts);
  EXPECT_TRUE(contains(texts, "after")) << ::testing::PrintToString(texts);
  EXPECT_GE(elapsed, 29);
  EXPECT_LE(elapsed, 30 + kMarginSeconds);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, QueryWaitTest,
    ::testing::Values(WaitCase{"PostgreSQLHeld", true, CuttingRelay::Pace::Hold},
                      WaitCase{"PostgreSQLTrickled", true, CuttingRelay::Pace::Trickle},
                      WaitCase{"MySQLHeld", false, CuttingRelay::Pace::Hold},
                      WaitCase{"MySQLTrickled", false, CuttingRelay::Pace::Trickle}),
    [](const ::testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

// The text's first statement answers at once and a later one sleeps past
// the limit: the deadline ends the text (the server is told to cancel it),
// and nothing of it runs on the server once the program has ended.
class LaterStatementWaitTest : public ::testing::TestWithParam<bool> {};

TEST_P(LaterStatementWaitTest, TheDeadlineEndsTheText) {
  const bool postgresql = GetParam();
  const DbServerSettings db = postgresql ? DbServers::postgresql() : DbServers::mysql();
  const std::string source = std::string("<data-source alias=\"db\" type=\"database\" driver=\"") +
                             (postgresql ? "pgsql" : "mysql") + "\" hostname=\"" + db.host + "\" port=\"" +
                             std::to_string(db.port) + "\" username=\"" + db.user + "\" password=\"" +
                             db.password + "\" database=\"" + db.database + "\"/>";
  double elapsed = 0;
  const AgiCall call = playQuery(source, textWithLaterSleep(postgresql, 45), &elapsed);
  const std::vector<std::string> texts = call.verboseTexts();
  EXPECT_TRUE(contains(texts, timeLimitFailure(postgresql ? "PostgreSQL" : "MySQL")))
      << ::testing::PrintToString(texts);
  EXPECT_TRUE(contains(texts, "after")) << ::testing::PrintToString(texts);
  EXPECT_GE(elapsed, 29);
  EXPECT_LE(elapsed, 30 + kMarginSeconds);
  expectNoLaterSleepRunning(postgresql, db, 45);
}

INSTANTIATE_TEST_SUITE_P(Servers, LaterStatementWaitTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "PostgreSQL" : "MySQL");
                         });

// MS SQL: the stand-in sends the batch's first result set and then holds
// the rest of its reply, as a later statement that runs on. The deadline
// shuts the connection: the step fails at the limit, not with the first row.
TEST(LaterStatementWaitMssqlTest, TheDeadlineEndsTheBatch) {
  MssqlStandIn server;
  const std::string statement = "SELECT 1 AS v; WAITFOR DELAY '00:01:00'";
  MssqlReply reply = MssqlReply::rows({MssqlColumn::integer("v")}, {{"1"}});
  reply.holdAfterResults = true;
  server.on(statement, reply);
  const std::string source = "<data-source alias=\"db\" type=\"database\" driver=\"mssql\" hostname=\"" +
                             server.address() + "\" port=\"" + std::to_string(server.port()) + "\" username=\"" +
                             server.user() + "\" password=\"" + server.password() + "\" database=\"orvane\"/>";
  double elapsed = 0;
  const AgiCall call = playQuery(source, statement, &elapsed);
  const std::vector<std::string> texts = call.verboseTexts();
  EXPECT_TRUE(contains(texts, timeLimitFailure("MSSQL"))) << ::testing::PrintToString(texts);
  EXPECT_TRUE(contains(texts, "after")) << ::testing::PrintToString(texts);
  EXPECT_GE(elapsed, 29);
  EXPECT_LE(elapsed, 30 + kMarginSeconds);
}
