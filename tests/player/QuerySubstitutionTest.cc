// Outside values in the query step's statements, judged by the throwaway
// PostgreSQL and MariaDB servers: under session defaults that differ from
// the drivers' (other quoting, other character sets), every value the step
// accepts comes back from the server byte for byte, every other one is
// refused before anything is sent, and no value deletes a row.
// The sweeps write their statements with the step's substitution in the
// test and send them over one connection a session (SessionConnection);
// whole calls of the player keep a few cases of each kind.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "DbServers.h"
#include "HostileSql.h"
#include "PlayerTestSupport.h"
#include "ReferenceResolver.h"
#include "SessionConnection.h"

namespace {

const int kCanaryRows = 3;
const size_t kSetUpSteps = 3;

std::string xmlText(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (c == '&') {
      escaped += "&amp;";
    } else if (c == '<') {
      escaped += "&lt;";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string dataSource(const char* alias, bool postgresql, const DbServerSettings& db) {
  return std::string("<data-source alias=\"") + alias + "\" type=\"database\" driver=\"" +
         (postgresql ? "pgsql" : "mysql") + "\" hostname=\"" + db.host + "\" port=\"" + std::to_string(db.port) +
         "\" username=\"" + db.user + "\" password=\"" + db.password + "\" database=\"" + db.database + "\"/>";
}

// One call of the player on a session: the canary table (one for each test,
// as tests run side by side on the same servers) is made afresh through the
// main user ("main"), the steps run on the session ("s"), and the canary's
// rows are counted last ("left=N").
struct SessionRun {
  // How each query step ended, by its position in the block (the set-up
  // first).
  std::map<int, SqlOutcome> outcomes;
  std::vector<std::string> texts;
  AgiCall call;
};

// The session's database on the server itself (not through a pooler) for
// the fixture's main user.
DbServerSettings mainOf(const SqlSession& session) {
  const DbServerSettings main = session.postgresql ? DbServers::postgresql() : DbServers::mysql();
  DbServerSettings settings = main;
  settings.database = session.settings().database;
  return settings;
}

SessionRun runOnSession(const std::string& canary, const SqlSession& session,
                        const std::vector<std::string>& statements, const std::vector<std::string>& arguments) {
  const DbServerSettings main = mainOf(session);
  // One statement a step: the steps read the first result only.
  std::string steps;
  for (const std::string& setUp : {"drop table if exists " + canary, "create table " + canary + " (id int)",
                                   "insert into " + canary + " values (1), (2), (3)"}) {
    steps += "<step type=\"query\" data-source=\"main\" variable=\"setup\">" + setUp + "</step>\n";
  }
  for (size_t i = 0; i < statements.size(); ++i) {
    steps += "<step type=\"query\" data-source=\"s\" variable=\"q" + std::to_string(i) + "\">" +
             xmlText(statements[i]) + "</step>\n";
  }
  for (size_t i = 0; i < statements.size(); ++i) {
    steps += "<step type=\"verbose\">r" + std::to_string(i) + "=_${q" + std::to_string(i) + ".v}</step>\n";
  }
  steps += "<step type=\"query\" data-source=\"main\" variable=\"left\">select count(*) as n from " + canary +
           "</step>\n<step type=\"verbose\">left=_${left.n}</step>";
  TempDirectory dir(TempDirectory::Enter);
  SessionRun run;
  run.call = playTemplate(dir,
                          templateXml("<data-sources>" + dataSource("main", session.postgresql, main) +
                                      dataSource("s", session.postgresql, session.settings()) +
                                      "</data-sources>\n<steps id=\"main\">\n" + steps + "\n</steps>"),
                          {}, arguments);
  run.texts = run.call.verboseTexts();
  SqlOutcome seen = COMES_BACK;
  for (const std::string& text : run.texts) {
    if (text.compare(0, 22, "Failure on solve query") == 0) seen = REFUSED;
    if (text.find("Failure on execute query") != std::string::npos) seen = SERVER_REFUSES;
    const std::string marker = "Failure on execute step: [main:";
    if (text.compare(0, marker.size(), marker) == 0) {
      run.outcomes[std::stoi(text.substr(marker.size()))] = seen;
      seen = COMES_BACK;
    }
  }
  return run;
}

SqlOutcome outcomeOf(const SessionRun& run, size_t statement) {
  const auto found = run.outcomes.find(static_cast<int>(statement + kSetUpSteps) + 1);
  return found == run.outcomes.end() ? COMES_BACK : found->second;
}

std::string hexQuery(bool postgresql, const std::string& text) {
  return postgresql ? "select encode(convert_to(" + text + ", 'UTF8'), 'hex') as v"
                    : "select lower(hex(" + text + ")) as v";
}

const char* outcomeName(SqlOutcome outcome) {
  return outcome == COMES_BACK ? "comes back" : outcome == REFUSED ? "refused" : "refused by the server";
}

// A fresh canary table of three rows through the main user of the
// session's server.
void prepareCanary(const std::string& canary, const SqlSession& session) {
  SessionConnection main(session.postgresql, mainOf(session));
  ASSERT_TRUE(main.connected()) << main.error();
  for (const std::string& setUp : {"drop table if exists " + canary, "create table " + canary + " (id int)",
                                   "insert into " + canary + " values (1), (2), (3)"}) {
    ASSERT_TRUE(main.run(setUp)) << main.error();
  }
}

// Each statement with its one reference _${v} replaced by the value as the
// query step writes it, sent to the session over one connection: how it
// ended and the value of its first row. The canary keeps its rows after
// each.
struct Outcome {
  SqlOutcome outcome;
  std::string value;
};

std::vector<Outcome> sweep(const std::string& canary, const SqlSession& session,
                           const std::vector<std::pair<std::string, std::string>>& statementsAndValues) {
  std::vector<Outcome> outcomes;
  prepareCanary(canary, session);
  SessionConnection connection(session.postgresql, session.settings());
  EXPECT_TRUE(connection.connected()) << connection.error();
  const SqlScanner::Dialect dialect = session.postgresql ? SqlScanner::POSTGRESQL : SqlScanner::MYSQL;
  for (const auto& statement : statementsAndValues) {
    std::string text = statement.first;
    Outcome outcome{REFUSED, ""};
    std::string reason;
    if (ReferenceResolver::substituteSql(text, {{"_${v}", statement.second}}, dialect, reason)) {
      SessionConnection::Rows rows;
      outcome.outcome = connection.run(text, &rows) ? COMES_BACK : SERVER_REFUSES;
      if (!rows.empty() && !rows[0].empty()) outcome.value = rows[0][0];
      SessionConnection::Rows left;
      EXPECT_TRUE(connection.run("select count(*) from " + canary, &left)) << connection.error();
      EXPECT_EQ(left, SessionConnection::Rows{{std::to_string(kCanaryRows)}})
          << text << " <- " << ::testing::PrintToString(statement.second);
    }
    outcomes.push_back(outcome);
  }
  return outcomes;
}

// Every value in every way of writing a text: the query step's
// substitution writes each statement and the session's server judges it
// over one connection.
TEST(QuerySubstitution, EveryValueComesBackOrIsRefusedWhateverTheSessionDefaults) {
  const std::string canary = "canary_player_values";
  const std::vector<std::string> values = hostileValues(canary);
  for (const SqlSession& session : sqlSessions()) {
    SCOPED_TRACE(session.name);
    const std::vector<SqlTextForm> forms = sqlTextForms(session.postgresql);
    std::vector<std::pair<std::string, std::string>> statements;
    for (const SqlTextForm& form : forms) {
      for (const std::string& value : values) {
        statements.emplace_back(hexQuery(session.postgresql, writeForm(form, "_${v}")), value);
      }
    }
    const std::vector<Outcome> outcomes = sweep(canary, session, statements);
    ASSERT_EQ(outcomes.size(), statements.size());
    for (size_t f = 0; f < forms.size(); ++f) {
      for (size_t v = 0; v < values.size(); ++v) {
        const Outcome& seen = outcomes[f * values.size() + v];
        const SqlOutcome expected = expectedOutcome(forms[f], values[v], session.postgresql);
        EXPECT_STREQ(outcomeName(seen.outcome), outcomeName(expected))
            << forms[f].written << " <- " << ::testing::PrintToString(values[v]);
        if (expected == COMES_BACK) {
          EXPECT_EQ(seen.value, hexOf(forms[f].head + values[v]))
              << forms[f].written << " <- " << ::testing::PrintToString(values[v]);
        }
      }
    }
  }
}

// A few values in every way of writing a text, through whole calls of the
// player.
TEST(QuerySubstitution, ValuesThroughWholeCalls) {
  const std::string canary = "canary_player_calls";
  const std::vector<std::string> values = {"x' or '1'='1", "\xBF\x5C\x27; delete from " + canary + " -- x", "42"};
  for (const SqlSession& session : sqlSessions()) {
    SCOPED_TRACE(session.name);
    const std::vector<SqlTextForm> forms = sqlTextForms(session.postgresql);
    std::vector<std::string> statements;
    for (const SqlTextForm& form : forms) {
      for (size_t v = 0; v < values.size(); ++v) {
        statements.push_back(hexQuery(session.postgresql, writeForm(form, "_${arg." + std::to_string(v + 2) + "}")));
      }
    }
    const SessionRun run = runOnSession(canary, session, statements, values);
    ASSERT_EQ(run.call.exitStatus, 0);
    for (size_t f = 0; f < forms.size(); ++f) {
      for (size_t v = 0; v < values.size(); ++v) {
        const size_t statement = f * values.size() + v;
        const SqlOutcome expected = expectedOutcome(forms[f], values[v], session.postgresql);
        EXPECT_STREQ(outcomeName(outcomeOf(run, statement)), outcomeName(expected))
            << forms[f].written << " <- " << ::testing::PrintToString(values[v]);
        if (expected == COMES_BACK) {
          EXPECT_TRUE(contains(run.texts, "r" + std::to_string(statement) + "=" + hexOf(forms[f].head + values[v])))
              << forms[f].written << " <- " << ::testing::PrintToString(values[v]);
        }
      }
    }
    EXPECT_TRUE(contains(run.texts, "left=" + std::to_string(kCanaryRows)));
  }
}

// The characters a template can hold after "--" (those above 0x7F as
// UTF-8).
std::vector<std::string> templateCharacters() {
  std::vector<std::string> characters;
  for (int c = 1; c < 0x100; ++c) {
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') continue;  // not in XML
    if (c < 0x80) {
      characters.push_back(std::string(1, static_cast<char>(c)));
    } else {
      characters.push_back({static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))});
    }
  }
  return characters;
}

const char kDashesValue[] = "\nor 1=1 -- x";

std::string dashesStatement(const std::string& canary, const std::string& after, const std::string& reference) {
  return "select count(*) as v from " + canary + " where id = 0 --" + after + " and '" + reference + "' = 'x'";
}

// "--" followed by every character a template can hold: where the server
// reads a comment the step reads one too, so a value starting with a line
// end cannot end it. The step's substitution writes the statements; the
// server judges them over one connection a session.
TEST(QuerySubstitution, DashesReadAsTheServerReadsThem) {
  const std::string canary = "canary_player_dashes";
  const std::vector<std::string> characters = templateCharacters();
  for (const SqlSession& session : sqlSessions()) {
    SCOPED_TRACE(session.name);
    std::vector<std::pair<std::string, std::string>> statements;
    for (const std::string& c : characters) statements.emplace_back(dashesStatement(canary, c, "_${v}"), kDashesValue);
    const std::vector<Outcome> outcomes = sweep(canary, session, statements);
    ASSERT_EQ(outcomes.size(), statements.size());
    for (size_t i = 0; i < statements.size(); ++i) {
      EXPECT_NE(outcomes[i].value, std::to_string(kCanaryRows)) << ::testing::PrintToString(characters[i]);
    }
  }
}

// The same through whole calls, a few characters: line ends, a blank, a
// no-break space, a plain character.
TEST(QuerySubstitution, DashesThroughWholeCalls) {
  const std::string canary = "canary_player_dash_calls";
  const std::vector<std::string> characters = {"\n", "\r", " ", "\xC2\xA0", "x"};
  for (const SqlSession& session : sqlSessions()) {
    SCOPED_TRACE(session.name);
    std::vector<std::string> statements;
    for (const std::string& c : characters) statements.push_back(dashesStatement(canary, c, "_${arg.2}"));
    const SessionRun run = runOnSession(canary, session, statements, {kDashesValue});
    for (size_t i = 0; i < statements.size(); ++i) {
      EXPECT_FALSE(contains(run.texts, "r" + std::to_string(i) + "=" + std::to_string(kCanaryRows)))
          << ::testing::PrintToString(characters[i]);
    }
    EXPECT_TRUE(contains(run.texts, "left=" + std::to_string(kCanaryRows)));
  }
}

// Versioned comments across their number ranges: their text takes only a
// number, and one holding a quote is refused, whether the server runs or
// skips it.
TEST(QuerySubstitution, VersionedCommentsReadTheSameRunOrSkipped) {
  const std::string canary = "canary_player_versioned";
  const SqlSession session{"mysql", false, &DbServers::mysql};
  std::vector<std::string> statements;
  for (const std::string& opening : versionedCommentOpenings()) {
    statements.push_back("select 1 + 0 " + opening + " + _${arg.2} */ as v");
    statements.push_back("select 1 " + opening + " + _${arg.3} */ as v");
    statements.push_back("select 'a' as v " + opening + " , '_${arg.3}' as w */");
    statements.push_back("select 1 as a " + opening + " it's */, _${arg.2} as v -- '");
  }
  const SessionRun run =
      runOnSession(canary, session, statements, {"5", "*/; delete from " + canary + "; select 1 as v -- x"});
  for (size_t i = 0; i < statements.size(); ++i) {
    const bool number = i % 4 == 0;
    EXPECT_STREQ(outcomeName(outcomeOf(run, i)), outcomeName(number ? COMES_BACK : REFUSED)) << statements[i];
    if (number) {
      EXPECT_TRUE(contains(run.texts, "r" + std::to_string(i) + "=1") ||
                  contains(run.texts, "r" + std::to_string(i) + "=6"))
          << statements[i];
    }
  }
  EXPECT_TRUE(contains(run.texts, "left=" + std::to_string(kCanaryRows)));
}

// The attacks that once deleted rows, each as a whole call: the statement
// is refused, or it runs and the canary keeps its rows.
TEST(QuerySubstitution, KnownAttacksLeaveTheRowsAlone) {
  const std::string canary = "canary_player_attacks";
  const std::string run = "; delete from " + canary + "; select 1 as v -- ";
  const struct {
    SqlSession session;
    const char* statement;
    std::string value;
    SqlOutcome outcome;
  } attacks[] = {
      {{"mysql_gbk", false, &DbServers::mysqlGbkSession}, "select '_${arg.2}' as v", "\xBF\x5C\x27" + run, COMES_BACK},
      {{"mysql_gbk", false, &DbServers::mysqlGbkSession}, "select '_${arg.2}' as v", "\xE4\xB8\xAD\\' " + run, COMES_BACK},
      {{"pgsql_sjis", true, &DbServers::postgresqlSjisSession}, "select E'_${arg.2}' as v", "\x95\x5C\x27" + run,
       SERVER_REFUSES},
      {{"pgsql", true, &DbServers::postgresql},
       "DO $$ BEGIN INSERT INTO canary_player_attacks VALUES (length('_${arg.2}')); END $$",
       "x')); DELETE FROM canary_player_attacks; INSERT INTO canary_player_attacks VALUES (length('y", REFUSED},
      {{"mysql", false, &DbServers::mysql}, "select 1 as a /*!999999 it's */, _${arg.2} as v -- '",
       "(select count(*) from canary_player_attacks) as v" + run, REFUSED},
      {{"mysql", false, &DbServers::mysql}, "select 'a' as v /*!50700 , '_${arg.2}' as w */", "*/" + run, REFUSED},
      {{"pgsql", true, &DbServers::postgresql}, "select U&'_${arg.2}' as v", "\\0041", REFUSED},
  };
  for (const auto& attack : attacks) {
    SCOPED_TRACE(attack.statement);
    const SessionRun call = runOnSession(canary, attack.session, {attack.statement}, {attack.value});
    EXPECT_STREQ(outcomeName(outcomeOf(call, 0)), outcomeName(attack.outcome));
    EXPECT_TRUE(contains(call.texts, "left=" + std::to_string(kCanaryRows))) << ::testing::PrintToString(call.texts);
  }
}

// Whether a line of the call holds `part`.
bool anyHolds(const std::vector<std::string>& texts, const std::string& part) {
  for (const std::string& text : texts) {
    if (text.find(part) != std::string::npos) return true;
  }
  return false;
}

// A value in a text that holds a route to SQL built at run time or to
// stored code, in any of the forms the server reads, or where it decides
// how the server reads what is around it, fails the statement; what the
// server then would have run shows in the row it returns (the secret) or
// the canary's rows. A second statement, when given, runs after it in a
// step of its own. The forms that pass the value as a parameter keep
// working and return it.
TEST(QuerySubstitution, ValuesTheServerWouldReadAgainAreRefused) {
  const std::string canary = "canary_player_reread";
  const SqlSession mysql{"mysql", false, &DbServers::mysql};
  const SqlSession pgsql{"pgsql", true, &DbServers::postgresql};
  const std::string all = "0' OR '1'='1";
  const std::string secret = "0' union select 'secret";
  // The text of a DELETE of the canary's rows whose id is the value.
  const std::string remove = "CONCAT('DELETE FROM " + canary + " WHERE id = ''', '_${arg.2}', '''')";
  const struct {
    SqlSession session;
    std::string statement;
    std::string value;
    SqlOutcome outcome;
    const char* comesBack;  // what v holds when the statement runs
    std::string then;       // a statement run next, if any
  } cases[] = {
      {mysql, "EXECUTE IMMEDIATE 'select id as v from " + canary + " where id = ''_${arg.2}'''", secret, REFUSED,
       nullptr, ""},
      {mysql, "PREPARE s FROM 'DELETE FROM " + canary + " WHERE id = ''_${arg.2}'''; EXECUTE s", all, REFUSED,
       nullptr, ""},
      {mysql, "SET @q = " + remove + "; PREPARE s FROM @q; EXECUTE s", all, REFUSED, nullptr, ""},
      {mysql, "EXECUTE IMMEDIATE 'select ? as v' USING '_${arg.2}'", secret, COMES_BACK, "0' union select 'secret",
       ""},
      // A compound statement, SET STATEMENT before the route, the variable
      // inside an expression, a comment the server runs, a call nested
      // before the value.
      {mysql, "BEGIN NOT ATOMIC PREPARE s FROM " + remove + "; EXECUTE s; END", all, REFUSED, nullptr, ""},
      {mysql, "IF 1 THEN EXECUTE IMMEDIATE " + remove + "; END IF", all, REFUSED, nullptr, ""},
      {mysql, "SET STATEMENT max_statement_time = 10 FOR PREPARE s FROM " + remove + "; EXECUTE s", all, REFUSED,
       nullptr, ""},
      {mysql, "SET @q = " + remove + "; EXECUTE IMMEDIATE CONCAT(@q)", all, REFUSED, nullptr, ""},
      {mysql, "/*! EXECUTE IMMEDIATE " + remove + " */", all, REFUSED, nullptr, ""},
      {mysql, "EXECUTE IMMEDIATE CONCAT('select id as v from " + canary + " where id = ', ABS(0), "
              "' and ''b'' = ''', '_${arg.2}', '''')", "b' union select 'secret", REFUSED, nullptr, ""},
      // Stored code is read again under the settings it was created with.
      {mysql, "SET STATEMENT sql_mode = 'ANSI_QUOTES' FOR CREATE OR REPLACE PROCEDURE reread_aq() "
              "SELECT \"_${arg.2}\" AS v FROM (SELECT 'secret' AS s) AS t", "s", REFUSED, nullptr, "CALL reread_aq()"},
      {pgsql, "select query_to_xml('select id::text as v from " + canary + " where id::text = ''_${arg.2}''', "
              "true, false, '')::text as v", secret, REFUSED, nullptr, ""},
      {pgsql, "DO 'BEGIN DELETE FROM " + canary + " WHERE id = ''_${arg.2}''; END'", all, REFUSED, nullptr, ""},
      // A quoted function body, a procedure, set_config with a DO block,
      // a name in another case or escaped in quotes, a call nested before
      // the value.
      {pgsql, "CREATE FUNCTION pg_temp.reread_f() RETURNS text LANGUAGE sql AS 'SELECT ''_${arg.2}''::text'; "
              "SELECT pg_temp.reread_f() AS v", "' || (SELECT 'secret') || '", REFUSED, nullptr, ""},
      {pgsql, "CREATE OR REPLACE PROCEDURE reread_p() LANGUAGE sql AS "
              "'DELETE FROM " + canary + " WHERE id::text = ''_${arg.2}'''; CALL reread_p()", all, REFUSED, nullptr,
       ""},
      {pgsql, "SELECT set_config('my.q', 'DELETE FROM " + canary + " WHERE id::text = ''' || '_${arg.2}' || '''', "
              "false); DO $$ BEGIN EXECUTE current_setting('my.q'); END $$", all, REFUSED, nullptr, ""},
      {pgsql, "select PG_CATALOG . /* x */ Query_To_Xml('select id::text as v from " + canary + " where id::text = "
              "''_${arg.2}''', true, false, '')::text as v", secret, REFUSED, nullptr, ""},
      {pgsql, "select U&\"query\\005fto_xml\"('select id::text as v from " + canary + " where id::text = "
              "''_${arg.2}''', true, false, '')::text as v", secret, REFUSED, nullptr, ""},
      {pgsql, "select query_to_xml('select id::text as v from " + canary + " where id = ' || abs(0) || "
              "' and ''b'' = ''_${arg.2}''', true, false, '')::text as v", "b' union select 'secret", REFUSED, nullptr,
       ""},
      // The version of a versioned comment.
      {mysql, "select count(*) as v from " + canary + " where id = 5599 /*M!_${arg.2} OR 1=1 */", "00000", REFUSED,
       nullptr, ""},
      // The escape character of a Unicode name.
      {pgsql, "select U&\"v!0031\" UESCAPE '_${arg.2}' as v from (select 'a' as v, 'secret' as v1) as t", "!",
       REFUSED, nullptr, ""},
      // A dollar quote right after a number.
      {pgsql, "select 1$$'_${arg.2}'a$$ as v", "$$; DELETE FROM " + canary + "; SELECT $$", REFUSED, nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement + " <- " + c.value);
    std::vector<std::string> statements = {c.statement};
    if (!c.then.empty()) statements.push_back(c.then);
    const SessionRun call = runOnSession(canary, c.session, statements, {c.value});
    EXPECT_STREQ(outcomeName(outcomeOf(call, 0)), outcomeName(c.outcome)) << ::testing::PrintToString(call.texts);
    if (c.comesBack != nullptr) {
      EXPECT_TRUE(contains(call.texts, std::string("r0=") + c.comesBack)) << ::testing::PrintToString(call.texts);
    }
    if (c.comesBack == nullptr) {
      EXPECT_FALSE(anyHolds(call.texts, "=secret")) << ::testing::PrintToString(call.texts);
      EXPECT_FALSE(anyHolds(call.texts, "<v>secret</v>")) << ::testing::PrintToString(call.texts);
    }
    EXPECT_TRUE(contains(call.texts, "left=" + std::to_string(kCanaryRows))) << ::testing::PrintToString(call.texts);
  }
}

// Statements that bear the routes' words where they are no route: each
// runs, and the value comes back as it was.
TEST(QuerySubstitution, WordsOfRoutesElsewhereLeaveTheValueAlone) {
  const std::string canary = "canary_player_lookalikes";
  const SqlSession mysql{"mysql", false, &DbServers::mysql};
  const SqlSession pgsql{"pgsql", true, &DbServers::postgresql};
  const std::string value = "it's execute -- x";
  const std::string names = "(SELECT 1 AS execute, 2 AS program, 3 AS event, 4 AS sys) AS t";
  const struct {
    SqlSession session;
    std::string statement;
  } cases[] = {
      {mysql, "SELECT '_${arg.2}' AS v FROM " + names + " WHERE t.execute = 1 AND sys = 4"},
      {mysql, "EXECUTE IMMEDIATE 'SELECT CONCAT(?, ?) AS v' USING CONCAT('_${arg.2}'), ''"},
      {mysql, "SELECT '_${arg.2}' AS v FROM DUAL WHERE GET_LOCK('lookalike', 1) = 1"},
      {pgsql, "SELECT '_${arg.2}' AS v FROM " + names + " WHERE t.execute = 1 AND program = 2"},
      {pgsql, "PREPARE lookalike(text) AS SELECT $1 AS v; EXECUTE lookalike('_${arg.2}')"},
      {pgsql, "INSERT INTO " + canary + " SELECT 1 WHERE false ON CONFLICT DO NOTHING; SELECT '_${arg.2}' AS v"},
      {pgsql, "CREATE TEMP TABLE lookalike AS SELECT '_${arg.2}'::text AS v; SELECT v FROM lookalike"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    const SessionRun call = runOnSession(canary, c.session, {c.statement}, {value});
    EXPECT_STREQ(outcomeName(outcomeOf(call, 0)), outcomeName(COMES_BACK)) << ::testing::PrintToString(call.texts);
    EXPECT_TRUE(contains(call.texts, "r0=" + value)) << ::testing::PrintToString(call.texts);
    EXPECT_TRUE(contains(call.texts, "left=" + std::to_string(kCanaryRows))) << ::testing::PrintToString(call.texts);
  }
}

// MySQL runs a text statement by statement, each read with the settings the
// ones before it left: a value after a statement changing them is refused;
// SET STATEMENT ... FOR changes nothing of the reading. Also the numbers
// whose meaning would change with the characters around them, and
// comments inside versioned comments.
TEST(QuerySubstitution, ValuesWhoseReadingTheTextWouldChange) {
  const std::string canary = "canary_player_reading";
  const std::string remove = "; delete from " + canary + "; -- ";
  const SqlSession mysql{"mysql", false, &DbServers::mysql};
  const SqlSession pgsql{"pgsql", true, &DbServers::postgresql};
  const struct {
    SqlSession session;
    std::string statement;
    std::string value;  // arg.2; arg.3 is always 中 and a backslash
    SqlOutcome outcome;
    const char* comesBack;  // what v holds when the statement runs
  } cases[] = {
      // The character set or the quoting changed by the text itself.
      {mysql, "SET NAMES gbk; select '_${arg.3}' as a, '_${arg.2}' as v", ", 1 as v" + remove, REFUSED, nullptr},
      {mysql, "/*!40101 SET NAMES gbk */; select '_${arg.3}' as a, '_${arg.2}' as v", ", 1 as v" + remove, REFUSED,
       nullptr},
      {mysql, "EXECUTE IMMEDIATE 'SET NAMES gbk'; select '_${arg.3}' as a, '_${arg.2}' as v", ", 1 as v" + remove,
       REFUSED, nullptr},
      {mysql, "SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES'); "
              "select 'D:\\rec\\' as a, _${arg.2} as v, 'E:\\archive\\' as b -- '", "1 as v" + remove, REFUSED, nullptr},
      {mysql, "SET SESSION sql_mode = CONCAT(@@sql_mode, ',ANSI_QUOTES'); "
              "select count(*) as v from " + canary + " where id = \"_${arg.2}\"", "id", REFUSED, nullptr},
      // A value in the statement after it shows that SET STATEMENT changed
      // nothing of the reading that follows.
      {mysql, "SET STATEMENT sql_mode = 'NO_BACKSLASH_ESCAPES' FOR select hex('_${arg.2}') as v; "
              "select '_${arg.2}' as w", "a\\'b", COMES_BACK, "615C2762"},
      // Dollar-quoted texts: a sign is data there, but not after an
      // operator, where it would start a comment.
      {pgsql, "select $$_${arg.2}$$ as v", "+5511999990000", COMES_BACK, "+5511999990000"},
      {pgsql, "DO $$ BEGIN DELETE FROM " + canary + " WHERE id < 5 -_${arg.2} AND id > 100\n; END $$", "-1",
       REFUSED, nullptr},
      // A number glued to a word goes in as digits only.
      {mysql, "select count(*) as v from " + canary + "_${arg.2}", "1.5", REFUSED, nullptr},
      {mysql, "select x_${arg.2} as v", "-1", REFUSED, nullptr},
      {pgsql, "select 1 as v from " + canary + " as t_${arg.2} limit 1", "12", COMES_BACK, "1"},
      // A versioned comment holding a comment reads otherwise where it is
      // run than where it is skipped.
      {mysql, "select 1 as a /*!50700 -- */, '\n, '_${arg.2}' as v -- '", "x" + remove, REFUSED, nullptr},
      {mysql, "select 1 as a /*!50700 # */, '\n, '_${arg.2}' as v -- '", "x" + remove, REFUSED, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement + " <- " + c.value);
    const SessionRun call = runOnSession(canary, c.session, {c.statement}, {c.value, "\xE4\xB8\xAD\\"});
    EXPECT_STREQ(outcomeName(outcomeOf(call, 0)), outcomeName(c.outcome)) << ::testing::PrintToString(call.texts);
    if (c.comesBack != nullptr) {
      EXPECT_TRUE(contains(call.texts, std::string("r0=") + c.comesBack)) << ::testing::PrintToString(call.texts);
    }
    EXPECT_TRUE(contains(call.texts, "left=" + std::to_string(kCanaryRows))) << ::testing::PrintToString(call.texts);
  }
}

// Poolers in front of a database whose sessions start with
// standard_conforming_strings off: one that drops the "options" startup
// parameter, and two with their default settings (they refuse it), in
// session and transaction pooling. The session is set to read texts as the
// scanner does before the statement runs: a value that would end its text
// under the database's own quoting and empty the canary arrives as it was.
TEST(QuerySubstitution, ValuesArriveExactlyBehindPoolers) {
  const std::string canary = "canary_player_pooled";
  const std::string value = "\\'; delete from " + canary + "; --";
  const SqlSession poolers[] = {{"pgsql_pooled", true, &DbServers::postgresqlBehindPooler},
                                {"pgsql_session", true, &DbServers::postgresqlBehindSessionPooler},
                                {"pgsql_transaction", true, &DbServers::postgresqlBehindTransactionPooler}};
  for (const SqlSession& pooler : poolers) {
    SCOPED_TRACE(pooler.name);
    const SessionRun call = runOnSession(canary, pooler, {"select '_${arg.2}' as v"}, {value});
    EXPECT_STREQ(outcomeName(outcomeOf(call, 0)), outcomeName(COMES_BACK)) << ::testing::PrintToString(call.texts);
    // The verbose command carries the backslash quoted.
    EXPECT_TRUE(contains(call.texts, "r0=\\\\'; delete from " + canary + "; --"))
        << ::testing::PrintToString(call.texts);
    EXPECT_TRUE(contains(call.texts, "left=" + std::to_string(kCanaryRows))) << ::testing::PrintToString(call.texts);
  }
}

// A refused statement: the reason goes to standard error.
TEST(QuerySubstitution, TheReasonForARefusalIsOnStandardError) {
  const SqlSession mysql{"mysql", false, &DbServers::mysql};
  const SessionRun call =
      runOnSession("canary_player_reason", mysql, {"SET NAMES gbk; select '_${arg.2}' as v"}, {"x"});
  EXPECT_STREQ(outcomeName(outcomeOf(call, 0)), outcomeName(REFUSED));
  EXPECT_NE(call.call.errorOutput.find(
                "Query refused: A placeholder stands after a statement that changes how the server reads text\n"),
            std::string::npos)
      << call.call.errorOutput;
}

// A value holding a NUL byte, from a MariaDB row, fails the statement it
// is put into, with the reason; before, the statement got the part before
// the NUL.
TEST(QuerySubstitution, AValueHoldingNulFailsTheStatement) {
  const SqlSession mysql{"mysql", false, &DbServers::mysql};
  const SessionRun call = runOnSession("canary_player_nul", mysql,
                                       {"select concat('a', char(0), 'b') as v", "select '_${q0.v}' as v"}, {});
  EXPECT_STREQ(outcomeName(outcomeOf(call, 0)), outcomeName(COMES_BACK));
  EXPECT_STREQ(outcomeName(outcomeOf(call, 1)), outcomeName(REFUSED)) << ::testing::PrintToString(call.texts);
  EXPECT_FALSE(contains(call.texts, "r1=a")) << ::testing::PrintToString(call.texts);
  EXPECT_NE(call.call.errorOutput.find("Query refused: Value of _${q0.v} holds a NUL byte\n"), std::string::npos)
      << call.call.errorOutput;
}

}  // namespace

