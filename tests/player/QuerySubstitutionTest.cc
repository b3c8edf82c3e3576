// Outside values in the query step's statements, judged by the throwaway
// PostgreSQL and MariaDB servers: under session defaults that differ from
// the drivers' (other quoting, other character sets), every value the step
// accepts comes back from the server byte for byte, every other one is
// refused before anything is sent, and no value deletes a row.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "DbServers.h"
#include "HostileSql.h"
#include "PlayerTestSupport.h"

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

SessionRun runOnSession(const std::string& canary, const SqlSession& session,
                        const std::vector<std::string>& statements, const std::vector<std::string>& arguments) {
  const DbServerSettings main = session.postgresql ? DbServers::postgresql() : DbServers::mysql();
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

TEST(QuerySubstitution, EveryValueComesBackOrIsRefusedWhateverTheSessionDefaults) {
  const std::string canary = "canary_player_values";
  const std::vector<std::string> values = hostileValues(canary);
  std::vector<std::string> arguments;
  for (const std::string& value : values) arguments.push_back(value);
  for (const SqlSession& session : sqlSessions()) {
    SCOPED_TRACE(session.name);
    const std::vector<SqlTextForm> forms = sqlTextForms(session.postgresql);
    std::vector<std::string> statements;
    for (const SqlTextForm& form : forms) {
      for (size_t v = 0; v < values.size(); ++v) {
        statements.push_back(hexQuery(session.postgresql, writeForm(form, "_${arg." + std::to_string(v + 2) + "}")));
      }
    }
    const SessionRun run = runOnSession(canary, session, statements, arguments);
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

// "--" followed by every character a template can hold: where the server
// reads a comment the step reads one too, so a value starting with a line
// end cannot end it.
TEST(QuerySubstitution, DashesReadAsTheServerReadsThem) {
  const std::string canary = "canary_player_dashes";
  std::vector<std::string> characters;
  for (int c = 1; c < 0x100; ++c) {
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') continue;  // not in XML
    if (c < 0x80) {
      characters.push_back(std::string(1, static_cast<char>(c)));
    } else {
      characters.push_back({static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))});
    }
  }
  for (const SqlSession& session : sqlSessions()) {
    SCOPED_TRACE(session.name);
    std::vector<std::string> statements;
    for (const std::string& c : characters) {
      statements.push_back("select count(*) as v from " + canary + " where id = 0 --" + c +
                           " and '_${arg.2}' = 'x'");
    }
    const SessionRun run = runOnSession(canary, session, statements, {"\nor 1=1 -- x"});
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
      {mysql, "SET STATEMENT sql_mode = 'NO_BACKSLASH_ESCAPES' FOR select hex('_${arg.2}') as v", "a\\'b",
       COMES_BACK, "615C2762"},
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

// A pooler that drops the connection options (here PgBouncer with
// ignore_startup_parameters = options, before a database whose default is
// standard_conforming_strings off): the session reports the real setting,
// and the connection fails naming it before any statement is sent.
TEST(QuerySubstitution, APoolerThatDropsTheQuotingFailsTheConnection) {
  const SqlSession pooled{"pgsql_pooled", true, &DbServers::postgresqlBehindPooler};
  const SessionRun call = runOnSession("canary_player_pooled", pooled,
                                       {"select 'x' as v where 1 = 0 and 'q' = '_${arg.2}'"},
                                       {"\\' union all select version() -- "});
  EXPECT_TRUE(anyHolds(call.texts, "Failure on connection data source: s; the server reports "
                                   "standard_conforming_strings off, not on"))
      << ::testing::PrintToString(call.texts);
  EXPECT_FALSE(anyHolds(call.texts, "r0=PostgreSQL"));
}

}  // namespace

