// The synchronisation tool's MS SQL connection through the real client
// library against the MS SQL stand-in; copies into the throwaway PostgreSQL
// and MariaDB servers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DbSyncRun.h"
#include "MssqlStandIn.h"
#include "ServerDatabase.h"

namespace {

void configureMssql(Database& database, const MssqlStandIn& server) {
  database.setDriver(DbSyncDriverMSSQL);
  database.setAlias("ms");
  database.setHost(server.address().c_str());
  database.setPort(server.port());
  database.setUsername(server.user().c_str());
  database.setPassword(server.password().c_str());
  database.setDatabase("orvane");
}

const char kSelect[] = "SELECT id, name, amount, seen FROM clients ORDER BY id";

// Apostrophes, 2- and 4-byte characters, a value that would end the
// statement if pasted unquoted, NULLs and the empty text.
MssqlReply clients() {
  return MssqlReply::rows(
      {MssqlColumn::integer("id"), MssqlColumn::nVarChar("name", 100),
       MssqlColumn::decimal("amount", 10, 2), MssqlColumn::dateTime("seen")},
      {{"1", "O'Brien", "12.5", "2024-01-02 03:04:05"},
       {"2", std::nullopt, std::nullopt, std::nullopt},
       {"3", "", "-3", "1999-12-31 23:59:59.997"},
       {"4", "caf\xC3\xA9 \xF0\x9F\x98\x80 S\xC3\xA3o Paulo", "0", "2000-02-29 00:00:00"},
       {"5", "x'); DROP TABLE t; --", "99999999.99", "2024-06-30 12:00:00"}});
}

// The rows as the connection reads them; DB-Library writes a datetime in
// its own format.
const Rows kClients = {
    {"1", "O'Brien", "12.50", "Jan  2 2024  3:04:05:000AM"},
    {"2", "<NULL>", "<NULL>", "<NULL>"},
    {"3", "", "-3.00", "Dec 31 1999 11:59:59:997PM"},
    {"4", "caf\xC3\xA9 \xF0\x9F\x98\x80 S\xC3\xA3o Paulo", "0.00", "Feb 29 2000 12:00:00:000AM"},
    {"5", "x'); DROP TABLE t; --", "99999999.99", "Jun 30 2024 12:00:00:000PM"},
};

class MssqlConnectionTest : public ::testing::Test {
 protected:
  MssqlConnectionTest() { configureMssql(database, server); }

  // Runs a statement that must fail; its standard error. Whether it failed
  // before reaching the server goes to `unreachable`.
  std::string failure(const std::string& sql) {
    DataSet dataSet;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Connection::executeQuery(&database, sql.c_str(), &dataSet, &unreachable)) << sql;
    EXPECT_EQ(dataSet.size(), 0u) << sql;
    return testing::internal::GetCapturedStderr();
  }

  MssqlStandIn server;
  Database database;
  bool unreachable = false;
};

}  // namespace

TEST_F(MssqlConnectionTest, ReadsTheHeaderAndEveryRow) {
  server.on(kSelect, clients());
  DataSet dataSet;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(Connection::executeQuery(&database, (std::string("\r\n ") + kSelect + " \n").c_str(), &dataSet));
  // The messages 5701 and 5703 of the login and the database change are
  // not written.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  std::vector<std::string> header;
  for (const OwnedText& name : dataSet.getHeader().getValues()) header.push_back(name.str());
  EXPECT_EQ(header, (std::vector<std::string>{"id", "name", "amount", "seen"}));
  EXPECT_EQ(toRows(dataSet), kClients);
  EXPECT_EQ(server.batches().front(), "use [orvane]");
  EXPECT_EQ(server.batches().back(), kSelect);
}

TEST_F(MssqlConnectionTest, NoRowIsNoFailure) {
  server.on("SELECT id FROM clients WHERE 1 = 0", MssqlReply::rows({MssqlColumn::integer("id")}, {}));
  EXPECT_EQ(rowsOf(database, "SELECT id FROM clients WHERE 1 = 0"), Rows());
}

TEST_F(MssqlConnectionTest, FailuresAreWrittenByTheHandlersAndTheDriver) {
  server.on("SELECT * FROM no_such_table",
            MssqlReply::error(208, 16, 1, "Invalid object name 'no_such_table'."));
  server.on("SELECT dropped", MssqlReply::dropConnection());
  struct Case {
    const char* password;
    const char* sql;
    std::string err;  // what standard error starts with
    const char* failure;
    bool unreachable;  // failed before the statement reached the server
  };
  const Case cases[] = {
      {"secret", "SELECT * FROM no_such_table",
       "Msg 208, Level 16, State 1\nServer 'STANDIN', Line 1Invalid object name 'no_such_table'.\n",
       "Failure on get result", false},
      {"secret", "SELECT dropped", "DB-Library error:\n\tUnexpected EOF from the server\n",
       "Failure on get result", false},
      {"wrong word", "SELECT 1", "Msg 18456, Level 14, State 1\n", "Failure on connect into MS SQL", true},
  };
  for (const Case& each : cases) {
    database.setPassword(each.password);
    const std::string err = failure(each.sql);
    EXPECT_EQ(err.compare(0, each.err.size(), each.err), 0) << err;
    const std::string end = std::string("Exception when execute query in MSSQL: ") + each.failure;
    ASSERT_GE(err.size(), end.size()) << err;
    EXPECT_EQ(err.substr(err.size() - end.size()), end);
    EXPECT_EQ(unreachable, each.unreachable) << each.sql;
    EXPECT_EQ(err.find("wrong"), std::string::npos) << "the password is written";
  }
}

