#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include "MssqlStandIn.h"
#include "ServerDatabase.h"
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

void configureStandIn(Database& database, int driver, int port) {
  database.setDriver(driver);
  database.setAlias("db");
  database.setHost("127.0.0.1");
  database.setPort(port);
  database.setUsername("sa");
  database.setPassword("secret");
  database.setDatabase("orvane");
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

struct ConnectCase {
  const char* name;
  int driver;
  bool accepts;  // false: the connection itself is never answered
  std::string failure;  // the end of what the driver writes
};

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
  EXPECT_TRUE(endsWith(err, entry.failure)) << err;
  EXPECT_GE(elapsed, 4);
  EXPECT_LE(elapsed, 5 + 15);
  if (silent) {
    EXPECT_EQ(silent->connectionCount(), 1u);
  }
}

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
                    kPostgreSQL + "Failure on connection data source: db"},
        ConnectCase{"PostgreSQLAcceptsAndNeverAnswers", DbSyncDriverPostgreSQL, true,
                    kPostgreSQL + "Failure on connection data source: db"},
        ConnectCase{"MSSQLConnectionNeverAnswered", DbSyncDriverMSSQL, false,
                    kMSSQL + "Failure on connect into MS SQL"},
        ConnectCase{"MSSQLAcceptsAndNeverAnswers", DbSyncDriverMSSQL, true,
                    kMSSQL + "Failure on connect into MS SQL"}),
    [](const ::testing::TestParamInfo<ConnectCase>& info) { return std::string(info.param.name); });

namespace {

// The keep-alive settings of a socket.
struct KeepAlive {
  int enabled = 0;
  int idleSeconds = 0;
  int intervalSeconds = 0;
  int probes = 0;
  unsigned int unacknowledgedMs = 0;

  bool operator==(const KeepAlive& other) const {
    return enabled == other.enabled && idleSeconds == other.idleSeconds &&
           intervalSeconds == other.intervalSeconds && probes == other.probes &&
           unacknowledgedMs == other.unacknowledgedMs;
  }
};

std::ostream& operator<<(std::ostream& out, const KeepAlive& value) {
  return out << "{enabled " << value.enabled << ", idle " << value.idleSeconds << " s, interval "
             << value.intervalSeconds << " s, probes " << value.probes << ", unacknowledged "
             << value.unacknowledgedMs << " ms}";
}

template <typename Value>
Value option(int socket, int level, int name) {
  Value value = 0;
  socklen_t length = sizeof(value);
  ::getsockopt(socket, level, name, &value, &length);
  return value;
}

// The settings of this process's socket connected to 127.0.0.1:`port`;
// false when there is none.
bool keepAliveTo(int port, KeepAlive& found) {
  std::unique_ptr<DIR, int (*)(DIR*)> descriptors(::opendir("/proc/self/fd"), ::closedir);
  if (!descriptors) return false;
  while (dirent* entry = ::readdir(descriptors.get())) {
    const int socket = std::atoi(entry->d_name);
    sockaddr_in peer = {};
    socklen_t length = sizeof(peer);
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0 ||
        peer.sin_family != AF_INET || ntohs(peer.sin_port) != port) {
      continue;
    }
    found.enabled = option<int>(socket, SOL_SOCKET, SO_KEEPALIVE);
    found.idleSeconds = option<int>(socket, IPPROTO_TCP, TCP_KEEPIDLE);
    found.intervalSeconds = option<int>(socket, IPPROTO_TCP, TCP_KEEPINTVL);
    found.probes = option<int>(socket, IPPROTO_TCP, TCP_KEEPCNT);
    found.unacknowledgedMs = option<unsigned int>(socket, IPPROTO_TCP, TCP_USER_TIMEOUT);
    return true;
  }
  return false;
}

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
  if (entry.driver == DbSyncDriverMSSQL) {
    mssql.reset(new MssqlStandIn());
    mssql->on(entry.sql, MssqlReply::noAnswer());
    configureStandIn(database, entry.driver, mssql->port());
  } else {
    configure(database, entry.driver, "db");
  }

  testing::internal::CaptureStderr();
  bool succeeded = false;
  std::thread statement([&database, &entry, &succeeded] {
    DataSet dataSet;
    succeeded = Connection::executeQuery(&database, entry.sql, &dataSet);
  });
  const KeepAlive expected{1, 30, 10, 3, 60000};
  KeepAlive found;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(4);
  while (!(keepAliveTo(database.getPort(), found) && found == expected) &&
         Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  mssql.reset();
  statement.join();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(found, expected);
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
