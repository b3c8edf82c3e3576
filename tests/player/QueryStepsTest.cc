// SQL query steps of orvane-player on the throwaway PostgreSQL and MariaDB
// servers of the db_servers fixture.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "DbServers.h"
#include "LaterSleep.h"
#include "PlayerTestSupport.h"
#include "agi/StringTools.h"

namespace {

struct Driver {
  const char* name;   // driver attribute
  const char* label;  // as the notices name it
  // Whether the sessions start with the server's other quoting of texts
  // (standard_conforming_strings off, NO_BACKSLASH_ESCAPES), which the
  // driver sets back.
  bool otherQuoting;
};

void PrintTo(const Driver& driver, std::ostream* out) { *out << driver.name; }

DbServerSettings settingsOf(const Driver& driver) {
  if (std::string(driver.name) == "pgsql") {
    return driver.otherQuoting ? DbServers::postgresqlOtherQuoting() : DbServers::postgresql();
  }
  return driver.otherQuoting ? DbServers::mysqlOtherQuoting() : DbServers::mysql();
}

class QuerySteps : public ::testing::TestWithParam<Driver> {
 protected:
  std::string source(int port = 0) const {
    const DbServerSettings db = settingsOf(GetParam());
    return "<data-sources><data-source alias=\"sql\" type=\"database\" driver=\"" + std::string(GetParam().name) +
           "\" hostname=\"" + db.host + "\" port=\"" + std::to_string(port != 0 ? port : db.port) +
           "\" username=\"" + db.user + "\" password=\"" + db.password + "\" database=\"" + db.database +
           "\"/></data-sources>";
  }
  std::string notice(const std::string& message) const {
    return std::string("Exception when execute query in ") + GetParam().label + ": " + message;
  }
};

TEST_P(QuerySteps, RowFieldsAreReadThroughTheVariable) {
  TempDirectory dir(TempDirectory::Enter);
  AgiCall call = playTemplate(dir, templateXml(source() + R"(
<steps id="main">
  <step type="set" variable="n">41</step>
  <step type="query" data-source="sql" variable="row">
    select 'Ana' as name, _${n} + 1 as total, '_${arg.2}' as doc
  </step>
  <step type="verbose">row=_${row} name=_${row.name} total=_${row.total} doc=_${row.doc}</step>
  <step type="options"><options variable="row" field="name"><option eq="Ana" action="playback">ana</option></options></step>
</steps>)"),
                              {}, {"123"});
  EXPECT_TRUE(contains(call.verboseTexts(), "row=sql name=Ana total=42 doc=123"));
  EXPECT_TRUE(call.wrote("EXEC Playback \"ana\""));
}

TEST_P(QuerySteps, ValuesCannotChangeTheStatement) {
  TempDirectory dir(TempDirectory::Enter);
  AgiCall call = playTemplate(dir, templateXml(source() + R"(
<steps id="main">
  <step type="set" variable="row">before</step>
  <step type="set" variable="quote">x' or '1'='1</step>
  <step type="set" variable="slash">\' or 1=1 -- </step>
  <step type="set" variable="n">1 union select 2</step>
  <step type="query" data-source="sql" variable="row">select 'hit' as r from (select 1 as one) t where '_${quote}' = 'x'</step>
  <step type="query" data-source="sql" variable="row">select 'hit' as r from (select 1 as one) t where '_${slash}' = 'x'</step>
  <step type="query" data-source="sql" variable="row">select _${n} as r</step>
  <step type="verbose">row=_${row}</step>
  <step type="query" data-source="sql" variable="echo">select '_${quote}' as q, '_${slash}' as s, 'it''s' as t</step>
  <step type="verbose">[_${echo.q}][_${echo.s}][_${echo.t}]</step>
</steps>)"));
  const std::vector<std::string> texts = call.verboseTexts();
  int found = 0;
  for (const std::string& text : texts) found += text == notice("Result is empty");
  EXPECT_EQ(found, 2);  // both guarded statements ran and matched nothing
  const int solve = indexOf(texts, "Failure on solve query select _${n} as r ");
  ASSERT_GE(solve, 0);
  EXPECT_EQ(texts[solve + 1], "Failure on execute step: [main:7](query)");
  EXPECT_TRUE(contains(texts, "row=before"));  // failed queries leave the variable alone
  EXPECT_TRUE(contains(texts, "[x' or '1'='1][\\\\' or 1=1 -- ][it's]")) << texts.back();
}

// The client library's reason is written on one line, over AGI and in the
// emulator alike (libpq writes its refusal on two, the second after a tab).
TEST_P(QuerySteps, ServerThatIsDownIsReportedOnOneLineAndTheRunGoesOn) {
  TempDirectory dir(TempDirectory::Enter);
  const std::string xml = templateXml(source(1) + R"(
<steps id="main">
  <step type="query" data-source="sql" variable="row">select 1 as one</step>
  <step type="verbose">after</step>
</steps>)");
  const bool postgres = std::string(GetParam().name) == "pgsql";
  const std::string reason =
      postgres ? "Failure on connection data source: sql; connection to server at \"127.0.0.1\", port 1 failed: "
                 "Connection refused Is the server running on that host and accepting TCP/IP connections?"
               : "Failure on connection data source: sql; Can't connect to server on '127.0.0.1' (";
  // The line's text as the AGI peer and the emulator show it.
  const auto reported = [&](const std::string& text) {
    EXPECT_EQ(text.find_first_of("\t\r\n"), std::string::npos) << text;
    std::string unquoted = text;
    StringTools::findAndReplaceAll(unquoted, "\\\"", "\"");
    EXPECT_EQ(unquoted.compare(0, notice(reason).size(), notice(reason)), 0) << text;
    if (postgres) EXPECT_EQ(unquoted, notice(reason));
  };

  AgiCall call = playTemplate(dir, xml);
  const std::vector<std::string> texts = call.verboseTexts();
  const int failed = indexOf(texts, "Failure on execute step: [main:1](query)");
  ASSERT_GE(failed, 1);
  reported(texts[failed - 1]);
  EXPECT_TRUE(contains(texts, "after"));
  EXPECT_EQ(call.exitStatus, 0);

  dir.write("robot.xml", "<orvane-agi/>");
  AgiPeer emulated({playerProgram(), "-e", "-r", "robot", "call.xml"});
  const AgiCall run = emulated.workingDirectory(dir.path()).timeoutSeconds(30).run();
  EXPECT_EQ(run.exitStatus, 0) << run.errorOutput;
  const int line = indexOf(run.lines, "verbose Failure on execute step: [main:1](query)");
  ASSERT_GE(line, 1);
  reported(run.lines[line - 1].substr(std::string("verbose ").size()));
}

// A statement that fails leaves nothing under its variable: the row of an
// earlier statement kept under the same name is gone, so a later reference
// reads empty rather than the earlier row.
TEST_P(QuerySteps, AFailedStatementLeavesNoEarlierRow) {
  TempDirectory dir(TempDirectory::Enter);
  AgiCall call = playTemplate(dir, templateXml(source() + R"(
<steps id="main">
  <step type="query" data-source="sql" variable="row">select 'first' as name</step>
  <step type="verbose">before=_${row.name}</step>
  <step type="query" data-source="sql" variable="row">select name from no_such_table_here</step>
  <step type="verbose">after=_${row.name}</step>
</steps>)"));
  const std::vector<std::string> texts = call.verboseTexts();
  EXPECT_TRUE(contains(texts, "before=first")) << ::testing::PrintToString(texts);
  EXPECT_GE(indexOf(texts, "Failure on execute step: [main:3](query)"), 0) << ::testing::PrintToString(texts);
  EXPECT_TRUE(contains(texts, "after=")) << ::testing::PrintToString(texts);
}

INSTANTIATE_TEST_SUITE_P(Drivers, QuerySteps,
                         ::testing::Values(Driver{"pgsql", "PostgreSQL", false}, Driver{"mysql", "MySQL", false},
                                           Driver{"pgsql", "PostgreSQL", true}, Driver{"mysql", "MySQL", true}),
                         [](const ::testing::TestParamInfo<Driver>& info) {
                           return std::string(info.param.name) + (info.param.otherQuoting ? "_other_quoting" : "");
                         });

// A text of several statements is run to its end before the step ends.
class QueryTextsTest : public ::testing::TestWithParam<Driver> {
 protected:
  bool postgresql() const { return std::string(GetParam().name) == "pgsql"; }
  DbServerSettings settings() const { return settingsOf(GetParam()); }
  std::string source() const {
    const DbServerSettings db = settings();
    return "<data-sources><data-source alias=\"sql\" type=\"database\" driver=\"" + std::string(GetParam().name) +
           "\" hostname=\"" + db.host + "\" port=\"" + std::to_string(db.port) + "\" username=\"" + db.user +
           "\" password=\"" + db.password + "\" database=\"" + db.database + "\"/></data-sources>";
  }
  AgiCall play(const std::string& statement) const {
    TempDirectory dir(TempDirectory::Enter);
    return playTemplate(dir, templateXml(source() + "\n<steps id=\"main\">\n<step type=\"query\" data-source=\"sql\" "
                                                    "variable=\"q\">" + statement + "</step>\n"
                                                    "<step type=\"verbose\">v=_${q.v}</step>\n</steps>"));
  }
};

// The first statement's row came, then the server refused a later one: the
// step fails with the server's reason. What the statements before it did
// stays as the server left it: MariaDB keeps each statement, PostgreSQL
// runs the text as one transaction and takes it back.
TEST_P(QueryTextsTest, ALaterStatementTheServerRefusesFailsTheStep) {
  SessionConnection session(postgresql(), settings());
  ASSERT_TRUE(session.run("drop table if exists later_keys; create table later_keys (k int primary key); "
                          "insert into later_keys values (1)"))
      << session.error();
  const AgiCall call = play("select 'first' as v; insert into later_keys values (5); insert into later_keys values (1)");
  const std::vector<std::string> texts = call.verboseTexts();
  const int failed = indexOf(texts, "Failure on execute step: [main:1](query)");
  ASSERT_GE(failed, 1) << ::testing::PrintToString(texts);
  const std::string reason = postgresql() ? "duplicate key value violates unique constraint"
                                          : "Duplicate entry '1' for key 'PRIMARY'";
  EXPECT_EQ(texts[failed - 1].find(std::string("Exception when execute query in ") + GetParam().label +
                                   ": Failure on execute query: "),
            0u)
      << texts[failed - 1];
  EXPECT_NE(texts[failed - 1].find(reason), std::string::npos) << texts[failed - 1];
  EXPECT_TRUE(contains(texts, "v=")) << ::testing::PrintToString(texts);
  SessionConnection::Rows rows;
  ASSERT_TRUE(session.run("select k from later_keys order by k", &rows)) << session.error();
  const SessionConnection::Rows kept =
      postgresql() ? SessionConnection::Rows{{"1"}} : SessionConnection::Rows{{"1"}, {"5"}};
  EXPECT_EQ(rows, kept);
}

// A later statement that sleeps is waited for: the program ends after it,
// and nothing of the text still runs on the server then. The step takes
// MariaDB's first result set and PostgreSQL's last (the sleep's empty
// value).
TEST_P(QueryTextsTest, ALaterStatementThatSleepsIsWaitedFor) {
  const auto start = std::chrono::steady_clock::now();
  const AgiCall call = play(textWithLaterSleep(postgresql(), 3));
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::vector<std::string> texts = call.verboseTexts();
  EXPECT_TRUE(contains(texts, postgresql() ? "v=" : "v=1")) << ::testing::PrintToString(texts);
  EXPECT_EQ(indexOf(texts, "Failure on execute step: [main:1](query)"), -1) << ::testing::PrintToString(texts);
  EXPECT_GE(elapsed, 2.9);
  expectNoLaterSleepRunning(postgresql(), settings(), 3);
}

INSTANTIATE_TEST_SUITE_P(Drivers, QueryTextsTest,
                         ::testing::Values(Driver{"pgsql", "PostgreSQL", false}, Driver{"mysql", "MySQL", false}),
                         [](const ::testing::TestParamInfo<Driver>& info) { return std::string(info.param.name); });

// A quote inside a dollar-quoted text opens no literal: the reference after
// it stands in plain SQL and takes only a number.
TEST(QueryStepsPostgreSql, DollarQuotedTextsDoNotHideWhereAValueLands) {
  TempDirectory dir(TempDirectory::Enter);
  const DbServerSettings db = DbServers::postgresql();
  const std::string source = "<data-sources><data-source alias=\"sql\" type=\"database\" driver=\"pgsql\" hostname=\"" +
                             db.host + "\" port=\"" + std::to_string(db.port) + "\" username=\"" + db.user +
                             "\" password=\"" + db.password + "\" database=\"" + db.database + "\"/></data-sources>";
  AgiCall call = playTemplate(dir, templateXml(source + R"(
<steps id="main">
  <step type="query" data-source="sql" variable="setup">drop table if exists victims;
    create table victims (id int, name text); insert into victims values (1, 'a'), (2, 'b');
    select count(*) as n from victims</step>
  <step type="query" data-source="sql" variable="row">select $$O'Brien$$ as name, id from victims where id = _${arg.2}</step>
  <step type="query" data-source="sql" variable="row">select $$O'Brien$$ as name, id from victims where id = _${arg.3}</step>
  <step type="query" data-source="sql" variable="count">select count(*) as n from victims</step>
  <step type="verbose">setup=_${setup.n} name=_${row.name} id=_${row.id} left=_${count.n}</step>
</steps>)"),
                              {}, {"1; delete from victims", "2"});
  const std::vector<std::string> texts = call.verboseTexts();
  EXPECT_TRUE(contains(texts, "Failure on solve query select $$O'Brien$$ as name, id from victims where id = _${arg.2} "));
  EXPECT_TRUE(contains(texts, "setup=2 name=O'Brien id=2 left=2")) << texts.back();
}

}  // namespace
