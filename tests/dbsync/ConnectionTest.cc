/*
 * Runs Connection::executeQuery on the PostgreSQL and MySQL servers that configure points at. It
 * checks the header and rows filled into a DataSet, statements without rows, and the text written
 * to stderr on failure. The unreachable flag separates a failure before reaching the server from
 * one the server reported. Single-driver cases follow: how the PostgreSQL connection treats host
 * and database values, a session reporting the wrong quoting, and null or unknown input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClosedPort.h"
#include "PostgresStandIn.h"
#include "ServerDatabase.h"
#include "dbsync/Connection.h"
#include "dbsync/DataSet.h"

namespace {

class ConnectionTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    // The parameter is the driver, and the alias "pg" or "my" ends every failure message.
    postgres = GetParam() == DbSyncDriverPostgreSQL;
    configure(database, GetParam(), postgres ? "pg" : "my");
    prefix = postgres ? "Exception when execute query in PostgreSQL: "
                      : "Exception when execute query in MySQL: ";
  }

  // Runs a statement that must fail and returns what it wrote; whether it
  // failed before reaching the server goes to `unreachable`.
  std::string failure(const std::string& sql) {
    DataSet dataSet;
    testing::internal::CaptureStderr();
    // stderr is captured just before the call, so the returned text holds only this statement's
    // output.
    EXPECT_FALSE(Connection::executeQuery(&database, sql.c_str(), &dataSet, &unreachable)) << sql;
    return testing::internal::GetCapturedStderr();
  }

  bool postgres = false;
  bool unreachable = false;
  Database database;
  std::string prefix;
};

TEST_P(ConnectionTest, ReadsTheHeaderAndEveryRowInOrder) {
  DataSet dataSet;
  // Blanks and line ends around the statement are trimmed.
  ASSERT_TRUE(Connection::executeQuery(
      &database,
      "\r\n SELECT n AS id, CASE WHEN n = 2 THEN NULL WHEN n = 3 THEN '' ELSE "
      "'caf\xC3\xA9 \xF0\x9F\x98\x80' END AS name, n AS id "
      "FROM (SELECT 1 AS n UNION ALL SELECT 2 UNION ALL SELECT 3) t ORDER BY n \n",
      &dataSet));
  // Both columns named id are kept in select order, so the header has three entries.
  ASSERT_EQ(dataSet.getHeader().size(), 3u);
  EXPECT_EQ(dataSet.getHeader().at(0)->str(), "id");
  EXPECT_EQ(dataSet.getHeader().at(1)->str(), "name");
  EXPECT_EQ(dataSet.getHeader().at(2)->str(), "id");
  // NULL stays distinct from the empty text; 2- and 4-byte characters pass.
  EXPECT_EQ(toRows(dataSet), (Rows{{"1", "caf\xC3\xA9 \xF0\x9F\x98\x80", "1"},
                                   {"2", "<NULL>", "2"},
                                   {"3", "", "3"}}));
  // Rows are numbered from 0, so index 3 is one past the last of the three rows.
  EXPECT_EQ(dataSet.getRow(3), nullptr);
}

TEST_P(ConnectionTest, StatementsWithoutRowsSucceed) {
  const std::string table = postgres ? "pg_plain" : "my_plain";
  // Each driver uses its own table, so the two instantiations never touch the same table.
  run(database, "DROP TABLE IF EXISTS " + table);
  for (const std::string& sql : {"CREATE TABLE " + table + " (id INT)",
                                 "INSERT INTO " + table + " VALUES (1), (2)",
                                 "UPDATE " + table + " SET id = id + 10", "DELETE FROM " + table + " WHERE id = 11"}) {
    DataSet dataSet;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(Connection::executeQuery(&database, sql.c_str(), &dataSet)) << sql;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << sql;
    EXPECT_EQ(dataSet.size(), 0u);
  }
  // The inserted rows 1 and 2 become 11 and 12, and the DELETE removes 11, so only 12 is left.
  EXPECT_EQ(rowsOf(database, "SELECT id FROM " + table), (Rows{{"12"}}));
}

TEST_P(ConnectionTest, AFailingStatementReportsTheServersText) {
  const std::string alias = postgres ? "pg" : "my";
  std::string err = failure("SELECT * FROM no_such_table");
  // 26 is the length of "Failure on execute query: ", so this compares only the fixed start of the
  // message.
  EXPECT_EQ(err.compare(0, prefix.size() + 26, prefix + "Failure on execute query: "), 0) << err;
  EXPECT_NE(err.find("no_such_table"), std::string::npos) << err;
  // The last alias.size() + 4 characters must be " in " followed by the alias.
  EXPECT_EQ(err.substr(err.size() - alias.size() - 4), " in " + alias) << err;
  // The server answered, so this failure is not counted as unreachable.
  EXPECT_FALSE(unreachable);
  // A failure after the first statement of several is not lost.
  err = failure("SELECT 1 AS a; SELECT * FROM no_such_table");
  EXPECT_NE(err.find("no_such_table"), std::string::npos) << err;
  EXPECT_FALSE(unreachable);
}

TEST_P(ConnectionTest, RefusedLoginAndClosedPortFailTheConnection) {
  // For MySQL the fixed part runs through the "; " after the alias. For PostgreSQL it stops at the
  // alias.
  const std::string connection =
      prefix + (postgres ? "Failure on connection data source: pg" : "Failure on connection data source: my; ");
  database.setPassword("wrong secret");
  std::string err = failure("SELECT 1");
  EXPECT_EQ(err.compare(0, connection.size(), connection), 0) << err;
  // No part of the wrong password may appear in what is written.
  EXPECT_EQ(err.find("secret"), std::string::npos) << "the password reached a message";
  // A refused login counts as unreachable, just like the closed port below.
  EXPECT_TRUE(unreachable);

  // Reconfiguring restores the right password before the port is swapped for a closed one.
  configure(database, GetParam(), postgres ? "pg" : "my");
  database.setPort(closedPort());
  err = failure("SELECT 1");
  EXPECT_EQ(err.compare(0, connection.size(), connection), 0) << err;
  EXPECT_TRUE(unreachable);
}

INSTANTIATE_TEST_SUITE_P(Drivers, ConnectionTest,
                         ::testing::Values(static_cast<int>(DbSyncDriverPostgreSQL),
                                           static_cast<int>(DbSyncDriverMySQL)),
                         [](const ::testing::TestParamInfo<int>& info) {
                           // Names the instances PostgreSQL and MySQL instead of their numbers.
                           return std::string(info.param == DbSyncDriverPostgreSQL ? "PostgreSQL" : "MySQL");
                         });

// The reason is libpq's, on one line: a refused connection's two lines
// are joined by a blank.
TEST(PostgreSQLConnectionTest, TheHostIsANumericAddressAndValuesStayValues) {
  Database database;
  struct Case {
    const char* host;
    const char* name;
    bool closed;         // a port nothing listens on
    std::string reason;  // after the alias; "{port}" stands for the port
  };
  // The third case's database name holds quotes, and the server reports the whole text as one
  // missing database. Its dbname part is therefore not read as a second setting.
  const Case cases[] = {
      {"localhost", nullptr, false, "; could not parse network address \"localhost\": Name or service not known"},
      {nullptr, nullptr, false, ""},
      {nullptr, "postgres' dbname='orvane_test", false,
       "; connection to server at \"127.0.0.1\", port {port} failed: FATAL:  database "
       "\"postgres' dbname='orvane_test\" does not exist"},
      {nullptr, nullptr, true,
       "; connection to server at \"127.0.0.1\", port {port} failed: Connection refused Is the server running on "
       "that host and accepting TCP/IP connections?"},
  };
  for (const Case& c : cases) {
    configure(database, DbSyncDriverPostgreSQL, "pg");
    if (c.closed) database.setPort(closedPort());
    std::string reason = c.reason;
    const std::string::size_type port = reason.find("{port}");
    // 6 is the length of "{port}", which is replaced by the port that configure or closedPort set.
    if (port != std::string::npos) reason.replace(port, 6, std::to_string(database.getPort()));
    // The host is set to "localhost" in the first case and to null in the second. The other two
    // cases keep the host that configure gave.
    if (c.host != nullptr || (c.name == nullptr && !c.closed)) database.setHost(c.host);
    if (c.name != nullptr) database.setDatabase(c.name);
    DataSet dataSet;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Connection::executeQuery(&database, "SELECT 1", &dataSet));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Exception when execute query in PostgreSQL: Failure on connection data source: pg" + reason);
  }
}

// A server or pooler that takes the session's SET and still reports the
// other reading of texts fails the connection before the statement is sent:
// it counts as a failed connection.
TEST(PostgreSQLConnectionTest, ASessionThatDoesNotReportWhatWasSetFailsTheConnection) {
  // The server reports standard_conforming_strings off even after the client has set it on.
  PostgresStandIn server({{"standard_conforming_strings", "off"}, {"client_encoding", "UTF8"}});
  Database database;
  configure(database, DbSyncDriverPostgreSQL, "pg", DbServerSettings{"127.0.0.1", server.port(), "u", "p w", "d"});
  DataSet dataSet;
  bool unreachable = false;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Connection::executeQuery(&database, "SELECT 'x' AS v", &dataSet, &unreachable));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Exception when execute query in PostgreSQL: Failure on connection data source: pg; "
            "the server reports standard_conforming_strings off, not on");
  EXPECT_TRUE(unreachable);
  // Only the SET reached the server, so the SELECT was never sent.
  EXPECT_EQ(server.statements(), std::vector<std::string>{"SET standard_conforming_strings = 'on'"});
}

TEST(ConnectionDispatchTest, NullArgumentsAndUnknownDriversFailSilently) {
  Database database;
  DataSet dataSet;
  // 7 matches none of the drivers, so the call fails.
  database.setDriver(7);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Connection::executeQuery(&database, "SELECT 1", &dataSet));
  EXPECT_FALSE(Connection::executeQuery(nullptr, "SELECT 1", &dataSet));
  EXPECT_FALSE(Connection::executeQuery(&database, nullptr, &dataSet));
  // None of the three refused calls writes anything.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
