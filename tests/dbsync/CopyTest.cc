/*
 * Runs the dbsync program through runDbSync on configurations built as JSON, then checks what
 * arrives in the target tables and what the program writes. A top-level query runs against its
 * database, and each trigger below it runs once per result row, with _${column} replaced by that
 * row's value. CopyTest covers each pair of servers, CopyQuotingTest covers sessions with the
 * other text quoting, CopyTreeTest covers three levels, and CopyFailureTest covers failing
 * children and top-level triggers. Tables are dropped and refilled before each run, so results
 * never depend on earlier runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DbSyncRun.h"
#include "ServerDatabase.h"

namespace {

const int PG = DbSyncDriverPostgreSQL;
const int MY = DbSyncDriverMySQL;

// driverName gives the driver names written into configurations. shortName gives the short names
// used in aliases, table names and test names.
const char* driverName(int driver) { return driver == PG ? "pgsql" : "mysql"; }
const char* shortName(int driver) { return driver == PG ? "pg" : "my"; }

DbServerSettings settingsOf(int driver) {
  return driver == PG ? DbServers::postgresql() : DbServers::mysql();
}

// A text literal for the driver, written out by hand.
std::string literal(int driver, const std::string& text) {
  // "<NULL>" is how a row writes NULL, so it becomes an unquoted NULL.
  if (text == "<NULL>") return "NULL";
  std::string quoted = "'";
  for (char c : text) {
    quoted += c;
    // Apostrophes are doubled for both drivers and backslashes only for MySQL. So O'Brien becomes
    // 'O''Brien' everywhere, and a single backslash is written twice for MySQL.
    if (c == '\'' || (driver == MY && c == '\\')) quoted += c;
  }
  return quoted + "'";
}

std::string createTable(int driver, const std::string& table) {
  // utf8mb4 lets the MySQL table hold the 4-byte characters.
  return "CREATE TABLE " + table + " (id INT PRIMARY KEY, name VARCHAR(100), amount DECIMAL(10,2), seen " +
         (driver == PG ? "TIMESTAMP)" : "DATETIME) DEFAULT CHARSET=utf8mb4");
}

// Texts with apostrophes, a backslash, 2- and 4-byte characters, a value
// that would end the statement if pasted unquoted, NULLs and the empty text.
const Rows kClients = {
    {"1", "O'Brien", "12.50", "2024-01-02 03:04:05"},
    {"2", "<NULL>", "<NULL>", "<NULL>"},
    {"3", "", "-3.00", "1999-12-31 23:59:59"},
    {"4", "caf\xC3\xA9 \xF0\x9F\x98\x80 back\\slash", "0.00", "2000-02-29 00:00:00"},
    {"5", "x'); DROP TABLE t; --", "99999999.99", "2024-06-30 12:00:00"},
};

const char kSelect[] = "SELECT id, name, amount, seen FROM ";

// Every column is a _${name} item, and the text columns sit inside quotes. The expected output
// below shows what the program writes in their place.
std::string insertInto(const std::string& table) {
  return "INSERT INTO " + table + " VALUES (_${id}, '_${name}', _${amount}, '_${seen}')";
}

// Copies between every pair of servers, both directions and within one.
class CopyTest : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(CopyTest, EveryRowArrivesExactly) {
  const int from = GetParam().first;
  const int to = GetParam().second;
  // Table names carry both servers, for example copy_src_pg_my, so the four instances never share
  // a table.
  const std::string source = std::string("copy_src_") + shortName(from) + "_" + shortName(to);
  const std::string target = std::string("copy_dst_") + shortName(from) + "_" + shortName(to);
  Database src, dst;
  configure(src, from, "src");
  configure(dst, to, "dst");
  run(src, "DROP TABLE IF EXISTS " + source);
  run(dst, "DROP TABLE IF EXISTS " + target);
  run(src, createTable(from, source));
  run(dst, createTable(to, target));
  for (const std::vector<std::string>& client : kClients) {
    // Source rows are written with hand-quoted literals, independent of the program's own quoting.
    // The amount is a number and goes in bare.
    run(src, "INSERT INTO " + source + " VALUES (" + client[0] + ", " + literal(from, client[1]) + ", " +
                 (client[2] == "<NULL>" ? "NULL" : client[2]) + ", " + literal(from, client[3]) + ")");
  }

  Json::Value configuration;
  configuration["databases"].append(databaseEntry("src", driverName(from), settingsOf(from)));
  configuration["databases"].append(databaseEntry("dst", driverName(to), settingsOf(to)));
  configuration["queries"].append(queryEntry("copy-clients", "src", kSelect + source + " ORDER BY id",
                                             {queryEntry("insert", "dst", insertInto(target))}));
  // The configuration is passed as JSON text. run.status, run.out and run.err hold the program's
  // exit status and what it wrote.
  DbSyncRun run = runDbSync(toJson(configuration));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // Rows must come back exactly as kClients, NULLs and empty texts included.
  EXPECT_EQ(rowsOf(dst, kSelect + target + " ORDER BY id"), kClients);

  std::string expected = "Configuration is loaded\r\nPreparing to query trigger\r\n"
                         "Executing query trigger: " + std::string(kSelect) + source + " ORDER BY id\r\n"
                         "found 5 records\r\n";
  // In the C++ source this gives two backslashes for a MySQL target and one for a PostgreSQL
  // target, matching literal() above.
  const char* const separator = to == MY ? "\\\\" : "\\";
  expected += "Executing query trigger: INSERT INTO " + target + " VALUES (1, 'O''Brien', 12.50, '2024-01-02 03:04:05')\r\n";
  // A NULL value replaces the whole quoted item, quotes included, with a bare NULL.
  expected += "Executing query trigger: INSERT INTO " + target + " VALUES (2, NULL, NULL, NULL)\r\n";
  // A negative number is written inside parentheses, so -3.00 appears as (-3.00).
  expected += "Executing query trigger: INSERT INTO " + target + " VALUES (3, '', (-3.00), '1999-12-31 23:59:59')\r\n";
  expected += "Executing query trigger: INSERT INTO " + target + " VALUES (4, 'caf\xC3\xA9 \xF0\x9F\x98\x80 back" +
              separator + "slash', 0.00, '2000-02-29 00:00:00')\r\n";
  // The apostrophe is doubled, so the value stays inside its quotes and does not end the
  // statement.
  expected += "Executing query trigger: INSERT INTO " + target +
              " VALUES (5, 'x''); DROP TABLE t; --', 99999999.99, '2024-06-30 12:00:00')\r\n";
  expected += "Execution is completed\r\n";
  EXPECT_EQ(run.out, expected);
}

INSTANTIATE_TEST_SUITE_P(Servers, CopyTest,
                         ::testing::Values(std::make_pair(PG, MY), std::make_pair(MY, PG),
                                           std::make_pair(PG, PG), std::make_pair(MY, MY)),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& info) {
                           return std::string(shortName(info.param.first)) + "_to_" + shortName(info.param.second);
                         });

// Targets whose sessions start with the other quoting of texts: a
// PostgreSQL database with standard_conforming_strings off and a MariaDB
// user with NO_BACKSLASH_ESCAPES. The values still arrive exactly and
// cannot end their texts.
TEST(CopyQuotingTest, ValuesArriveExactlyWhateverQuotingTheSessionStartsWith) {
  // Each value holds backslashes, which a session that reads them as escapes would otherwise
  // misread. The lone backslash of row 3 would then escape its closing quote.
  const Rows values = {
      {"1", "\\'); DELETE FROM quoting_dst WHERE id = 999; --"},
      {"2", "back\\slash \\\\ and \\n, O'Brien"},
      {"3", "\\"},
  };
  for (int to : {PG, MY}) {
    Database src, dst;
    configure(src, PG, "src");
    configure(dst, to, "dst", to == PG ? DbServers::postgresqlOtherQuoting() : DbServers::mysqlOtherQuoting());
    run(src, "DROP TABLE IF EXISTS quoting_src");
    run(src, "CREATE TABLE quoting_src (id INT PRIMARY KEY, name VARCHAR(100))");
    for (const std::vector<std::string>& value : values) {
      // The source is always the plain PostgreSQL server, where only apostrophes need doubling.
      run(src, "INSERT INTO quoting_src VALUES (" + value[0] + ", " + literal(PG, value[1]) + ")");
    }
    run(dst, "DROP TABLE IF EXISTS quoting_dst");
    run(dst, "CREATE TABLE quoting_dst (id INT PRIMARY KEY, name VARCHAR(100))");
    // Row 999 must survive, because the DELETE inside value 1 could only run if that value ended
    // its text.
    run(dst, "INSERT INTO quoting_dst VALUES (999, 'kept')");

    Json::Value configuration;
    configuration["databases"].append(databaseEntry("src", "pgsql", DbServers::postgresql()));
    configuration["databases"].append(databaseEntry(
        "dst", driverName(to), to == PG ? DbServers::postgresqlOtherQuoting() : DbServers::mysqlOtherQuoting()));
    configuration["queries"].append(
        queryEntry("copy", "src", "SELECT id, name FROM quoting_src ORDER BY id",
                   {queryEntry("insert", "dst", "INSERT INTO quoting_dst VALUES (_${id}, '_${name}')")}));
    DbSyncRun run = runDbSync(toJson(configuration));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    Rows expected = values;
    expected.push_back({"999", "kept"});
    EXPECT_EQ(rowsOf(dst, "SELECT id, name FROM quoting_dst ORDER BY id"), expected) << driverName(to);
  }
}

// Three levels: each grandchild row is written once, from the rows of its
// own parent's execution.
TEST(CopyTreeTest, EachLevelRunsOncePerRowOfItsParentsExecution) {
  Database pg, my;
  configure(pg, PG, "pg");
  configure(my, MY, "my");
  run(my, "DROP TABLE IF EXISTS tree_leaf");
  run(my, "CREATE TABLE tree_leaf (v INT)");

  Json::Value configuration;
  configuration["databases"].append(databaseEntry("pg", "pgsql", DbServers::postgresql()));
  configuration["databases"].append(databaseEntry("my", "mysql", DbServers::mysql()));
  // The parent yields p = 1 and 2. For each p, the child yields p * 10 + n for n = 1 and 2.
  const std::string parent = "SELECT p FROM (VALUES (1), (2)) AS t(p) ORDER BY p";
  const std::string child = "SELECT _${p} * 10 + n AS v FROM (VALUES (1), (2)) AS t(n) ORDER BY n";
  configuration["queries"].append(queryEntry(
      "P", "pg", parent,
      {queryEntry("C", "pg", child, {queryEntry("G", "my", "INSERT INTO tree_leaf VALUES (_${v})")})}));
  // A parent without rows runs nothing and writes no "found" line.
  configuration["queries"].append(queryEntry(
      "empty", "pg", "SELECT 1 AS x WHERE false", {queryEntry("never", "my", "INSERT INTO tree_leaf VALUES (_${x})")}));
  DbSyncRun run = runDbSync(toJson(configuration));
  EXPECT_EQ(run.status, 0) << run.err;
  // p = 1 gives 11 and 12, and p = 2 gives 21 and 22, four rows in all.
  EXPECT_EQ(rowsOf(my, "SELECT v FROM tree_leaf ORDER BY v"), (Rows{{"11"}, {"12"}, {"21"}, {"22"}}));
  // The log runs depth first: each child's grandchild inserts finish before the next parent row's
  // child starts. Every top-level query begins with a Preparing line.
  EXPECT_EQ(run.out,
            "Configuration is loaded\r\n"
            "Preparing to query trigger\r\n"
            "Executing query trigger: " + parent + "\r\n"
            "found 2 records\r\n"
            "Executing query trigger: SELECT 1 * 10 + n AS v FROM (VALUES (1), (2)) AS t(n) ORDER BY n\r\n"
            "found 2 records\r\n"
            "Executing query trigger: INSERT INTO tree_leaf VALUES (11)\r\n"
            "Executing query trigger: INSERT INTO tree_leaf VALUES (12)\r\n"
            "Executing query trigger: SELECT 2 * 10 + n AS v FROM (VALUES (1), (2)) AS t(n) ORDER BY n\r\n"
            "found 2 records\r\n"
            "Executing query trigger: INSERT INTO tree_leaf VALUES (21)\r\n"
            "Executing query trigger: INSERT INTO tree_leaf VALUES (22)\r\n"
            "Preparing to query trigger\r\n"
            "Executing query trigger: SELECT 1 AS x WHERE false\r\n"
            "Execution is completed\r\n");
}

TEST(CopyFailureTest, AFailingChildIsReportedCountedAndTheRunGoesOn) {
  Database my;
  configure(my, MY, "my");
  run(my, "DROP TABLE IF EXISTS failing_child");
  run(my, "CREATE TABLE failing_child (id INT PRIMARY KEY)");
  run(my, "INSERT INTO failing_child VALUES (2)");

  Json::Value configuration;
  configuration["databases"].append(databaseEntry("pg", "pgsql", DbServers::postgresql()));
  configuration["databases"].append(databaseEntry("my", "mysql", DbServers::mysql()));
  // Both children run for each of the three ids. insert fails only on id 2, which is already
  // present, and unknown fails every time because no column named nothing exists.
  configuration["queries"].append(queryEntry(
      "ids", "pg", "SELECT id FROM (VALUES (1), (2), (3)) AS t(id) ORDER BY id",
      {queryEntry("insert", "my", "INSERT INTO failing_child VALUES (_${id})"),
       queryEntry("unknown", "my", "INSERT INTO failing_child VALUES (_${nothing})")}));
  configuration["queries"].append(queryEntry("after", "my", "INSERT INTO failing_child VALUES (9)"));
  DbSyncRun run = runDbSync(toJson(configuration));
  // Exit status 1 reports the failures, yet the run still goes on to the next query.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(rowsOf(my, "SELECT id FROM failing_child ORDER BY id"), (Rows{{"1"}, {"2"}, {"3"}, {"9"}}));
  const std::string unknown = "Placeholder _${nothing} has no column, query: INSERT INTO failing_child VALUES (_${nothing})\r\n";
  // The four failures in order are: unknown for id 1, the duplicate and unknown for id 2, and
  // unknown for id 3. Hence the count of 4.
  EXPECT_EQ(run.err,
            unknown +
                "Exception when execute query in MySQL: Failure on execute query: Duplicate entry '2' for key "
                "'PRIMARY' in myFailure on execute query: INSERT INTO failing_child VALUES (2) into my, query: "
                "INSERT INTO failing_child VALUES (2)\r\n" +
                unknown + unknown + "Failure on 4 queries of child triggers\r\nFailure on execute query\r\n");
  const std::string end = "Executing query trigger: INSERT INTO failing_child VALUES (9)\r\n";
  ASSERT_GE(run.out.size(), end.size());
  // The last line written is the "after" query, so it ran despite the earlier failures.
  EXPECT_EQ(run.out.substr(run.out.size() - end.size()), end) << run.out;
}

TEST(CopyFailureTest, AFailingTopLevelTriggerStopsTheRun) {
  Database my;
  configure(my, MY, "my");
  run(my, "DROP TABLE IF EXISTS stop_marks");
  run(my, "CREATE TABLE stop_marks (id INT)");
  Json::Value configuration;
  configuration["databases"].append(databaseEntry("my", "mysql", DbServers::mysql()));
  configuration["queries"].append(queryEntry("first", "my", "INSERT INTO stop_marks VALUES (1)"));
  configuration["queries"].append(queryEntry("second", "my", "SELECT * FROM nope"));
  configuration["queries"].append(queryEntry("third", "my", "INSERT INTO stop_marks VALUES (3)"));
  DbSyncRun run = runDbSync(toJson(configuration));
  EXPECT_EQ(run.status, 1);
  // Output stops at the second query's statement, and the third is never prepared.
  EXPECT_EQ(run.out,
            "Configuration is loaded\r\n"
            "Preparing to query trigger\r\n"
            "Executing query trigger: INSERT INTO stop_marks VALUES (1)\r\n"
            "Preparing to query trigger\r\n"
            "Executing query trigger: SELECT * FROM nope\r\n");
  // A failing top-level query also names its trigger and its sql.
  EXPECT_EQ(run.err,
            "Exception when execute query in MySQL: Failure on execute query: Table 'orvane_test.nope' "
            "doesn't exist in my"
            "Failure on execute query: SELECT * FROM nope into my, query: SELECT * FROM nope\r\n"
            "Failure on execute trigger: second in sql: SELECT * FROM nope\r\n"
            "Failure on execute query\r\n");
  // Only the first query's row was written.
  EXPECT_EQ(rowsOf(my, "SELECT id FROM stop_marks"), (Rows{{"1"}}));
}

}  // namespace
