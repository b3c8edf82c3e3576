#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

#include "DbSyncRun.h"
#include "StallingPeer.h"

// A database whose connection failed once in a run is not connected to
// again in that run: its later statements fail at once, each counted, and
// the run ends with its failure status.

namespace {

const int kRows = 12;

struct SilentTargetCase {
  const char* name;
  const char* driver;
  std::string failure;  // the end of what the driver writes for the one connection tried; PORT: the target's
};

// The case's failure with PORT replaced by the target's port.
std::string failureAt(const SilentTargetCase& entry, int port) {
  std::string failure = entry.failure;
  const std::string::size_type at = failure.find("PORT");
  if (at != std::string::npos) failure.replace(at, 4, std::to_string(port));
  return failure;
}

void PrintTo(const SilentTargetCase& entry, std::ostream* out) { *out << entry.name; }

class SilentTargetRunTest : public ::testing::TestWithParam<SilentTargetCase> {};

Json::Value silentEntry(const char* driver, int port) {
  Json::Value entry;
  entry["driver"] = driver;
  entry["alias"] = "billing";
  entry["host"] = "127.0.0.1";
  entry["port"] = port;
  entry["username"] = "sync";
  entry["password"] = "secret";
  entry["database"] = "billing";
  return entry;
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string insert(int row) { return "INSERT INTO calls VALUES (" + std::to_string(row) + ")"; }

}  // namespace

TEST_P(SilentTargetRunTest, OneConnectionIsTriedAndTheOtherRowsFailAtOnce) {
  const SilentTargetCase& entry = GetParam();
  StallingPeer silent;
  Json::Value configuration;
  configuration["databases"].append(databaseEntry("pg", "pgsql", DbServers::postgresql()));
  configuration["databases"].append(silentEntry(entry.driver, silent.port()));
  configuration["queries"].append(
      queryEntry("calls", "pg", "SELECT generate_series(1, " + std::to_string(kRows) + ") AS id",
                 {queryEntry("copy", "billing", "INSERT INTO calls VALUES (_${id})")}));

  const auto start = std::chrono::steady_clock::now();
  DbSyncRun run = runDbSync(toJson(configuration));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(silent.connectionCount(), 1u);
  // The connect bound once, not once per row.
  EXPECT_GE(seconds, 4);
  EXPECT_LE(seconds, 5 + 10);
  std::string expected = failureAt(entry, silent.port()) + "Failure on execute query: " + insert(1) + " into billing, query: " +
                         insert(1) + "\r\n";
  for (int row = 2; row <= kRows; ++row) {
    expected += "Failure on execute query: " + insert(row) +
                " into billing; no connection after one failed, query: " + insert(row) + "\r\n";
  }
  expected += "Failure on " + std::to_string(kRows) + " queries of child triggers\r\nFailure on execute query\r\n";
  // Before it, only what the driver's library writes of that connection.
  EXPECT_TRUE(endsWith(run.err, expected)) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, SilentTargetRunTest,
    ::testing::Values(
        SilentTargetCase{"MySQL", "mysql",
                         "Exception when execute query in MySQL: Failure on connection data source: billing; "
                         "Lost connection to server at 'handshake: reading initial communication packet', "
                         "system error: 110"},
        SilentTargetCase{"PostgreSQL", "pgsql",
                         "Exception when execute query in PostgreSQL: Failure on connection data source: billing; "
                         "connection to server at \"127.0.0.1\", port PORT failed: timeout expired"},
        SilentTargetCase{"MSSQL", "mssql", "Exception when execute query in MSSQL: Failure on connect into MS SQL"}),
    [](const ::testing::TestParamInfo<SilentTargetCase>& info) { return std::string(info.param.name); });
