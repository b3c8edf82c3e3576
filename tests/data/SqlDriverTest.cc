/*
 * Runs the same SQL cases against PostgreSQL and MySQL through OrvaneAgiDataSource::execute,
 * checking both the returned result and the notices a NoticeRecorder collects while it lives. The
 * parameterized fixture configures the source for each driver in SetUp. Its failure helper expects
 * a null result and exactly one notice that begins with the driver's prefix, and returns the text
 * after that prefix. Driver-specific tests cover PostgreSQL's numeric host, its quoting of
 * connection values and the session settings checked against PostgresStandIn. They also cover
 * MySQL's first result set, and the MSSQL connection path with its two handler functions called
 * directly.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "ClosedPort.h"
#include "DbServers.h"
#include "NoticeRecorder.h"
#include "PostgresStandIn.h"
#include "ServerSource.h"
#include "data/DataSourceDriver.h"
#include "data/OrvaneAgiDataSource.h"
#include "data/OrvaneAgiDataSourceMSSQLHandlers.h"
#include "data/OrvaneAgiDataSourceResult.h"

namespace {

// Wraps execute's returned pointer so each result is freed when the test ends.
typedef std::unique_ptr<OrvaneAgiDataSourceResult> Result;

bool startsWith(const std::string& text, const std::string& prefix) {
  // compare clamps the length to what text holds, so a text shorter than the prefix gives false
  // rather than throwing.
  return text.compare(0, prefix.size(), prefix) == 0;
}

// What both servers answer alike; `prefix` is the driver's notice prefix.
class SqlDriverTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    // Any parameter other than PostgreSQL is treated as MySQL for settings, alias and prefix.
    bool postgres = GetParam() == DriverPostgreSQL;
    configure(source, postgres ? "pg" : "my", GetParam(),
              postgres ? DbServers::postgresql() : DbServers::mysql());
    prefix = postgres ? "Exception when execute query in PostgreSQL: "
                      : "Exception when execute query in MySQL: ";
  }

  // Runs a statement that must fail and returns its one notice.
  std::string failure(const char* sql) {
    // The recorder is created before execute so that it catches the notice written during the
    // call.
    NoticeRecorder recorder;
    Result result(source.execute(sql));
    EXPECT_EQ(result, nullptr) << sql;
    EXPECT_EQ(recorder.notices.size(), 1u) << sql;
    // Returns early so that notices[0] is never read from an empty vector.
    if (recorder.notices.empty()) return "";
    EXPECT_TRUE(startsWith(recorder.notices[0], prefix)) << recorder.notices[0];
    // min keeps substr within range when the notice is shorter than the prefix; otherwise substr
    // would throw.
    return recorder.notices[0].substr(std::min(prefix.size(), recorder.notices[0].size()));
  }

  OrvaneAgiDataSource source;
  std::string prefix;
};

std::string driverName(const ::testing::TestParamInfo<int>& info) {
  // Gives the instantiations readable names in test output instead of numeric indexes.
  return info.param == DriverPostgreSQL ? "PostgreSQL" : "MySQL";
}

}  // namespace

TEST_P(SqlDriverTest, ReadsTheColumnsAndTheFirstRow) {
  NoticeRecorder recorder;
  // Line ends and blanks around the statement are trimmed.
  Result result(source.execute(
      "\r\n  SELECT 7 AS id, 'Ana' AS name FROM (SELECT 1 AS x UNION ALL SELECT 2) t \n"));
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->getFields(), (std::vector<std::string>{"id", "name"}));
  EXPECT_STREQ(result->getResultField("id"), "7");
  EXPECT_STREQ(result->getResultField("name"), "Ana");
  EXPECT_EQ(result->getCode(), 0);
  EXPECT_TRUE(recorder.notices.empty());
}

TEST_P(SqlDriverTest, RepeatedColumnNamesKeepTheLaterValue) {
  // Both columns named "a" map to one field, listed once, and the later value 2 wins.
  Result result(source.execute("SELECT 1 AS a, 2 AS a, 3 AS b"));
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->getFields(), (std::vector<std::string>{"a", "b"}));
  EXPECT_STREQ(result->getResultField("a"), "2");
  EXPECT_STREQ(result->getResultField("b"), "3");
}

TEST_P(SqlDriverTest, NullReadsAsEmptyOnPostgreSQLAndAsNothingOnMySQL) {
  Result result(source.execute("SELECT NULL AS nothing, 'x' AS something"));
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->getFields(), (std::vector<std::string>{"nothing", "something"}));
  // The drivers differ on SQL NULL: PostgreSQL gives an empty text, while MySQL leaves the field
  // without a value.
  if (GetParam() == DriverPostgreSQL) {
    EXPECT_STREQ(result->getResultField("nothing"), "");
  } else {
    EXPECT_EQ(result->getResultField("nothing"), nullptr);
  }
}

TEST_P(SqlDriverTest, NoRowIsAFailure) {
  // A query that succeeds but returns no rows is still reported as a failure.
  EXPECT_EQ(failure("SELECT 1 AS a FROM (SELECT 1 AS x) t WHERE x = 0"), "Result is empty");
}

TEST_P(SqlDriverTest, AFailingStatementReportsTheServersText) {
  std::string message = failure("SELECT * FROM no_such_table");
  EXPECT_TRUE(startsWith(message, "Failure on execute query: ")) << message;
  EXPECT_NE(message.find("no_such_table"), std::string::npos) << message;
  // The notice names the source by its alias.
  std::string alias = GetParam() == DriverPostgreSQL ? " in pg" : " in my";
  EXPECT_NE(message.find(alias), std::string::npos) << message;
}

TEST_P(SqlDriverTest, StatementsWithoutRowsReportAFailure) {
  std::string table = GetParam() == DriverPostgreSQL ? "pg_update_case" : "my_update_case";
  // CREATE TABLE returns no rows, so it also goes through failure; the call only makes sure the
  // table exists.
  failure(("CREATE TABLE IF NOT EXISTS " + table + " (id INT)").c_str());
  std::string update = "UPDATE " + table + " SET id = 1";
  std::string message = failure(update.c_str());
  // PostgreSQL reports the server's failure text, while MySQL reports that there is no result and
  // repeats the statement.
  if (GetParam() == DriverPostgreSQL) {
    EXPECT_TRUE(startsWith(message, "Failure on execute query: ")) << message;
    EXPECT_NE(message.find(" in pg"), std::string::npos) << message;
  } else {
    EXPECT_EQ(message, "No result to query: " + update);
  }
}

TEST_P(SqlDriverTest, RefusedLoginAndClosedPortFailTheConnection) {
  // MySQL's connection notice continues after the alias with "; " and a reason; PostgreSQL's is
  // checked only up to the alias.
  std::string connection = GetParam() == DriverPostgreSQL
                               ? "Failure on connection data source: pg"
                               : "Failure on connection data source: my; ";
  source.setPassword("wrong password");
  std::string refused = failure("SELECT 1");
  EXPECT_TRUE(startsWith(refused, connection)) << refused;
  // The notice for a refused login must not echo the password text.
  EXPECT_EQ(refused.find("wrong"), std::string::npos) << "a notice shows the password";

  source.setPassword(DbServers::postgresql().password.c_str());
  // A port from closedPort() makes the connection fail with the same notice start.
  source.setPort(closedPort());
  std::string closed = failure("SELECT 1");
  EXPECT_TRUE(startsWith(closed, connection)) << closed;
}

TEST_P(SqlDriverTest, SeveralStatementsInOneProcess) {
  // Four rounds on one source check that connections and kept results survive repeated use.
  for (int round = 0; round < 4; ++round) {
    std::string sql = "SELECT " + std::to_string(round) + " AS n";
    // executeQuery keeps the result under the name "r", and getResult reads it back. EXPECT_EQ
    // compares the field's char pointer with the std::string by value.
    EXPECT_TRUE(source.executeQuery("r", sql.c_str())) << sql;
    ASSERT_NE(source.getResult("r"), nullptr);
    EXPECT_EQ(source.getResult("r")->getResultField("n"), std::to_string(round));
    // A failing statement in between leaves the kept result alone.
    failure("SELECT * FROM no_such_table");
    EXPECT_EQ(source.getResult("r")->getResultField("n"), std::to_string(round));
  }
}

INSTANTIATE_TEST_SUITE_P(Drivers, SqlDriverTest,
                         ::testing::Values(static_cast<int>(DriverPostgreSQL),
                                           static_cast<int>(DriverMySQL)),
                         driverName);

TEST(PostgreSQLDriverTest, TheHostMustBeANumericAddress) {
  OrvaneAgiDataSource source;
  configure(source, "pg", DriverPostgreSQL, DbServers::postgresql());
  // A host name is refused: the notice carries the connection library's complaint that it could
  // not parse a network address.
  source.setHostname("localhost");
  NoticeRecorder recorder;
  EXPECT_EQ(source.execute("SELECT 1 AS a"), nullptr);
  EXPECT_EQ(recorder.notices,
            (std::vector<std::string>{"Exception when execute query in PostgreSQL: "
                                      "Failure on connection data source: pg; could not parse network address "
                                      "\"localhost\": Name or service not known"}));
  // A null host also fails; its notices are not checked.
  source.setHostname(nullptr);
  EXPECT_EQ(source.execute("SELECT 1 AS a"), nullptr);
}

TEST(PostgreSQLDriverTest, ConnectionValuesCannotAddOptions) {
  // A value holding blanks, quotes and "=" stays one value: as a database
  // name it names a database that does not exist, whatever it says.
  OrvaneAgiDataSource source;
  configure(source, "pg", DriverPostgreSQL, DbServers::postgresql());
  source.setDatabase("postgres' dbname='orvane_test");
  NoticeRecorder recorder;
  EXPECT_EQ(source.execute("SELECT 1 AS a"), nullptr);
  ASSERT_EQ(recorder.notices.size(), 1u);
  // Only the start of the notice is checked, because the server's own wording follows it.
  EXPECT_NE(recorder.notices[0].find("Failure on connection data source: pg"), std::string::npos);
}

// A server or pooler that takes the session's SET and still reports
// another reading of texts fails the connection: the statement is never
// sent. One that reports both settings as wanted is sent no SET.
TEST(PostgreSQLDriverTest, ASessionThatDoesNotReportWhatWasSetFailsTheConnection) {
  struct Case {
    const char* name;
    PostgresStandIn::Settings reported;
    const char* set;    // the SET the driver sends; nullptr for none
    std::string fault;  // empty: the statement runs
  };
  // When a setting is reported with another value, the expected SET is the one for that setting. A
  // setting that is never reported still gets its SET, and the connection fails because nothing
  // confirms it.
  const Case cases[] = {
      {"quoting kept off", {{"standard_conforming_strings", "off"}, {"client_encoding", "UTF8"}},
       "SET standard_conforming_strings = 'on'", "the server reports standard_conforming_strings off, not on"},
      {"encoding kept", {{"standard_conforming_strings", "on"}, {"client_encoding", "SJIS"}},
       "SET client_encoding = 'UTF8'", "the server reports client_encoding SJIS, not UTF8"},
      {"quoting never reported", {{"client_encoding", "UTF8"}}, "SET standard_conforming_strings = 'on'",
       "the server does not report standard_conforming_strings"},
      {"both as wanted", {{"standard_conforming_strings", "on"}, {"client_encoding", "UTF8"}}, nullptr, ""},
  };
  const char kStatement[] = "SELECT 'x' AS v";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh server for each case, so that its statement log holds only this case's traffic.
    PostgresStandIn server(c.reported);
    OrvaneAgiDataSource source;
    configure(source, "pg", DriverPostgreSQL, DbServerSettings{"127.0.0.1", server.port(), "u", "p w", "d"});
    NoticeRecorder recorder;
    Result result(source.execute(kStatement));
    std::vector<std::string> sent;
    // sent lists what the server should log, in order: the SET if there is one, then the statement
    // only when the connection is accepted.
    if (c.set != nullptr) sent.push_back(c.set);
    if (c.fault.empty()) {
      sent.push_back(kStatement);
      ASSERT_NE(result, nullptr) << ::testing::PrintToString(recorder.notices);
      // "served" comes from the server's reply, not from the statement's literal 'x'.
      EXPECT_STREQ(result->getResultField("v"), "served");
    } else {
      EXPECT_EQ(result, nullptr);
      EXPECT_EQ(recorder.notices,
                (std::vector<std::string>{"Exception when execute query in PostgreSQL: "
                                          "Failure on connection data source: pg; " + c.fault}));
    }
    // With a fault the statement is never sent, so the log ends at the SET.
    EXPECT_EQ(server.statements(), sent);
  }
}

TEST(MySQLDriverTest, OnlyTheFirstResultSetOfSeveralStatementsIsRead) {
  OrvaneAgiDataSource source;
  configure(source, "my", DriverMySQL, DbServers::mysql());
  // The second statement's result set is not read; the fields come only from the first.
  Result result(source.execute("SELECT 1 AS a; SELECT 2 AS b"));
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->getFields(), (std::vector<std::string>{"a"}));
  EXPECT_STREQ(result->getResultField("a"), "1");
}

TEST(MSSQLDriverTest, AClosedPortFailsTheConnection) {
  OrvaneAgiDataSource source;
  source.setAlias("ms");
  // Here the driver is set by name rather than by its enum constant.
  source.setDriver("mssql");
  source.setHostname("127.0.0.1");
  source.setPort(closedPort());
  source.setUsername("sa");
  source.setPassword("secret");
  source.setDatabase("master");
  // Two rounds check that a failed connection fails the same way the next time.
  for (int round = 0; round < 2; ++round) {
    NoticeRecorder recorder;
    EXPECT_EQ(source.execute("SELECT 1 AS a"), nullptr);
    ASSERT_FALSE(recorder.notices.empty());
    EXPECT_EQ(recorder.notices.back(),
              "Exception when execute query in MSSQL: Failure on connect into MS SQL");
    // The first notice has the error handler's format, shown below; the last is the driver's own
    // report.
    EXPECT_TRUE(startsWith(recorder.notices.front(), "DB-Library error:\n\t"))
        << recorder.notices.front();
  }
}

TEST(MSSQLHandlersTest, MessageHandler) {
  char text[] = "Could not find stored procedure 'x'.";
  char server[] = "S";
  char empty[] = "";
  char procedure[] = "p";
  {
    NoticeRecorder recorder;
    // Messages numbered 5701 and 5703 are dropped: no notice is written and the handler returns 0.
    EXPECT_EQ(OrvaneAgiDataSourceMSSQLMessageHandler(nullptr, 5701, 2, 0, text, server, empty, 1), 0);
    EXPECT_EQ(OrvaneAgiDataSourceMSSQLMessageHandler(nullptr, 5703, 1, 0, text, server, empty, 1), 0);
    EXPECT_TRUE(recorder.notices.empty());
  }
  {
    NoticeRecorder recorder;
    // A full message writes the header, the server, the line and the text as separate notices, and
    // severity 16 returns 1.
    EXPECT_EQ(OrvaneAgiDataSourceMSSQLMessageHandler(nullptr, 2812, 62, 16, text, server, empty, 1), 1);
    EXPECT_EQ(recorder.notices,
              (std::vector<std::string>{"Msg 2812, Level 16, State 62\n", "Server 'S', ", "Line 1",
                                        "Could not find stored procedure 'x'.\n"}));
  }
  {
    NoticeRecorder recorder;
    // An empty server name is left out and the procedure name is added. A zero line is not
    // printed, and severity 10 returns 0.
    EXPECT_EQ(OrvaneAgiDataSourceMSSQLMessageHandler(nullptr, 50000, 1, 10, text, empty, procedure, 0), 0);
    EXPECT_EQ(recorder.notices,
              (std::vector<std::string>{"Msg 50000, Level 10, State 1\n", "Procedure 'p', ",
                                        "Could not find stored procedure 'x'.\n"}));
  }
  {
    NoticeRecorder recorder;
    // Message number 0 writes only the text, with no header, server, procedure or line; severity
    // 11 still returns 1.
    EXPECT_EQ(OrvaneAgiDataSourceMSSQLMessageHandler(nullptr, 0, 1, 11, text, server, procedure, 3), 1);
    EXPECT_EQ(recorder.notices, (std::vector<std::string>{"Could not find stored procedure 'x'.\n"}));
  }
  {
    // The server's message on one line.
    char lines[] = "First line.\r\n\tSecond line.\n";
    NoticeRecorder recorder;
    EXPECT_EQ(OrvaneAgiDataSourceMSSQLMessageHandler(nullptr, 0, 1, 0, lines, empty, empty, 0), 0);
    // The "\r\n" and tab collapse into one blank, and the closing newline is written once.
    EXPECT_EQ(recorder.notices, (std::vector<std::string>{"First line. Second line.\n"}));
  }
}

TEST(MSSQLHandlersTest, ErrorHandlerAlwaysCancels) {
  char library[] = "Unable to connect";
  char system[] = "Connection refused";
  {
    NoticeRecorder recorder;
    // Returns 2 in every case. A positive operating-system error adds a Net-Lib line with its
    // number and an operating-system line.
    EXPECT_EQ(OrvaneAgiDataSourceMSSQLHandlerError(nullptr, 9, 20009, 111, library, system), 2);
    EXPECT_EQ(recorder.notices,
              (std::vector<std::string>{"DB-Library error:\n\tUnable to connect\n",
                                        "Net - Lib error  111:  Connection refused\n",
                                        "Operating-system error:\n\tConnection refused\n"}));
  }
  {
    NoticeRecorder recorder;
    // An operating-system error of -1 keeps the Net-Lib line but drops the operating-system one.
    EXPECT_EQ(OrvaneAgiDataSourceMSSQLHandlerError(nullptr, 9, 20009, -1, library, system), 2);
    EXPECT_EQ(recorder.notices,
              (std::vector<std::string>{"DB-Library error:\n\tUnable to connect\n",
                                        "Net - Lib error -1:  Connection refused\n"}));
  }
  {
    NoticeRecorder recorder;
    // Without system text, only the library line is written, whichever error number is given.
    EXPECT_EQ(OrvaneAgiDataSourceMSSQLHandlerError(nullptr, 9, 20009, -1, library, nullptr), 2);
    EXPECT_EQ(OrvaneAgiDataSourceMSSQLHandlerError(nullptr, 14, 20014, -1, library, nullptr), 2);
    EXPECT_EQ(recorder.notices,
              (std::vector<std::string>{"DB-Library error:\n\tUnable to connect\n",
                                        "DB-Library error:\n\tUnable to connect\n"}));
  }
  {
    // The library's texts on one line each.
    char brokenLibrary[] = "Unable to connect:\n\tAdaptive Server is unavailable\n";
    char brokenSystem[] = "Connection reset\r\n";
    NoticeRecorder recorder;
    EXPECT_EQ(OrvaneAgiDataSourceMSSQLHandlerError(nullptr, 9, 20009, 104, brokenLibrary, brokenSystem), 2);
    // Line breaks and tabs inside the texts become one blank and trailing ones are dropped. The
    // spacing around the Net-Lib number is compared exactly.
    EXPECT_EQ(recorder.notices,
              (std::vector<std::string>{"DB-Library error:\n\tUnable to connect: Adaptive Server is unavailable\n",
                                        "Net - Lib error  104:  Connection reset\n",
                                        "Operating-system error:\n\tConnection reset\n"}));
  }
}
