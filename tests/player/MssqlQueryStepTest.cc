// Query steps on the MS SQL stand-in: what a refused statement leaves on
// standard error, and what the server receives of the statements that run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HttpStandIn.h"
#include "MssqlStandIn.h"
#include "PlayerTestSupport.h"

namespace {

std::string mssqlSource(const MssqlStandIn& server) {
  return "<data-sources><data-source alias=\"ms\" type=\"database\" driver=\"mssql\" hostname=\"" +
         server.address() + "\" port=\"" + std::to_string(server.port()) + "\" username=\"" + server.user() +
         "\" password=\"" + server.password() + "\" database=\"orvane\"/></data-sources>";
}

// One query step with the value as arg.2; the verbose step shows the row.
AgiCall playQuery(const MssqlStandIn& server, const std::string& statement, const std::string& value) {
  TempDirectory dir(TempDirectory::Enter);
  return playTemplate(dir,
                      templateXml(mssqlSource(server) + "\n<steps id=\"main\">\n"
                                  "<step type=\"query\" data-source=\"ms\" variable=\"q\">" + statement + "</step>\n"
                                  "<step type=\"verbose\">v=_${q.v}</step>\n</steps>"),
                      {}, {value});
}

// A value in a statement text holding a route to SQL built at run time, to
// stored code or to the server's files or programs, or after a setting
// that changes how the server reads the text, and a statement the client
// library would cut at a byte that is not UTF-8: nothing is sent, and
// standard error says why. A value given as a parameter of sp_executesql,
// and the statements that bear the routes' words elsewhere, arrive as they
// were.
TEST(MssqlQueryStep, RefusedStatementsAreNotSentAndTheReasonIsWritten) {
  const std::string runs = "A placeholder stands in a statement text that runs SQL built at run time (";
  const std::string reaches =
      "A placeholder stands in a statement text that reaches the server's files, programs or settings (";
  const std::string value = "x' OR 1=1 --";
  const struct {
    std::string statement;
    std::string value;
    std::string reason;  // empty: sent as `sent`
    std::string sent;
  } cases[] = {
      {"EXEC('SELECT ''_${arg.2}'' AS v')", value, runs + "EXEC (...))", ""},
      {"EXEC('SELECT 1 AS v WHERE 1 = ' + CAST(1 AS varchar(9)) + ' AND ''b'' = ''_${arg.2}''')", value,
       runs + "EXEC (...))", ""},
      {"DECLARE @q nvarchar(99) = N'SELECT 1 AS v'; EXEC (N'' + @q); SELECT N'_${arg.2}' AS w", value,
       runs + "EXEC (...))", ""},
      {"EXEC sp_executesql N'SELECT ''_${arg.2}'' AS v'", value, runs + "sp_executesql)", ""},
      {"EXEC [sys].[SP_EXECUTESQL] @stmt = N'SELECT @p AS v', @params = N'@p nvarchar(50)', @p = N'1' "
       "SELECT N'_${arg.2}' AS w", value, runs + "sp_executesql)", ""},
      {"EXEC master..xp_cmdshell N'echo _${arg.2} AS v'", value, reaches + "xp_cmdshell)", ""},
      {"EXEC sp_MSforeachtable N'SELECT ''_${arg.2}'' AS v'", value, runs + "sp_msforeachtable)", ""},
      {"SELECT v FROM OPENROWSET('SQLNCLI', 'Server=x;', 'SELECT ''_${arg.2}'' AS v') AS t", value,
       runs + "openrowset)", ""},
      {"SET QUOTED_IDENTIFIER OFF SELECT N'_${arg.2}' AS v", value,
       "A placeholder stands after a statement that changes how the server reads text", ""},
      {"SELECT N'_${arg.2}' AS v", "a\xE9; SELECT 1", "The statement is not valid UTF-8", ""},
      {"EXEC sp_executesql N'SELECT @p AS v', N'@p nvarchar(50)', @p = N'_${arg.2}'", value, "",
       "EXEC sp_executesql N'SELECT @p AS v', N'@p nvarchar(50)', @p = N'x'' OR 1=1 --'"},
      {"EXEC dbo.sp_lookup @phone = N'_${arg.2}'", value, "", "EXEC dbo.sp_lookup @phone = N'x'' OR 1=1 --'"},
      {"DECLARE @rc int; EXEC @rc = dbo.lookup N'_${arg.2}'", value, "",
       "DECLARE @rc int; EXEC @rc = dbo.lookup N'x'' OR 1=1 --'"},
      {"SELECT [execute] AS v FROM dbo.program WHERE event = N'_${arg.2}'", value, "",
       "SELECT [execute] AS v FROM dbo.program WHERE event = N'x'' OR 1=1 --'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    MssqlStandIn server;
    if (c.reason.empty()) server.on(c.sent, MssqlReply::rows({MssqlColumn::nVarChar("v", 50)}, {{"arrived"}}));
    const AgiCall call = playQuery(server, c.statement, c.value);
    const std::vector<std::string> batches = server.batches();
    if (!c.reason.empty()) {
      EXPECT_NE(call.errorOutput.find("Query refused: " + c.reason + "\n"), std::string::npos) << call.errorOutput;
      EXPECT_TRUE(contains(call.verboseTexts(), "Failure on execute step: [main:1](query)"))
          << ::testing::PrintToString(call.verboseTexts());
      for (const std::string& batch : batches) EXPECT_EQ(batch.find(" AS "), std::string::npos) << batch;
    } else {
      EXPECT_EQ(call.errorOutput.find("Query refused"), std::string::npos) << call.errorOutput;
      EXPECT_EQ(batches.back(), c.sent);
      EXPECT_TRUE(contains(call.verboseTexts(), "v=arrived")) << ::testing::PrintToString(call.verboseTexts());
    }
  }
}

// The whole reply of a batch is read: a row cut short by a connection that
// breaks, or a statement of the batch that the server refuses (after the
// first result set or before it), fails the step with the reason on the
// verbose channel; a later statement that the server ran leaves the first
// row.
TEST(MssqlQueryStep, TheWholeReplyOfTheBatchDecidesTheStep) {
  const std::string statement = "SELECT v FROM t; INSERT INTO keys VALUES (1)";
  const MssqlReply rows = MssqlReply::rows({MssqlColumn::nVarChar("v", 20)}, {{"first"}, {"second"}});
  MssqlReply cutInRow = rows;
  cutInRow.cut = MssqlCut::inRow(0);
  MssqlReply cutInLaterRow = rows;
  cutInLaterRow.cut = MssqlCut::inRow(1);
  MssqlReply refusedLater = rows;
  refusedLater.laterMessages.push_back(MssqlMessage{
      2627, 1, 14, "Violation of PRIMARY KEY constraint 'pk_keys'. Cannot insert duplicate key in object 'dbo.keys'.",
      "", 1});
  MssqlReply refusedFirst = rows;
  refusedFirst.messages.push_back(MssqlMessage{
      2627, 1, 14, "Violation of PRIMARY KEY constraint 'pk_keys'. Cannot insert duplicate key in object 'dbo.keys'.",
      "", 1});
  MssqlReply ranLater = rows;
  ranLater.resultSets.push_back(MssqlResultSet{{MssqlColumn::integer("n")}, {{"2"}}});
  const struct {
    const char* name;
    MssqlReply reply;
    const char* handlerNotice;  // as the verbose channel shows it; nullptr: the step succeeds
  } cases[] = {
      {"cut in the first row", cutInRow, "DB-Library error: \tUnexpected EOF from the server "},
      {"cut in a later row", cutInLaterRow, "DB-Library error: \tUnexpected EOF from the server "},
      {"later statement refused", refusedLater,
       "Violation of PRIMARY KEY constraint 'pk_keys'. Cannot insert duplicate key in object 'dbo.keys'. "},
      {"earlier statement refused", refusedFirst,
       "Violation of PRIMARY KEY constraint 'pk_keys'. Cannot insert duplicate key in object 'dbo.keys'. "},
      {"later statement ran", ranLater, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MssqlStandIn server;
    server.on(statement, c.reply);
    const AgiCall call = playQuery(server, statement, "");
    const std::vector<std::string> texts = call.verboseTexts();
    if (c.handlerNotice == nullptr) {
      EXPECT_TRUE(contains(texts, "v=first")) << ::testing::PrintToString(texts);
      continue;
    }
    EXPECT_TRUE(contains(texts, c.handlerNotice)) << ::testing::PrintToString(texts);
    const int failed = indexOf(texts, "Failure on execute step: [main:1](query)");
    EXPECT_GE(failed, 1) << ::testing::PrintToString(texts);
    if (failed >= 1) EXPECT_EQ(texts[failed - 1], "Exception when execute query in MSSQL: Failure on get result");
    EXPECT_TRUE(contains(texts, "v=")) << ::testing::PrintToString(texts);
  }
}

// A value of a REST reply holding a NUL byte ("\u0000") fails the
// statement it is put into: nothing is sent, and standard error says why.
// Before, the statement got the part before the NUL.
TEST(MssqlQueryStep, AValueHoldingNulIsNotSent) {
  HttpStandIn service;
  service.enqueue(HttpReply::json(200, R"({"name":"a\u0000b; tail"})"));
  MssqlStandIn server;
  TempDirectory dir(TempDirectory::Enter);
  const AgiCall call = playTemplate(
      dir, templateXml("<data-sources><data-source alias=\"api\" type=\"rest\" hostname=\"" + service.url("/api") +
                       "\"/>" + mssqlSource(server).substr(std::string("<data-sources>").size()) +
                       "\n<steps id=\"main\">\n"
                       "<step type=\"rest\" data-source=\"api\" variable=\"client\" method=\"post\" url=\"/c\">{}</step>\n"
                       "<step type=\"query\" data-source=\"ms\" variable=\"q\">SELECT N'_${client.name}' AS v</step>\n"
                       "</steps>"));
  EXPECT_NE(call.errorOutput.find("Query refused: Value of _${client.name} holds a NUL byte\n"), std::string::npos)
      << call.errorOutput;
  for (const std::string& batch : server.batches()) EXPECT_EQ(batch.find("SELECT"), std::string::npos) << batch;
}

}  // namespace
