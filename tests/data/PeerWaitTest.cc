#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "CuttingRelay.h"
#include "DbServers.h"
#include "HttpStandIn.h"
#include "MssqlStandIn.h"
#include "NoticeRecorder.h"
#include "ServerSource.h"
#include "SessionConnection.h"
#include "SocketKeepAlive.h"
#include "StallingPeer.h"
#include "UnansweredPort.h"
#include "data/DataSourceDriver.h"
#include "data/OrvaneAgiDataSource.h"
#include "data/OrvaneAgiDataSourceResult.h"
#include "data/OrvaneAgiRESTFul.h"
#include "data/RestMethod.h"

// Every wait on a peer that stops answering ends within its bound: 5 seconds
// for a connection, 30 seconds for a whole HTTP request and for an SQL
// statement. Each case is a test of its own so that CTest runs
// the long ones side by side.

namespace {

typedef std::unique_ptr<OrvaneAgiDataSourceResult> Result;
typedef std::chrono::steady_clock Clock;

// A peer that misbehaves, or a port nobody answers. HeldReply and
// TrickledReply stand a relay between the driver and the server that takes
// the statement and then holds its reply back or passes it on one byte every
// five seconds; TrickledSettings the same for the reply to the first
// statement that sets the session up (on a PostgreSQL database whose
// sessions need it), before the statement is sent; Pooler is the PgBouncer
// that drops the "options" startup parameter. SlowRedirects is an HTTP
// service whose every reply, three redirects and then the answer, comes 9
// seconds after its request.
enum class Peer { Unanswered, Stalling, Server, HeldReply, TrickledReply, TrickledSettings, Pooler, SlowRedirects };

const char kTimedOut[] = "curl_easy_perform() failed: Timeout was reached\n";
const char kRequestTimeLimit[] =
    "curl_easy_perform() failed: the request did not end within its time limit of 30 seconds\n";
// How much later than its bound a wait may end on a loaded machine; a
// request's own time limit is kept to the second.
const double kMarginSeconds = 15;
const double kRequestMarginSeconds = 1;
const int kSlowHops = 4;
const std::chrono::seconds kSlowHopDelay(9);

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string headers(int contentLength) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
         std::to_string(contentLength) + "\r\n\r\n";
}

struct HttpCase {
  const char* name;
  Peer peer;
  StallingPeer::Script script;
  // The transfer must end this many seconds after it started, not before.
  double boundSeconds;
  // The body of a transfer that completes; nullptr for one that fails.
  const char* body;
  // The line on standard error of a transfer that fails.
  const char* failure;
};

void PrintTo(const HttpCase& entry, std::ostream* out) { *out << entry.name; }

class HttpWaitTest : public ::testing::TestWithParam<HttpCase> {};

}  // namespace

TEST_P(HttpWaitTest, EndsWithinItsBound) {
  const HttpCase& entry = GetParam();
  std::unique_ptr<UnansweredPort> unanswered;
  std::unique_ptr<StallingPeer> stalling;
  std::unique_ptr<HttpStandIn> service;
  int port = 0;
  if (entry.peer == Peer::Unanswered) {
    unanswered.reset(new UnansweredPort());
    port = unanswered->port();
  } else if (entry.peer == Peer::SlowRedirects) {
    service.reset(new HttpStandIn());
    for (int hop = 0; hop < kSlowHops; ++hop) {
      const std::string next = "/slow" + std::to_string(hop + 1);
      HttpReply reply = hop + 1 < kSlowHops ? HttpReply::redirect(302, next) : HttpReply::text(200, "late");
      reply.delay = kSlowHopDelay;
      service->on("GET", hop == 0 ? "/slow" : "/slow" + std::to_string(hop), reply);
    }
    port = service->port();
  } else {
    stalling.reset(new StallingPeer(entry.script));
    port = stalling->port();
  }
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/slow";

  testing::internal::CaptureStderr();
  const Clock::time_point start = Clock::now();
  Result result(OrvaneAgiRESTFul::request(RestGet, url.c_str(), OrvaneAgiRESTFul::Pairs(),
                                          OrvaneAgiRESTFul::Pairs(), nullptr));
  const double elapsed = secondsSince(start);
  if (entry.body == nullptr) {
    EXPECT_EQ(testing::internal::GetCapturedStderr(), entry.failure);
    EXPECT_EQ(result, nullptr);
  } else {
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_NE(result, nullptr);
    if (result != nullptr) {
      EXPECT_EQ(result->getCode(), 200);
      EXPECT_STREQ(result->getText(), entry.body);
    }
  }
  const bool timeLimit = entry.failure != nullptr && std::string(entry.failure) == kRequestTimeLimit;
  EXPECT_GE(elapsed, entry.boundSeconds - 1);
  EXPECT_LE(elapsed, entry.boundSeconds + (timeLimit ? kRequestMarginSeconds : kMarginSeconds));
  if (stalling) {
    EXPECT_EQ(stalling->connectionCount(), 1u);
  }
}

