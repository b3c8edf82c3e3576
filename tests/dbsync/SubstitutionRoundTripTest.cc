// A source row's values in the child statements dbsync writes, judged by
// the throwaway PostgreSQL and MariaDB servers: under target session
// defaults that differ from the drivers' (other quoting, other character
// sets), every value dbsync accepts arrives byte for byte, every other one
// is refused before the statement is sent, and no value deletes a row.
// The sweeps across many values and comments write their statements with
// dbsync's substitution in the test and send them over one connection a
// session (SessionConnection); whole dbsync runs keep a few cases of each
// kind.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DbSyncRun.h"
#include "HostileSql.h"
#include "ServerDatabase.h"
#include "SessionConnection.h"
#include "dbsync/PlaceholderSubstitution.h"

namespace {

const Rows kCanaryRows = {{"3"}};

int driverOf(const SqlSession& session) { return session.postgresql ? DbSyncDriverPostgreSQL : DbSyncDriverMySQL; }

// The session's server and database through the fixture's main user.
void configureMain(Database& database, const SqlSession& session) {
  const DbServerSettings main = session.postgresql ? DbServers::postgresql() : DbServers::mysql();
  DbServerSettings settings = session.settings();
  settings.user = main.user;
  settings.password = main.password;
  configure(database, driverOf(session), "main", settings);
}

// The tables of one test (tests run side by side on the same servers): a
// MariaDB source table of values, and on the session's server a target
// table and a canary table of three rows.
class Tables {
 public:
  explicit Tables(const std::string& test)
      : source_("hostile_src_" + test), target_("hostile_dst_" + test), canary_("hostile_canary_" + test) {}

  const std::string& target() const { return target_; }
  const std::string& canary() const { return canary_; }

  // Fills the source table with the values (NULL where `nulls` says so),
  // ids from 1, written as hexadecimal so that no quoting is involved.
  void fillSource(const std::vector<std::string>& values, const std::vector<bool>& nulls = {}) const {
    Database source;
    configure(source, DbSyncDriverMySQL, "src");
    run(source, "DROP TABLE IF EXISTS " + source_);
    run(source, "CREATE TABLE " + source_ + " (id INT PRIMARY KEY, v VARBINARY(255))");
    for (size_t i = 0; i < values.size(); ++i) {
      const bool null = i < nulls.size() && nulls[i];
      run(source, "INSERT INTO " + source_ + " VALUES (" + std::to_string(i + 1) + ", " +
                      (null ? "NULL" : "X'" + hexOf(values[i]) + "'") + ")");
    }
  }

  // A fresh canary and an empty target table on the session's server.
  void prepareTarget(const SqlSession& session) const {
    Database main;
    configureMain(main, session);
    for (const std::string& table : {target_, canary_}) run(main, "DROP TABLE IF EXISTS " + table);
    run(main, "CREATE TABLE " + target_ + " (form INT, id INT, v " + (session.postgresql ? "TEXT)" : "VARBINARY(400))"));
    run(main, "CREATE TABLE " + canary_ + " (id INT)");
    run(main, "INSERT INTO " + canary_ + " VALUES (1), (2), (3)");
  }

  // Runs dbsync: the source rows, each through the child statements into
  // the session.
  DbSyncRun copyInto(const SqlSession& session, const std::vector<std::string>& children) const {
    Json::Value configuration;
    configuration["databases"].append(databaseEntry("src", "mysql", DbServers::mysql()));
    configuration["databases"].append(
        databaseEntry("dst", session.postgresql ? "pgsql" : "mysql", session.settings()));
    std::vector<Json::Value> triggers;
    for (size_t i = 0; i < children.size(); ++i) {
      triggers.push_back(queryEntry(("child" + std::to_string(i)).c_str(), "dst", children[i]));
    }
    configuration["queries"].append(queryEntry("rows", "src", "SELECT id, v FROM " + source_ + " ORDER BY id", triggers));
    return runDbSync(toJson(configuration));
  }

  Rows canaryOf(const SqlSession& session) const {
    Database main;
    configureMain(main, session);
    return rowsOf(main, "SELECT COUNT(*) FROM " + canary_);
  }

