/*
 * Times how long executeQuery takes to give up on peers that never answer, for MySQL, PostgreSQL
 * and MS SQL. It also checks the keep-alive settings on the socket of a statement that is still
 * running. ConnectWaitTest uses either an UnansweredPort, whose connection is never answered, or a
 * StallingPeer, which accepts and then sends nothing. KeepAliveTest runs a statement of about five
 * seconds on a second thread while the main thread polls its socket.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include "MssqlStandIn.h"
#include "ServerDatabase.h"
#include "SocketKeepAlive.h"
#include "StallingPeer.h"
#include "UnansweredPort.h"
#include "dbsync/Connection.h"
#include "dbsync/DataSet.h"
#include "dbsync/Database.h"
#include "dbsync/DbSyncDriver.h"

// A server that does not answer ends the connection within 5 seconds. A
// statement keeps waiting on a live server however long it runs, while
// keep-alive probes find a server that has gone within about a minute.

namespace {

typedef std::chrono::steady_clock Clock;

// Points a Database at a local peer on the given port with fixed credentials. The alias db ends
// the expected messages.
void configureStandIn(Database& database, int driver, int port) {
  database.setDriver(driver);
  database.setAlias("db");
  database.setHost("127.0.0.1");
  database.setPort(port);
  database.setUsername("sa");
  database.setPassword("secret");
  database.setDatabase("orvane");
}

// A text shorter than end returns false before compare could read before its start.
bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

struct ConnectCase {
  const char* name;
  int driver;
  bool accepts;  // false: the connection itself is never answered
  std::string failure;  // the end of what the driver writes; "{port}" stands for the peer's port
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const ConnectCase& entry, std::ostream* out) { *out << entry.name; }

class ConnectWaitTest : public ::testing::TestWithParam<ConnectCase> {};

const std::string kMySQL = "Exception when execute query in MySQL: ";
const std::string kPostgreSQL = "Exception when execute query in PostgreSQL: ";
const std::string kMSSQL = "Exception when execute query in MSSQL: ";

}  // namespace

TEST_P(ConnectWaitTest, FailsWithinFiveSeconds) {
  const ConnectCase& entry = GetParam();
  std::unique_ptr<UnansweredPort> unanswered;
  std::unique_ptr<StallingPeer> silent;
  Database database;
  // Only one of the two peers is created, and its port serves both the database and the {port}
  // replacement.
  if (entry.accepts) {
    silent.reset(new StallingPeer());
    configureStandIn(database, entry.driver, silent->port());
  } else {
    unanswered.reset(new UnansweredPort());
    configureStandIn(database, entry.driver, unanswered->port());
  }
  DataSet dataSet;
  testing::internal::CaptureStderr();
  const Clock::time_point start = Clock::now();
  EXPECT_FALSE(Connection::executeQuery(&database, "SELECT 1", &dataSet));
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  const std::string err = testing::internal::GetCapturedStderr();
  std::string failure = entry.failure;
  const std::string::size_type port = failure.find("{port}");
  if (port != std::string::npos) {
    failure.replace(port, 6, std::to_string(silent ? silent->port() : unanswered->port()));
  }
  EXPECT_TRUE(endsWith(err, failure)) << err;
  // At least 4 seconds shows the driver waited instead of failing at once. The upper bound of 20
  // leaves 15 seconds beyond the five-second limit.
  EXPECT_GE(elapsed, 4);
  EXPECT_LE(elapsed, 5 + 15);
  if (silent) {
    // The accepting peer saw exactly one connection, so the driver did not retry.
    EXPECT_EQ(silent->connectionCount(), 1u);
  }
}

// Both MS SQL cases end in the same message, and the two PostgreSQL cases differ only in the port.
INSTANTIATE_TEST_SUITE_P(
    Peers, ConnectWaitTest,
    ::testing::Values(
        ConnectCase{"MySQLConnectionNeverAnswered", DbSyncDriverMySQL, false,
                    kMySQL + "Failure on connection data source: db; "
                             "Can't connect to server on '127.0.0.1' (110)"},
        ConnectCase{"MySQLAcceptsAndNeverAnswers", DbSyncDriverMySQL, true,
                    kMySQL + "Failure on connection data source: db; Lost connection to server "
                             "at 'handshake: reading initial communication packet', system "
                             "error: 110"},
        ConnectCase{"PostgreSQLConnectionNeverAnswered", DbSyncDriverPostgreSQL, false,
                    kPostgreSQL + "Failure on connection data source: db; connection to server at "
                                  "\"127.0.0.1\", port {port} failed: timeout expired"},
        ConnectCase{"PostgreSQLAcceptsAndNeverAnswers", DbSyncDriverPostgreSQL, true,
                    kPostgreSQL + "Failure on connection data source: db; connection to server at "
                                  "\"127.0.0.1\", port {port} failed: timeout expired"},
        ConnectCase{"MSSQLConnectionNeverAnswered", DbSyncDriverMSSQL, false,
                    kMSSQL + "Failure on connect into MS SQL"},
        ConnectCase{"MSSQLAcceptsAndNeverAnswers", DbSyncDriverMSSQL, true,
                    kMSSQL + "Failure on connect into MS SQL"}),
    [](const ::testing::TestParamInfo<ConnectCase>& info) { return std::string(info.param.name); });

namespace {

struct KeepAliveCase {
  const char* name;
  int driver;
  const char* sql;  // runs for a few seconds
};

void PrintTo(const KeepAliveCase& entry, std::ostream* out) { *out << entry.name; }

class KeepAliveTest : public ::testing::TestWithParam<KeepAliveCase> {};

}  // namespace

TEST_P(KeepAliveTest, AWaitingStatementsConnectionProbesItsServer) {
  const KeepAliveCase& entry = GetParam();
  // MS SQL: the stand-in never answers; the statement ends when it goes.
  std::unique_ptr<MssqlStandIn> mssql;
  Database database;
  // For MS SQL an MssqlStandIn that never answers the statement is used. The other drivers use the
  // servers that configure points at.
  if (entry.driver == DbSyncDriverMSSQL) {
    mssql.reset(new MssqlStandIn());
    mssql->on(entry.sql, MssqlReply::noAnswer());
    configureStandIn(database, entry.driver, mssql->port());
  } else {
    configure(database, entry.driver, "db");
  }

  testing::internal::CaptureStderr();
  bool succeeded = false;
  // The statement runs on its own thread, so its socket can be inspected while it waits.
  std::thread statement([&database, &entry, &succeeded] {
    DataSet dataSet;
    succeeded = Connection::executeQuery(&database, entry.sql, &dataSet);
  });
  const SocketKeepAlive expected{1, 30, 10, 3, 60000};
  SocketKeepAlive found;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(4);
  // Polls every 20 ms, for at most 4 seconds (before the five-second statement ends), until the
  // connection to the database's port carries the expected settings.
  while (!(SocketKeepAlive::ofConnectionTo(database.getPort(), found) && found == expected) &&
         Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Closing the MS SQL peer ends its unanswered statement. For the other drivers mssql is null and
  // this does nothing.
  mssql.reset();
  statement.join();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(found, expected);
  // Only MS SQL, whose peer went away, is expected to fail.
  EXPECT_EQ(succeeded, entry.driver != DbSyncDriverMSSQL) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, KeepAliveTest,
    ::testing::Values(KeepAliveCase{"MySQL", DbSyncDriverMySQL, "SELECT SLEEP(5)"},
                      KeepAliveCase{"PostgreSQL", DbSyncDriverPostgreSQL, "SELECT pg_sleep(5)"},
                      KeepAliveCase{"MSSQL", DbSyncDriverMSSQL, "WAITFOR DELAY '00:00:05'"}),
    [](const ::testing::TestParamInfo<KeepAliveCase>& info) {
      return std::string(info.param.name);
    });
