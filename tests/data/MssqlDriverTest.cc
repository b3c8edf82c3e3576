/*
 * Drives the MS SQL driver of OrvaneAgiDataSource through DB-Library against an MssqlStandIn
 * server. That server answers scripted batches and records logins and batches, while
 * NoticeRecorder collects the notices that the driver and the library handlers write. The fixture
 * points the source at the server, and failure runs a statement that must give null, returning its
 * notices. The cases cover statement trimming, value text, duplicate columns, empty results,
 * server messages, login and connection failures, and connections made per statement.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "MssqlStandIn.h"
#include "NoticeRecorder.h"
#include "data/OrvaneAgiDataSource.h"
#include "data/OrvaneAgiDataSourceResult.h"

namespace {

typedef std::unique_ptr<OrvaneAgiDataSourceResult> Result;

// The last notice of each driver failure is this prefix followed by the reason.
const char kPrefix[] = "Exception when execute query in MSSQL: ";

bool contains(const std::vector<std::string>& notices, const std::string& notice) {
  return std::find(notices.begin(), notices.end(), notice) != notices.end();
}

// The MS SQL driver through the real DB-Library client against the stand-in.
class MssqlDriverTest : public ::testing::Test {
 protected:
  MssqlDriverTest() {
    source.setAlias("ms");
    source.setType("database");
    source.setDriver("mssql");
    source.setHostname(server.address().c_str());
    source.setPort(server.port());
    source.setUsername("sa");
    source.setPassword("secret");
    source.setDatabase("orvane");
  }

  // Runs a statement that must fail and returns its notices.
  std::vector<std::string> failure(const char* sql) {
    NoticeRecorder recorder;
    Result result(source.execute(sql));
    EXPECT_EQ(result, nullptr) << sql;
    return recorder.notices;
  }

  MssqlStandIn server;
  OrvaneAgiDataSource source;
};

}  // namespace

TEST_F(MssqlDriverTest, ReadsTheColumnsAndTheFirstRow) {
  // The statement reaches the server as written, UTF-8 included.
  server.on("SELECT id, name FROM people WHERE city = N'São Paulo'",
            MssqlReply::rows({MssqlColumn::integer("id"), MssqlColumn::nVarChar("name", 40)},
                             {{"7", "Ana"}, {"8", "Bia"}}));
  NoticeRecorder recorder;
  // The leading CR, LF and spaces and the trailing space and newline are trimmed: the server
  // matches only the trimmed text it was scripted with.
  Result result(source.execute("\r\n  SELECT id, name FROM people WHERE city = N'São Paulo' \n"));
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->getFields(), (std::vector<std::string>{"id", "name"}));
  EXPECT_STREQ(result->getResultField("id"), "7");
  EXPECT_STREQ(result->getResultField("name"), "Ana");
  // The server's messages 5701 and 5703 of the login and the database
  // change give no notice.
  EXPECT_TRUE(recorder.notices.empty()) << recorder.notices.front();

  // A single login, then the database is selected with use [orvane] before the statement is sent
  // as its own batch.
  ASSERT_EQ(server.logins().size(), 1u);
  EXPECT_EQ(server.logins()[0].user, "sa");
  EXPECT_EQ(server.logins()[0].password, "secret");
  EXPECT_EQ(server.batches(),
            (std::vector<std::string>{"use [orvane]",
                                      "SELECT id, name FROM people WHERE city = N'São Paulo'"}));
}

// The decimal 4.5 with scale 2 reads as 4.50. Datetimes read as month, day padded to two places,
// year and time with milliseconds after a colon and AM or PM. The padded char column reads as ab,
// multibyte UTF-8 comes through whole, and NULL of any type reads as an empty string.
TEST_F(MssqlDriverTest, ValuesReadAsTheirWholeTextAndNullAsEmpty) {
  // Most of these texts are longer than the size the library reports for
  // their column.
  struct Case {
    MssqlColumn column;
    MssqlValue value;
    const char* text;
  };
  const std::vector<Case> cases = {
      {MssqlColumn::integer("int_min"), "-2147483648", "-2147483648"},
      {MssqlColumn::bigInt("bigint_min"), "-9223372036854775808", "-9223372036854775808"},
      {MssqlColumn::decimal("decimal_38", 38, 4), "-1234567890123456789012345678901234.5678",
       "-1234567890123456789012345678901234.5678"},
      {MssqlColumn::decimal("decimal_10", 10, 2), "4.5", "4.50"},
      {MssqlColumn::dateTime("morning"), "2026-12-14 10:06:45.123", "Dec 14 2026 10:06:45:123AM"},
      {MssqlColumn::dateTime("evening"), "1900-01-01 23:59:59.997", "Jan  1 1900 11:59:59:997PM"},
      {MssqlColumn::character("padded", 10), "ab", "ab"},
      {MssqlColumn::varChar("latin", 12), "Conceição", "Conceição"},
      {MssqlColumn::nVarChar("unicode", 7), "日本語テキスト", "日本語テキスト"},
      {MssqlColumn::nVarChar("mixed", 20), "São Paulo — 東京 🙂", "São Paulo — 東京 🙂"},
      {MssqlColumn::integer("null_int"), std::nullopt, ""},
      {MssqlColumn::decimal("null_decimal", 10, 2), std::nullopt, ""},
      {MssqlColumn::dateTime("null_datetime"), std::nullopt, ""},
      {MssqlColumn::nVarChar("null_text", 10), std::nullopt, ""},
  };
  std::vector<MssqlColumn> columns;
  std::vector<MssqlValue> row;
  for (const Case& each : cases) {
    columns.push_back(each.column);
    row.push_back(each.value);
  }
  server.on("SELECT * FROM kinds", MssqlReply::rows(columns, {row}));
  NoticeRecorder recorder;
  Result result(source.execute("SELECT * FROM kinds"));
  ASSERT_NE(result, nullptr);
  // The column names are all distinct, so one field is expected per case.
  ASSERT_EQ(result->getFields().size(), cases.size());
  for (const Case& each : cases) {
    const char* text = result->getResultField(each.column.name.c_str());
    ASSERT_NE(text, nullptr) << each.column.name;
    EXPECT_EQ(std::string(text), each.text) << each.column.name;
  }
  EXPECT_TRUE(recorder.notices.empty()) << recorder.notices.front();
}

// A repeated name is listed once in getFields and keeps the value of its last column: a is 2.
TEST_F(MssqlDriverTest, RepeatedColumnNamesKeepTheLaterValue) {
  server.on("SELECT 1 AS a, 2 AS a, 3 AS b",
            MssqlReply::rows({MssqlColumn::integer("a"), MssqlColumn::integer("a"),
                              MssqlColumn::integer("b")},
                             {{"1", "2", "3"}}));
  Result result(source.execute("SELECT 1 AS a, 2 AS a, 3 AS b"));
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->getFields(), (std::vector<std::string>{"a", "b"}));
  EXPECT_STREQ(result->getResultField("a"), "2");
  EXPECT_STREQ(result->getResultField("b"), "3");
}

// A reply with columns but no row is a failure whose reason is Result is empty.
TEST_F(MssqlDriverTest, NoRowIsAFailure) {
  server.on("SELECT a FROM t WHERE 1 = 0", MssqlReply::rows({MssqlColumn::integer("a")}, {}));
  EXPECT_EQ(failure("SELECT a FROM t WHERE 1 = 0"),
            (std::vector<std::string>{std::string(kPrefix) + "Result is empty"}));
}

// A server message becomes several notices: a Msg, Level and State line, the server, the procedure
// when there is one, the line, and the text. A message with number 0 gives only its text. A level
// 16 error adds a DB-Library error and ends in Failure on get result, while the level 10 message
// leaves the statement answered.
TEST_F(MssqlDriverTest, ServerMessagesReachTheHandlers) {
  MssqlReply failing = MssqlReply::error(208, 16, 1, "Invalid object name 'no_such_table'.");
  MssqlReply informing = MssqlReply::rows({MssqlColumn::integer("a")}, {{"1"}});
  informing.messages.push_back(MssqlMessage{50000, 2, 10, "Checked.", "check_calls", 3});
  informing.messages.push_back(MssqlMessage{0, 1, 0, "Printed.", "", 1});
  struct Case {
    const char* sql;
    MssqlReply reply;
    bool answered;
    std::vector<std::string> notices;
  };
  const std::vector<Case> cases = {
      {"SELECT * FROM no_such_table", failing, false,
       {"Msg 208, Level 16, State 1\n", "Server 'STANDIN', ", "Line 1",
        "Invalid object name 'no_such_table'.\n",
        "DB-Library error:\n\tGeneral SQL Server error: Check messages from the SQL Server\n",
        std::string(kPrefix) + "Failure on get result"}},
      {"EXECUTE check_calls", informing, true,
       {"Msg 50000, Level 10, State 2\n", "Server 'STANDIN', ", "Procedure 'check_calls', ",
        "Line 3", "Checked.\n", "Printed.\n"}},
  };
  for (const Case& each : cases) {
    server.on(each.sql, each.reply);
    NoticeRecorder recorder;
    Result result(source.execute(each.sql));
    EXPECT_EQ(result != nullptr, each.answered) << each.sql;
    EXPECT_EQ(recorder.notices, each.notices) << each.sql;
  }
}

TEST_F(MssqlDriverTest, RefusedLoginUnknownDatabaseAndDroppedConnection) {
  server.on("SELECT dropped", MssqlReply::dropConnection());
  struct Case {
    const char* password;
    const char* database;
    const char* sql;
    const char* handlerNotice;  // one of the notices the handlers wrote
    const char* failure;
  };
  const Case cases[] = {
      {"wrong password", "orvane", "SELECT 1", "Msg 18456, Level 14, State 1\n",
       "Failure on connect into MS SQL"},
      {"secret", "nowhere", "SELECT 1", "Msg 911, Level 16, State 1\n",
       "Failure on connect into database nowhere"},
      {"secret", "orvane", "SELECT dropped", "DB-Library error:\n\tUnexpected EOF from the server\n",
       "Failure on get result"},
  };
  for (const Case& each : cases) {
    // The fixture's source is shared by the cases, so each case sets both the password and the
    // database.
    source.setPassword(each.password);
    source.setDatabase(each.database);
    std::vector<std::string> notices = failure(each.sql);
    ASSERT_FALSE(notices.empty()) << each.failure;
    EXPECT_EQ(notices.back(), std::string(kPrefix) + each.failure);
    EXPECT_TRUE(contains(notices, each.handlerNotice)) << each.failure;
    // The wrong password, whose text contains wrong, must appear in no notice.
    for (const std::string& notice : notices) {
      EXPECT_EQ(notice.find("wrong"), std::string::npos) << "a notice shows the password";
    }
  }
}

// Each round runs one kept statement and one failing statement, and each makes its own connection
// and login.
TEST_F(MssqlDriverTest, EveryStatementHasAConnectionAndALibraryOfItsOwn) {
  for (int round = 0; round < 3; ++round) {
    std::string sql = "SELECT " + std::to_string(round) + " AS n";
    server.on(sql, MssqlReply::rows({MssqlColumn::integer("n")}, {{std::to_string(round)}}));
    EXPECT_TRUE(source.executeQuery("r", sql.c_str())) << sql;
    ASSERT_NE(source.getResult("r"), nullptr);
    EXPECT_EQ(source.getResult("r")->getResultField("n"), std::to_string(round));
    // A failing statement in between leaves the kept result alone.
    EXPECT_FALSE(failure("EXEC no_such_procedure").empty());
    EXPECT_EQ(source.getResult("r")->getResultField("n"), std::to_string(round));
  }
  // Three rounds of two statements each give 6 connections and 6 logins.
  EXPECT_EQ(server.connectionCount(), 6u);
  EXPECT_EQ(server.logins().size(), 6u);
}
