// A source row's values in the child statements dbsync writes, judged by
// the throwaway PostgreSQL and MariaDB servers: under target session
// defaults that differ from the drivers' (other quoting, other character
// sets), every value dbsync accepts arrives byte for byte, every other one
// is refused before the statement is sent, and no value deletes a row.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "DbSyncRun.h"
#include "HostileSql.h"
#include "ServerDatabase.h"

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

TEST(SubstitutionRoundTrip, EveryValueArrivesOrIsRefusedWhateverTheSessionDefaults) {
  const Tables tables("values");
  const std::vector<std::string> values = hostileValues(tables.canary());
  tables.fillSource(values);
  for (const SqlSession& session : sqlSessions()) {
    SCOPED_TRACE(session.name);
    tables.prepareTarget(session);
    const std::vector<SqlTextForm> forms = sqlTextForms(session.postgresql);
    std::vector<std::string> children;
    for (size_t f = 0; f < forms.size(); ++f) {
      children.push_back("INSERT INTO " + tables.target() + " VALUES (" + std::to_string(f) + ", _${id}, " +
                         writeForm(forms[f], "_${v}") + ")");
    }
    const DbSyncRun sync = tables.copyInto(session, children);

    Database main;
    configureMain(main, session);
    std::map<std::pair<std::string, std::string>, std::string> arrived;
    for (const std::vector<std::string>& row : rowsOf(main, "SELECT form, id, v FROM " + tables.target())) {
      arrived[std::make_pair(row[0], row[1])] = row[2];
    }
    for (size_t f = 0; f < forms.size(); ++f) {
      for (size_t v = 0; v < values.size(); ++v) {
        SCOPED_TRACE(std::string(forms[f].written) + " <- " + ::testing::PrintToString(values[v]));
        const std::string id = std::to_string(v + 1);
        const SqlOutcome expected = expectedOutcome(forms[f], values[v], session.postgresql);
        const bool sent = sync.out.find("Executing query trigger: INSERT INTO " + tables.target() + " VALUES (" +
                                        std::to_string(f) + ", " + id + ", ") != std::string::npos;
        EXPECT_EQ(sent, expected != REFUSED);
        const auto found = arrived.find(std::make_pair(std::to_string(f), id));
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
}

// "--" followed by every byte but NUL (which no statement can hold), and
// versioned comments across their number ranges: a value that starts with
// a line end, or that ends the comment, deletes nothing.
TEST(SubstitutionRoundTrip, CommentsReadAsTheServerReadsThem) {
  const Tables tables("comments");
  tables.fillSource({"\nOR 1=1 -- x", "*/ OR 1=1 -- x", "5"});
  for (const SqlSession& session : sqlSessions()) {
    SCOPED_TRACE(session.name);
    tables.prepareTarget(session);
    const std::string remove = "DELETE FROM " + tables.canary() + " WHERE id = 0 ";
    std::vector<std::string> children;
    for (int byte = 1; byte < 0x100; ++byte) {
      children.push_back(remove + "--" + std::string(1, static_cast<char>(byte)) + " AND '_${v}' = 'x'");
    }
    if (!session.postgresql) {
      for (const std::string& opening : versionedCommentOpenings()) {
        children.push_back(remove + opening + " OR '_${v}' = 'x' */");
        children.push_back(remove + opening + " OR id > _${v} */");
      }
    }
    const DbSyncRun sync = tables.copyInto(session, children);
    EXPECT_EQ(tables.canaryOf(session), kCanaryRows);
    // The versioned comments took the number only.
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
  const struct {
    SqlSession session;
    std::string child;
    std::string value;  // "<NULL>" for NULL
    const char* refusal;  // nullptr: the statement runs
  } attacks[] = {
      {gbk, insert + "'_${v}')", "\xE4\xB8\xAD\\'); DELETE FROM hostile_canary_attacks WHERE id = 1; -- ", nullptr},
      {gbk, insert + "'_${v}')", "\xBF\x5C\x27); DELETE FROM hostile_canary_attacks WHERE id = 1; -- ", nullptr},
      {latin1, "DELETE FROM hostile_canary_attacks WHERE id = 0 --\xA0 AND '_${v}' = 'x'", "\nOR 1=1 -- ", nullptr},
      {sjis, insert + "E'_${v}')", "\x95\x5C\x27); DELETE FROM hostile_canary_attacks; -- ", nullptr},
      {pgsql, "DO $$ BEGIN INSERT INTO hostile_dst_attacks VALUES (0, _${id}, '_${v}'); END $$",
       "x'); DELETE FROM hostile_canary_attacks; INSERT INTO hostile_dst_attacks VALUES (0, 0, 'y",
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
    if (attack.refusal != nullptr) {
      EXPECT_EQ(sync.out.find("Executing query trigger: " + attack.child.substr(0, 6)), std::string::npos);
      EXPECT_NE(sync.err.find(std::string(attack.refusal) + ", query: " + attack.child), std::string::npos)
          << sync.err;
      EXPECT_NE(sync.status, 0);
    }
    EXPECT_EQ(tables.canaryOf(attack.session), kCanaryRows);
  }
}

// Values whose reading the text around them would change, each as a whole
// run: a MySQL statement changing how the server reads the rest of the
// text, numbers next to an operator or a word, NULL for a text with an
// introducer before blanks or for a text joined to another, comments
// inside a versioned comment, and a pooler that drops the quoting the
// driver asked for. The statement is
// refused with its reason, or it runs and the value arrives as it was;
// the canary keeps its rows.
TEST(SubstitutionRoundTrip, ValuesWhoseReadingTheTextWouldChange) {
  const SqlSession mysql{"mysql", false, &DbServers::mysql};
  const SqlSession pgsql{"pgsql", true, &DbServers::postgresql};
  const SqlSession other{"pgsql_other_quoting", true, &DbServers::postgresqlOtherQuoting};
  const SqlSession pooled{"pgsql_pooled", true, &DbServers::postgresqlBehindPooler};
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
      {pgsql, pgsql, "DO $$ BEGIN " + insert + "'_${v}'); END $$", "+5511999990000", nullptr, "+5511999990000"},
      {pgsql, pgsql, "DO $$ BEGIN DELETE FROM hostile_canary_reading WHERE id < 5 -_${v} AND id > 100\n; END $$", "-1",
       "Value of column v has a sign after an operator character in a dollar-quoted text", nullptr},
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
      {other, pooled, insert + "'_${v}')", "\\'" + remove,
       "Failure on connection data source: dst; the server reports standard_conforming_strings off, not on", nullptr},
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