// The peers trickle one byte a second.
INSTANTIATE_TEST_SUITE_P(
    Peers, HttpWaitTest,
    ::testing::Values(
        HttpCase{"ConnectionNeverAnswered", Peer::Unanswered, {}, 5, nullptr, kTimedOut},
        HttpCase{"AcceptsAndStaysSilent", Peer::Stalling, {}, 30, nullptr, kRequestTimeLimit},
        HttpCase{"SendsItsHeadersThenStalls", Peer::Stalling, {headers(10), "", false}, 30, nullptr,
                 kRequestTimeLimit},
        HttpCase{"TricklesEightBytesThenStalls", Peer::Stalling, {headers(100), "abcdefgh", false},
                 30, nullptr, kRequestTimeLimit},
        HttpCase{"ASlowButMovingBodyCompletes", Peer::Stalling, {headers(6), "moving", true}, 6,
                 "moving", nullptr},
        // Bytes that keep coming do not lengthen the request: a header line
        // that would take 38 seconds to arrive whole ends it at its limit.
        HttpCase{"AHeaderLineTricklingInEndsAtTheTimeLimit", Peer::Stalling,
                 {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nX-Trickle: ",
                  "abcdefghijklmnopqrstuvwxyz0123456789\r\n\r\nok", true},
                 30, nullptr, kRequestTimeLimit},
        // The limit covers the redirects: four hops of 9 seconds each end
        // in the fourth.
        HttpCase{"SlowRedirectsEndAtTheTimeLimit", Peer::SlowRedirects, {}, 30, nullptr,
                 kRequestTimeLimit}),
    [](const ::testing::TestParamInfo<HttpCase>& info) { return std::string(info.param.name); });

namespace {

struct SqlCase {
  const char* name;
  int driver;
  Peer peer;
  const char* sql;
  double boundSeconds;
  // The driver's notice, the last one; "{port}" stands for the port the
  // driver was pointed at.
  std::string failure;
};

void PrintTo(const SqlCase& entry, std::ostream* out) { *out << entry.name; }

class SqlWaitTest : public ::testing::TestWithParam<SqlCase> {};

const std::string kMySQL = "Exception when execute query in MySQL: ";
const std::string kPostgreSQL = "Exception when execute query in PostgreSQL: ";
const std::string kMSSQL = "Exception when execute query in MSSQL: ";
const std::string kTimeLimit =
    "Failure on execute query: the statement did not end within its time limit of 30 seconds in db";

}  // namespace

namespace {

std::string withPort(std::string text, int port) {
  const std::string::size_type at = text.find("{port}");
  if (at != std::string::npos) text.replace(at, 6, std::to_string(port));
  return text;
}

// How many sessions of the server run `sql` now, through its main user.
int runningOnServer(int driver, const std::string& sql) {
  const bool postgresql = driver == DriverPostgreSQL;
  SessionConnection session(postgresql, postgresql ? DbServers::postgresql() : DbServers::mysql());
  SessionConnection::Rows rows;
  const std::string count =
      postgresql ? "select count(*) from pg_stat_activity where state = 'active' and query = '" + sql + "'"
                 : "select count(*) from information_schema.processlist where info = '" + sql + "'";
  if (!session.run(count, &rows) || rows.empty()) return -1;
  return std::stoi(rows[0][0]);
}

// The KILL statements the MariaDB server has run so far.
long killsOnMySQL() {
  SessionConnection session(false, DbServers::mysql());
  SessionConnection::Rows rows;
  if (!session.run("SHOW GLOBAL STATUS LIKE 'Com_kill'", &rows) || rows.empty()) return -1;
  return std::stol(rows[0][1]);
}

}  // namespace