// A top-level SELECT on MS SQL copied into PostgreSQL and MariaDB by one
// INSERT child each.
TEST(MssqlCopyTest, EveryRowArrivesInBothServers) {
  MssqlStandIn server;
  server.on(kSelect, clients());
  Database pg, my;
  configure(pg, DbSyncDriverPostgreSQL, "pg");
  configure(my, DbSyncDriverMySQL, "my");
  run(pg, "DROP TABLE IF EXISTS copy_from_ms");
  run(my, "DROP TABLE IF EXISTS copy_from_ms");
  // The datetime arrives in DB-Library's text form, which neither server
  // takes as a timestamp: it is kept as text.
  run(pg, "CREATE TABLE copy_from_ms (id INT PRIMARY KEY, name VARCHAR(100), amount DECIMAL(10,2), seen VARCHAR(40))");
  run(my, "CREATE TABLE copy_from_ms (id INT PRIMARY KEY, name VARCHAR(100), amount DECIMAL(10,2), seen VARCHAR(40)) "
          "DEFAULT CHARSET=utf8mb4");

  Json::Value ms;
  ms["driver"] = "mssql";
  ms["alias"] = "ms";
  ms["host"] = server.address();
  ms["port"] = server.port();
  ms["username"] = server.user();
  ms["password"] = server.password();
  ms["database"] = "orvane";
  Json::Value configuration;
  configuration["databases"].append(ms);
  configuration["databases"].append(databaseEntry("pg", "pgsql", DbServers::postgresql()));
  configuration["databases"].append(databaseEntry("my", "mysql", DbServers::mysql()));
  const std::string insert = "INSERT INTO copy_from_ms VALUES (_${id}, '_${name}', _${amount}, '_${seen}')";
  configuration["queries"].append(
      queryEntry("copy-clients", "ms", kSelect, {queryEntry("to-pg", "pg", insert), queryEntry("to-my", "my", insert)}));
  DbSyncRun result = runDbSync(toJson(configuration));
  EXPECT_EQ(result.status, 0) << result.err;
  const char select[] = "SELECT id, name, amount, seen FROM copy_from_ms ORDER BY id";
  EXPECT_EQ(rowsOf(pg, select), kClients);
  EXPECT_EQ(rowsOf(my, select), kClients);
  EXPECT_EQ(server.logins().size(), 1u);
}

namespace {

// A MariaDB row whose text is not UTF-8 (Latin-1 "café"), copied to MS SQL
// Server: the client library would cut the statement at that byte and send
// the part before it. The child is refused before sending and the run
// fails; the row with UTF-8 text is sent whole.
TEST(MssqlCopyTest, AStatementThatIsNotUtf8IsNotSent) {
  MssqlStandIn server;
  Database my;
  configure(my, DbSyncDriverMySQL, "my");
  run(my, "DROP TABLE IF EXISTS copy_to_ms");
  run(my, "CREATE TABLE copy_to_ms (id INT PRIMARY KEY, v VARBINARY(40))");
  run(my, "INSERT INTO copy_to_ms VALUES (1, X'636166E9'), (2, X'636166C3A9')");
  const std::string insert = "INSERT INTO t(v) VALUES (N'_${v}')";
  server.on("INSERT INTO t(v) VALUES (N'caf\xC3\xA9')", MssqlReply::done());

  Json::Value ms;
  ms["driver"] = "mssql";
  ms["alias"] = "ms";
  ms["host"] = server.address();
  ms["port"] = server.port();
  ms["username"] = server.user();
  ms["password"] = server.password();
  ms["database"] = "orvane";
  Json::Value configuration;
  configuration["databases"].append(databaseEntry("my", "mysql", DbServers::mysql()));
  configuration["databases"].append(ms);
  configuration["queries"].append(
      queryEntry("rows", "my", "SELECT id, v FROM copy_to_ms ORDER BY id", {queryEntry("to-ms", "ms", insert)}));
  const DbSyncRun result = runDbSync(toJson(configuration));
  EXPECT_NE(result.status, 0);
  EXPECT_NE(result.err.find("The statement is not valid UTF-8, query: " + insert), std::string::npos) << result.err;
  std::vector<std::string> inserts;
  for (const std::string& batch : server.batches()) {
    if (batch.compare(0, 6, "INSERT") == 0) inserts.push_back(batch);
  }
  EXPECT_EQ(inserts, std::vector<std::string>{"INSERT INTO t(v) VALUES (N'caf\xC3\xA9')"});
}

}  // namespace