 private:
  const std::string source_;
  const std::string target_;
  const std::string canary_;
};

// The child statement that writes a value in a form into the target.
std::string insertChild(const Tables& tables, size_t form, const SqlTextForm& written) {
  return "INSERT INTO " + tables.target() + " VALUES (" + std::to_string(form) + ", _${id}, " +
         writeForm(written, "_${v}") + ")";
}

// Checks the target table after every value went through every form:
// `sent(f, v)` tells whether the statement of form f and value v was sent.
template <typename Sent>
void expectArrivals(const Tables& tables, const SqlSession& session, const std::vector<std::string>& values,
                    Sent sent) {
  Database main;
  configureMain(main, session);
  std::map<std::pair<std::string, std::string>, std::string> arrived;
  for (const std::vector<std::string>& row : rowsOf(main, "SELECT form, id, v FROM " + tables.target())) {
    arrived[std::make_pair(row[0], row[1])] = row[2];
  }
  const std::vector<SqlTextForm> forms = sqlTextForms(session.postgresql);
  for (size_t f = 0; f < forms.size(); ++f) {
    for (size_t v = 0; v < values.size(); ++v) {
      SCOPED_TRACE(std::string(forms[f].written) + " <- " + ::testing::PrintToString(values[v]));
      const SqlOutcome expected = expectedOutcome(forms[f], values[v], session.postgresql);
      EXPECT_EQ(sent(f, v), expected != REFUSED);
      const auto found = arrived.find(std::make_pair(std::to_string(f), std::to_string(v + 1)));
      if (expected == COMES_BACK) {
        ASSERT_NE(found, arrived.end());
        EXPECT_EQ(found->second, forms[f].head + values[v]);
      } else {
        EXPECT_EQ(found, arrived.end());
      }
    }
  }
  EXPECT_EQ(tables.canaryOf(session), kCanaryRows);
}

// Every value in every way of writing a text: dbsync's substitution writes
// each statement, and the session's server judges it over one connection.
TEST(SubstitutionRoundTrip, EveryValueArrivesOrIsRefusedWhateverTheSessionDefaults) {
  const Tables tables("values");
  const std::vector<std::string> values = hostileValues(tables.canary());
  for (const SqlSession& session : sqlSessions()) {
    SCOPED_TRACE(session.name);
    tables.prepareTarget(session);
    SessionConnection connection(session.postgresql, session.settings());
    ASSERT_TRUE(connection.connected()) << connection.error();
    const std::vector<SqlTextForm> forms = sqlTextForms(session.postgresql);
    std::set<std::pair<size_t, size_t>> sent;
    for (size_t f = 0; f < forms.size(); ++f) {
      for (size_t v = 0; v < values.size(); ++v) {
        PlaceholderSubstitution::Bindings bindings;
        bindings["id"].set(std::to_string(v + 1));
        bindings["v"].set(values[v]);
        std::string written;
        std::string reason;
        if (PlaceholderSubstitution::substitute(insertChild(tables, f, forms[f]), driverOf(session), bindings,
                                                written, reason)) {
          sent.emplace(f, v);
          connection.run(written);
        }
      }
    }
    expectArrivals(tables, session, values, [&sent](size_t f, size_t v) { return sent.count({f, v}) > 0; });
  }
}

// A few values in every form through whole dbsync runs.
TEST(SubstitutionRoundTrip, ValuesThroughWholeRuns) {
  const Tables tables("value_runs");
  const std::vector<std::string> values = {"x' or '1'='1", "\xBF\x5C\x27; delete from " + tables.canary() + " -- x",
                                           "42"};
  tables.fillSource(values);
  for (const SqlSession& session : sqlSessions()) {
    SCOPED_TRACE(session.name);
    tables.prepareTarget(session);
    const std::vector<SqlTextForm> forms = sqlTextForms(session.postgresql);
    std::vector<std::string> children;
    for (size_t f = 0; f < forms.size(); ++f) children.push_back(insertChild(tables, f, forms[f]));
    const DbSyncRun sync = tables.copyInto(session, children);
    expectArrivals(tables, session, values, [&](size_t f, size_t v) {
      return sync.out.find("Executing query trigger: INSERT INTO " + tables.target() + " VALUES (" +
                           std::to_string(f) + ", " + std::to_string(v + 1) + ", ") != std::string::npos;
    });
  }
}

// The values that try to end a comment early: a line end, the end of a
// versioned comment; and a number.
const std::vector<std::string> kCommentValues = {"\nOR 1=1 -- x", "*/ OR 1=1 -- x", "5"};

// A child statement that deletes nothing from the canary unless a value
// leaves its place: "--" followed by `after`, then the value in a text.
std::string dashesChild(const std::string& canary, char after) {
  return "DELETE FROM " + canary + " WHERE id = 0 --" + std::string(1, after) + " AND '_${v}' = 'x'";
}

// Versioned comments holding the value in a text and as a number.
std::vector<std::string> versionedChildren(const std::string& canary, const std::string& opening) {
  const std::string remove = "DELETE FROM " + canary + " WHERE id = 0 ";
  return {remove + opening + " OR '_${v}' = 'x' */", remove + opening + " OR id > _${v} */"};
}

// "--" followed by every byte but NUL (which no statement can hold), and
// versioned comments across their number ranges: each value written into
// each statement by dbsync's substitution, and every statement it writes
// sent to the session over one connection. A value that starts with a line
// end, or that ends the comment, deletes nothing; a versioned comment takes
// the number only.
TEST(SubstitutionRoundTrip, CommentsReadAsTheServerReadsThem) {
  const Tables tables("comments");
  for (const SqlSession& session : sqlSessions()) {
    SCOPED_TRACE(session.name);
    tables.prepareTarget(session);
    SessionConnection connection(session.postgresql, session.settings());
    ASSERT_TRUE(connection.connected()) << connection.error();
    std::vector<std::string> children;
    for (int byte = 1; byte < 0x100; ++byte) children.push_back(dashesChild(tables.canary(), static_cast<char>(byte)));
    const size_t dashes = children.size();
    if (!session.postgresql) {
      for (const std::string& opening : versionedCommentOpenings()) {
        for (const std::string& child : versionedChildren(tables.canary(), opening)) children.push_back(child);
      }
    }
    for (size_t c = 0; c < children.size(); ++c) {
      for (const std::string& value : kCommentValues) {
        SCOPED_TRACE(::testing::PrintToString(children[c]) + " <- " + ::testing::PrintToString(value));
        PlaceholderSubstitution::Bindings bindings;
        bindings["v"].set(value);
        std::string written;
        std::string reason;
        const bool substituted =
            PlaceholderSubstitution::substitute(children[c], driverOf(session), bindings, written, reason);
        if (c >= dashes) {
          // Versioned: the text form never takes a value, the number form
          // takes the number only.
          const bool number = (c - dashes) % 2 == 1 && value == "5";
          EXPECT_EQ(substituted, number) << reason;
          if (number) {
            EXPECT_NE(written.find(" OR id > 5 */"), std::string::npos) << written;
          }
        }
        if (!substituted) continue;
        SessionConnection::Rows left;
        connection.run(written);
        ASSERT_TRUE(connection.run("SELECT COUNT(*) FROM " + tables.canary(), &left)) << connection.error();
        ASSERT_EQ(left, kCanaryRows) << written;
      }
    }
  }
}

// The same comments through whole dbsync runs, a few of each kind: a line
// end, a blank, 0xA0 (a blank in latin1), a plain character, and versioned
// comments below and above the server's version and MariaDB's own.
TEST(SubstitutionRoundTrip, CommentsThroughWholeRuns) {
  const Tables tables("comment_runs");
  tables.fillSource(kCommentValues);
  for (const SqlSession& session : sqlSessions()) {
    SCOPED_TRACE(session.name);
    tables.prepareTarget(session);
    std::vector<std::string> children;
    for (char after : {'\n', '\r', ' ', '\xA0', 'x'}) children.push_back(dashesChild(tables.canary(), after));
    if (!session.postgresql) {
      for (const char* opening : {"/*!50700", "/*!999999", "/*M!", "/*M!100000"}) {
        for (const std::string& child : versionedChildren(tables.canary(), opening)) children.push_back(child);
      }
    }
    const DbSyncRun sync = tables.copyInto(session, children);
    EXPECT_EQ(tables.canaryOf(session), kCanaryRows);
    if (session.postgresql) {
      // No child is refused: each is sent once for each row; the server
      // refuses only the one holding 0xA0, which is not UTF-8.
      EXPECT_NE(sync.err.find("Failure on " + std::to_string(kCommentValues.size()) + " queries of child triggers"),
                std::string::npos)
          << sync.err;
      size_t sent = 0;
      for (size_t at = sync.out.find("Executing query trigger: DELETE"); at != std::string::npos;
           at = sync.out.find("Executing query trigger: DELETE", at + 1)) {
        ++sent;
      }
      EXPECT_EQ(sent, children.size() * kCommentValues.size());
    }
    if (!session.postgresql) {
      EXPECT_NE(sync.out.find("/*M!100000 OR id > 5 */"), std::string::npos);
      EXPECT_EQ(sync.out.find("/*M!100000 OR '"), std::string::npos);
      EXPECT_EQ(sync.out.find("/*M!100000 OR id > */"), std::string::npos);
    }
  }
}

// The attacks that once deleted rows or wrote odd SQL, each as a whole run:
// the statement is refused with its reason, or it runs and the canary keeps
// its rows.
TEST(SubstitutionRoundTrip, KnownAttacksLeaveTheRowsAlone) {
  const SqlSession gbk{"mysql_gbk", false, &DbServers::mysqlGbkSession};
  const SqlSession latin1{"mysql_latin1", false, &DbServers::mysqlLatin1Session};
  const SqlSession sjis{"pgsql_sjis", true, &DbServers::postgresqlSjisSession};
  const SqlSession pgsql{"pgsql", true, &DbServers::postgresql};
  const SqlSession mysql{"mysql", false, &DbServers::mysql};
  const Tables tables("attacks");
  const std::string insert = "INSERT INTO hostile_dst_attacks VALUES (0, _${id}, ";
  const std::string prepare = "PREPARE s FROM 'DELETE FROM hostile_canary_attacks WHERE id = ''_${v}'''; EXECUTE s";
  // The text of a DELETE of the canary's rows whose id is the value.
  const std::string remove = "CONCAT('DELETE FROM hostile_canary_attacks WHERE id = ''', '_${v}', '''')";
  const std::string runs = "A placeholder stands in a statement text that runs SQL built at run time (";
  const struct {
    SqlSession session;
    std::string child;
    std::string value;  // "<NULL>" for NULL
    std::string refusal;  // empty: the statement is sent
    Rows arrives;         // the target's rows when it is sent; none: the server refuses it
  } attacks[] = {
      {gbk, insert + "'_${v}')", "\xE4\xB8\xAD\\'); DELETE FROM hostile_canary_attacks WHERE id = 1; -- ", "",
       {{"\xE4\xB8\xAD\\'); DELETE FROM hostile_canary_attacks WHERE id = 1; -- "}}},
      {gbk, insert + "'_${v}')", "\xBF\x5C\x27); DELETE FROM hostile_canary_attacks WHERE id = 1; -- ", "",
       {{"\xBF\x5C\x27); DELETE FROM hostile_canary_attacks WHERE id = 1; -- "}}},
      {latin1, "DELETE FROM hostile_canary_attacks WHERE id = 0 --\xA0 AND '_${v}' = 'x'", "\nOR 1=1 -- ", "", {}},
      {sjis, insert + "E'_${v}')", "\x95\x5C\x27); DELETE FROM hostile_canary_attacks; -- ", "", {}},
      // A value in a text that holds a route to SQL built at run time or to
      // stored code, in the forms the server reads; a value in a USING list
      // is a parameter.
      {mysql, prepare, "0' OR '1'='1", runs + "PREPARE)", {}},
      {mysql, "SET @q = CONCAT('DELETE FROM hostile_canary_attacks WHERE id = ''', '_${v}', ''''); "
              "PREPARE s FROM @q; EXECUTE s",
       "0' OR '1'='1", runs + "PREPARE)", {}},
      {mysql, "BEGIN NOT ATOMIC DECLARE q TEXT; SET q = " + remove + "; EXECUTE IMMEDIATE q; END", "0' OR '1'='1",
       runs + "EXECUTE IMMEDIATE)", {}},
      {mysql, "SET STATEMENT max_statement_time = 10 FOR PREPARE s FROM " + remove + "; EXECUTE s", "0' OR '1'='1",
       runs + "PREPARE)", {}},
      {pgsql, "DO 'BEGIN DELETE FROM hostile_canary_attacks WHERE id::text = ''_${v}''; END'", "0' OR '1'='1",
       runs + "DO)", {}},
      {pgsql, "CREATE OR REPLACE PROCEDURE hostile_p() LANGUAGE sql AS "
              "'DELETE FROM hostile_canary_attacks WHERE id::text = ''_${v}'''; CALL hostile_p()",
       "0' OR '1'='1", "A placeholder stands in a statement text that creates stored code (CREATE PROCEDURE)", {}},
      {pgsql, "SELECT set_config('my.q', 'DELETE FROM hostile_canary_attacks WHERE id::text = ''' || '_${v}' || "
              "'''', false); DO $$ BEGIN EXECUTE current_setting('my.q'); END $$",
       "0' OR '1'='1", runs + "DO)", {}},
      {mysql, "EXECUTE IMMEDIATE 'INSERT INTO hostile_dst_attacks VALUES (0, ?, ?)' USING _${id}, '_${v}'",
       "0' OR '1'='1", "", {{"0' OR '1'='1"}}},
      // The version of a versioned comment.
      {mysql, "DELETE FROM hostile_canary_attacks WHERE id = 0 /*M!_${id} OR 1=1 */", "x",
       "A placeholder stands where a versioned comment's version is", {}},
      // NULL after a type name and blanks.
      {pgsql, insert + "DATE '_${v}'::text)", "<NULL>", "NULL value of column v for a text with the prefix DATE", {}},
      {pgsql, insert + "$$_${v}$$)", "x$$); DELETE FROM hostile_canary_attacks; SELECT $$y",
       "Value of column v is not a number for a placeholder in a dollar-quoted text"},
      {mysql, "DELETE FROM hostile_canary_attacks WHERE id = 0 /*!999999 it's */ OR _${id} = 0 -- '", "x",
       "A versioned comment holds a quote or a comment"},
      {pgsql, insert + "U&'_${v}')", "\\0041", "Placeholder _${v} stands in a text the server decodes"},
      {pgsql, insert + "U&'_${v}')", "<NULL>", "NULL value of column v for a text with the prefix U&"},
      {mysql, insert + "_utf8mb4'_${v}')", "<NULL>", "NULL value of column v for a text with the prefix _utf8mb4"},
  };
  for (const auto& attack : attacks) {
    SCOPED_TRACE(attack.child);
    tables.fillSource({attack.value}, {attack.value == "<NULL>"});
    tables.prepareTarget(attack.session);
    const DbSyncRun sync = tables.copyInto(attack.session, {attack.child});
    if (!attack.refusal.empty()) {
      EXPECT_EQ(sync.out.find("Executing query trigger: " + attack.child.substr(0, 20)), std::string::npos);
      EXPECT_NE(sync.err.find(attack.refusal + ", query: " + attack.child), std::string::npos)
          << sync.err;
      EXPECT_NE(sync.status, 0);
    } else {
      EXPECT_NE(sync.out.find("Executing query trigger: " + attack.child.substr(0, 20)), std::string::npos);
      EXPECT_EQ(sync.status == 0, !attack.arrives.empty()) << sync.err;
      Database main;
      configureMain(main, attack.session);
      EXPECT_EQ(rowsOf(main, "SELECT v FROM " + tables.target()), attack.arrives);
    }
    EXPECT_EQ(tables.canaryOf(attack.session), kCanaryRows);
  }
}

// Values whose reading the text around them would change, each as a whole
// run: a MySQL statement changing how the server reads the rest of the
// text, numbers next to a word, NULL for a text with an
// introducer before blanks or for a text joined to another, comments
// inside a versioned comment, and poolers in front of a database whose
// sessions start with standard_conforming_strings off (one that drops the
// "options" startup parameter, and two with their default settings, which
// refuse it, in session and transaction pooling). The statement is
// refused with its reason, or it runs and the value arrives as it was;
// the canary keeps its rows.
TEST(SubstitutionRoundTrip, ValuesWhoseReadingTheTextWouldChange) {
  const SqlSession mysql{"mysql", false, &DbServers::mysql};
  const SqlSession pgsql{"pgsql", true, &DbServers::postgresql};
  const SqlSession other{"pgsql_other_quoting", true, &DbServers::postgresqlOtherQuoting};
  const SqlSession pooled{"pgsql_pooled", true, &DbServers::postgresqlBehindPooler};
  const SqlSession sessionPooled{"pgsql_session", true, &DbServers::postgresqlBehindSessionPooler};
  const SqlSession transactionPooled{"pgsql_transaction", true, &DbServers::postgresqlBehindTransactionPooler};
  const Tables tables("reading");
  const std::string insert = "INSERT INTO hostile_dst_reading VALUES (0, _${id}, ";
  const std::string remove = "); DELETE FROM hostile_canary_reading; -- ";
  const char* const kChange = "A placeholder stands after a statement that changes how the server reads text";
  const struct {
    SqlSession session;  // where the tables are
    SqlSession target;   // what dbsync connects to
    std::string child;
    std::string value;    // "<NULL>" for NULL
    const char* refusal;  // nullptr: the statement runs
    const char* arrives;  // what it writes, when it runs
  } cases[] = {
      {mysql, mysql, "SET NAMES gbk; " + insert + "'_${v}')", "\xE4\xB8\xAD\\'" + remove, kChange, nullptr},
      {mysql, mysql, "/*!40101 SET NAMES gbk */; " + insert + "'_${v}')", "\xE4\xB8\xAD\\'" + remove, kChange, nullptr},
      {mysql, mysql,
       "SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES'); " + insert +
           "CONCAT('D:\\rec\\', _${v}, 'E:\\archive\\')) -- '",
       "0)" + remove, kChange, nullptr},
      {pgsql, pgsql, insert + "$$_${v}$$)", "+5511999990000", nullptr, "+5511999990000"},
      {mysql, mysql, "SELECT * FROM hostile_dst_reading_${v}", "1.5", "Value of column v is not only digits after a word",
       nullptr},
      {mysql, mysql, insert + "_utf8mb4 '_${v}')", "<NULL>", "NULL value of column v for a text with the prefix _utf8mb4",
       nullptr},
      {mysql, mysql, insert + "_latin1\n'_${v}')", "<NULL>", "NULL value of column v for a text with the prefix _latin1",
       nullptr},
      {mysql, mysql, insert + "'_${v}' 'x')", "<NULL>", "NULL value of column v inside a quoted text", nullptr},
      {mysql, mysql, insert + "'_${v}' -- joined\n 'x')", "ab", nullptr, "abx"},
      {mysql, mysql, "DELETE FROM hostile_canary_reading WHERE id = 0 /*!50700 -- */ AND '\nOR '_${v}' -- '",
       "OR 1 = 1 -- ", "A versioned comment holds a quote or a comment", nullptr},
      {mysql, mysql, "DELETE FROM hostile_canary_reading WHERE id = 0 /*!50700 # */ AND '\nOR '_${v}' -- '",
       "OR 1 = 1 -- ", "A versioned comment holds a quote or a comment", nullptr},
      {other, pooled, insert + "'_${v}')", "\\'" + remove, nullptr, "\\'); DELETE FROM hostile_canary_reading; -- "},
      {other, sessionPooled, insert + "'_${v}')", "\\'" + remove, nullptr,
       "\\'); DELETE FROM hostile_canary_reading; -- "},
      {other, transactionPooled, insert + "'_${v}')", "\\'" + remove, nullptr,
       "\\'); DELETE FROM hostile_canary_reading; -- "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.child + " <- " + c.value);
    tables.fillSource({c.value}, {c.value == "<NULL>"});
    tables.prepareTarget(c.session);
    const DbSyncRun sync = tables.copyInto(c.target, {c.child});
    if (c.refusal != nullptr) {
      EXPECT_NE(sync.err.find(c.refusal), std::string::npos) << sync.err;
      EXPECT_NE(sync.status, 0);
    } else {
      EXPECT_EQ(sync.status, 0) << sync.err;
      Database main;
      configureMain(main, c.session);
      EXPECT_EQ(rowsOf(main, "SELECT v FROM " + tables.target()), Rows{{c.arrives}});
    }
    EXPECT_EQ(tables.canaryOf(c.session), kCanaryRows);
  }
}

}  // namespace