TEST_P(SqlWaitTest, FailsTheStatementWithinItsBound) {
  const SqlCase& entry = GetParam();
  std::unique_ptr<UnansweredPort> unanswered;
  std::unique_ptr<StallingPeer> stalling;
  std::unique_ptr<MssqlStandIn> mssql;
  std::unique_ptr<CuttingRelay> relay;
  OrvaneAgiDataSource source;
  source.setAlias("db");
  source.setType("database");
  source.setDriver(entry.driver);
  source.setHostname("127.0.0.1");
  source.setUsername("sa");
  source.setPassword("secret");
  source.setDatabase("orvane");
  if (entry.peer == Peer::Unanswered) {
    unanswered.reset(new UnansweredPort());
    source.setPort(unanswered->port());
  } else if (entry.peer == Peer::Stalling) {
    stalling.reset(new StallingPeer());
    source.setPort(stalling->port());
  } else if (entry.driver == DriverMSSQL) {
    mssql.reset(new MssqlStandIn());
    mssql->on(entry.sql, MssqlReply::noAnswer());
    source.setPort(mssql->port());
  } else if (entry.peer == Peer::Pooler) {
    configure(source, "db", entry.driver, DbServers::postgresqlBehindPooler());
  } else if (entry.peer == Peer::TrickledSettings && entry.driver == DriverPostgreSQL) {
    configure(source, "db", entry.driver, DbServers::postgresqlOtherQuoting());
  } else {
    configure(source, "db", entry.driver,
              entry.driver == DriverMySQL ? DbServers::mysql() : DbServers::postgresql());
  }
  if (entry.peer == Peer::HeldReply || entry.peer == Peer::TrickledReply) {
    relay.reset(new CuttingRelay("127.0.0.1", source.getPort(), entry.sql,
                                 CuttingRelay::kNoCut,
                                 entry.peer == Peer::HeldReply ? CuttingRelay::Pace::Hold
                                                               : CuttingRelay::Pace::Trickle));
    source.setPort(relay->port());
  } else if (entry.peer == Peer::TrickledSettings) {
    const char* firstSetting =
        entry.driver == DriverMySQL ? "SET NAMES" : "SET standard_conforming_strings";
    relay.reset(new CuttingRelay("127.0.0.1", source.getPort(), firstSetting, CuttingRelay::kNoCut,
                                 CuttingRelay::Pace::Trickle));
    source.setPort(relay->port());
  }

  const bool mysqlServer = entry.peer == Peer::Server && entry.driver == DriverMySQL;
  const long killsBefore = mysqlServer ? killsOnMySQL() : 0;
  NoticeRecorder recorder;
  const Clock::time_point start = Clock::now();
  Result result(source.execute(entry.sql));
  const double elapsed = secondsSince(start);
  EXPECT_EQ(result, nullptr);
  ASSERT_FALSE(recorder.notices.empty());
  EXPECT_EQ(recorder.notices.back(), withPort(entry.failure, source.getPort()));
  EXPECT_GE(elapsed, entry.boundSeconds - 1);
  EXPECT_LE(elapsed, entry.boundSeconds + kMarginSeconds);
  // A server that was reached no longer runs the statement: it was
  // cancelled there, not only left behind (MariaDB would notice the lost
  // client of SLEEP() only after some seconds).
  if ((entry.peer == Peer::Server || entry.peer == Peer::Pooler) && entry.driver != DriverMSSQL) {
    int running = -1;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(2);
    while ((running = runningOnServer(entry.driver, entry.sql)) != 0 && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(running, 0);
  }
  // MariaDB ends SLEEP() itself once its client is gone: that the statement
  // was killed shows in the server's count of KILL statements (other tests
  // may add to it, none takes from it).
  if (mysqlServer) {
    EXPECT_GE(killsBefore, 0);
    EXPECT_GT(killsOnMySQL(), killsBefore);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Peers, SqlWaitTest,
    ::testing::Values(
        SqlCase{"MySQLConnectionNeverAnswered", DriverMySQL, Peer::Unanswered, "SELECT 1", 5,
                kMySQL + "Failure on connection data source: db; "
                         "Can't connect to server on '127.0.0.1' (110)"},
        SqlCase{"MySQLAcceptsAndNeverAnswers", DriverMySQL, Peer::Stalling, "SELECT 1", 5,
                kMySQL + "Failure on connection data source: db; Lost connection to server at "
                         "'handshake: reading initial communication packet', system error: 110"},
        SqlCase{"MySQLStatementWithoutReply", DriverMySQL, Peer::Server, "SELECT SLEEP(60)", 30,
                kMySQL + kTimeLimit},
        SqlCase{"MySQLReplyHeldBack", DriverMySQL, Peer::HeldReply, "SELECT 'held' AS v", 30,
                kMySQL + kTimeLimit},
        SqlCase{"MySQLReplyTrickledIn", DriverMySQL, Peer::TrickledReply, "SELECT 'trickled' AS v", 30,
                kMySQL + kTimeLimit},
        // The session's settings count within the statement's bound.
        SqlCase{"MySQLSessionSettingsTrickledIn", DriverMySQL, Peer::TrickledSettings, "SELECT 'late' AS v", 30,
                kMySQL + kTimeLimit},
        SqlCase{"PostgreSQLConnectionNeverAnswered", DriverPostgreSQL, Peer::Unanswered,
                "SELECT 1", 5, kPostgreSQL + "Failure on connection data source: db; connection to server at "
                                             "\"127.0.0.1\", port {port} failed: timeout expired"},
        SqlCase{"PostgreSQLAcceptsAndNeverAnswers", DriverPostgreSQL, Peer::Stalling, "SELECT 1",
                5, kPostgreSQL + "Failure on connection data source: db; connection to server at "
                                 "\"127.0.0.1\", port {port} failed: timeout expired"},
        SqlCase{"PostgreSQLStatementWithoutReply", DriverPostgreSQL, Peer::Server,
                "SELECT pg_sleep(60)", 30, kPostgreSQL + kTimeLimit},
        SqlCase{"PostgreSQLReplyHeldBack", DriverPostgreSQL, Peer::HeldReply, "SELECT 'held' AS v", 30,
                kPostgreSQL + kTimeLimit},
        SqlCase{"PostgreSQLReplyTrickledIn", DriverPostgreSQL, Peer::TrickledReply, "SELECT 'trickled' AS v",
                30, kPostgreSQL + kTimeLimit},
        SqlCase{"PostgreSQLSessionSettingsTrickledIn", DriverPostgreSQL, Peer::TrickledSettings,
                "SELECT 'late' AS v", 30, kPostgreSQL + kTimeLimit},
        // The pooler drops the options a server limit would come with.
        SqlCase{"PostgreSQLBehindAPoolerSleepingLongerThanTheBound", DriverPostgreSQL, Peer::Pooler,
                "SELECT pg_sleep(45) AS slept", 30, kPostgreSQL + kTimeLimit},
        SqlCase{"MSSQLConnectionNeverAnswered", DriverMSSQL, Peer::Unanswered, "SELECT 1", 5,
                kMSSQL + "Failure on connect into MS SQL"},
        SqlCase{"MSSQLAcceptsAndNeverAnswers", DriverMSSQL, Peer::Stalling, "SELECT 1", 5,
                kMSSQL + "Failure on connect into MS SQL"},
        SqlCase{"MSSQLStatementWithoutReply", DriverMSSQL, Peer::Server, "SELECT 1", 30,
                kMSSQL + kTimeLimit}),
    [](const ::testing::TestParamInfo<SqlCase>& info) { return std::string(info.param.name); });

// PostgreSQL's statement limit is the server's own: when the server or the
// network is gone only the connection's socket can tell. A dead peer cannot
// be staged on loopback, so what is checked is what the driver set on its
// socket while a statement runs: probes after 10 s of silence, every 10 s,
// and at most 30 s for sent data to be acknowledged.
TEST(SqlWaitTest, PostgreSQLConnectionProbesItsServerDuringAStatement) {
  const DbServerSettings settings = DbServers::postgresql();
  OrvaneAgiDataSource source;
  configure(source, "db", DriverPostgreSQL, settings);

  NoticeRecorder recorder;
  Result result;
  std::thread statement([&source, &result] { result.reset(source.execute("SELECT pg_sleep(3) AS slept")); });
  const SocketKeepAlive expected{1, 10, 10, 3, 30000};
  SocketKeepAlive found;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(2500);
  while (!(SocketKeepAlive::ofConnectionTo(settings.port, found) && found == expected) &&
         Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  statement.join();
  EXPECT_EQ(found, expected);
  ASSERT_NE(result, nullptr) << ::testing::PrintToString(recorder.notices);
  EXPECT_STREQ(result->getResultField("slept"), "");
}
