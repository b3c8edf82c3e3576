// The dbsync samples as docs/dbsync.md shows their outcome: the progress a
// copy prints, a misspelt "trigger" key, an unknown alias, and connection
// failures, against the throwaway database servers.
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>
#include <utility>

#include "DbServers.h"
#include "DbSyncRun.h"
#include "DbSyncSample.h"
#include "ServerDatabase.h"
#include "dbsync/DbSyncDriver.h"

namespace {

// Recreates both copy tables and gives crm a single active customer with no invoices, so billing
// starts empty and any row found there afterwards can only have come from the copy.
void prepareCustomers(Database& crm, Database& billing) {
  createCopyTables(crm, billing);
  run(crm, "INSERT INTO customers VALUES (1, 'Ana', 'ana@example.com', true)");
}

}  // namespace

// Two active customers, and only the first has an invoice.
TEST(DbSyncOutcomeSampleTest, CopyPrintsEachStatementItRuns) {
  Database crm;
  configure(crm, DbSyncDriverPostgreSQL, "crm");
  Database billing;
  configure(billing, DbSyncDriverMySQL, "billing");
  createCopyTables(crm, billing);
  run(crm, "INSERT INTO customers VALUES (1, 'Ana', 'ana@example.com', true), (2, 'Bruno', NULL, true)");
  run(crm, "INSERT INTO invoices VALUES (10, 1, 19.90, '2026-05-10')");

  // The whole standard output is compared, so every line and its CRLF ending must match exactly.
  const DbSyncRun copy = runDbSync(toJson(pointedDbSyncSample("dbsync.json")));
  EXPECT_EQ(copy.status, 0) << copy.err;
  EXPECT_EQ(copy.err, "");
  // Each customer row is written with REPLACE and is then followed by the SELECT of its invoices.
  // A SELECT that returns no rows, such as Bruno's invoices, prints no "found" line.
  EXPECT_EQ(copy.out,
            "Configuration is loaded\r\n"
            "Preparing to query trigger\r\n"
            "Executing query trigger: SELECT id, name, email FROM customers WHERE active ORDER BY id\r\n"
            "found 2 records\r\n"
            "Executing query trigger: REPLACE INTO customers (id, name, email) VALUES (1, 'Ana', "
            "'ana@example.com')\r\n"
            "Executing query trigger: SELECT id AS invoice_id, customer_id, amount, due FROM invoices WHERE "
            "customer_id = 1\r\n"
            "found 1 records\r\n"
            "Executing query trigger: REPLACE INTO invoices (id, customer_id, amount, due) VALUES (10, 1, 19.90, "
            "'2026-05-10')\r\n"
            "Executing query trigger: REPLACE INTO customers (id, name, email) VALUES (2, 'Bruno', NULL)\r\n"
            "Executing query trigger: SELECT id AS invoice_id, customer_id, amount, due FROM invoices WHERE "
            "customer_id = 2\r\n"
            "Execution is completed\r\n");
}

TEST(DbSyncOutcomeSampleTest, MisspeltTriggerRunsNoChildAndSucceeds) {
  Database crm;
  configure(crm, DbSyncDriverPostgreSQL, "crm");
  Database billing;
  configure(billing, DbSyncDriverMySQL, "billing");
  prepareCustomers(crm, billing);

  // The sample as it is, then its list under another misspelling, and its
  // entry under "trigger" as an object or the statement as a text.
  const Json::Value sample = pointedDbSyncSample("dbsync/misspelt-trigger.json");
  // The sample keeps its child queries under the misspelt key "triggers"; these children are
  // reused in every variant below.
  const Json::Value children = sample["queries"][0]["triggers"];
  // The four variants are the sample as it is, a capitalised key, a single object under "trigger",
  // and the bare SQL text under "trigger". None of them may run the child query.
  const std::pair<const char*, Json::Value> variants[] = {
      {"triggers", children}, {"Trigger", children}, {"trigger", children[0]}, {"trigger", children[0]["sql"]}};
  for (const auto& variant : variants) {
    // Each variant starts from a fresh copy of the sample. Its "triggers" entry is removed so that
    // only the variant's key holds the child; the first variant simply puts it back.
    Json::Value configuration = sample;
    configuration["queries"][0].removeMember("triggers");
    configuration["queries"][0][variant.first] = variant.second;
    const DbSyncRun copy = runDbSync(toJson(configuration));
    EXPECT_EQ(copy.status, 0) << variant.first << copy.err;
    EXPECT_EQ(copy.err, "") << variant.first;
    // The parent query still runs, so the absence of REPLACE and of rows shows that the child was
    // skipped.
    EXPECT_NE(copy.out.find("Executing query trigger: SELECT id, name, email FROM customers"), std::string::npos);
    EXPECT_EQ(copy.out.find("REPLACE"), std::string::npos) << variant.first;
    EXPECT_EQ(rowsOf(billing, "SELECT id FROM customers"), Rows{}) << variant.first;
  }

  // The same list under "trigger" copies the row: the key alone kept it out.
  Json::Value corrected = pointedDbSyncSample("dbsync/misspelt-trigger.json");
  // "triggers" is left in place, so adding the "trigger" key is the only change from the sample.
  corrected["queries"][0]["trigger"] = corrected["queries"][0]["triggers"];
  const DbSyncRun fixed = runDbSync(toJson(corrected));
  EXPECT_EQ(fixed.status, 0) << fixed.err;
  EXPECT_EQ(rowsOf(billing, "SELECT id, name FROM customers"), (Rows{{"1", "Ana"}}));
}

TEST(DbSyncOutcomeSampleTest, LoadFailuresShareOneLineInnermostFirst) {
  // Loading fails before any query runs, so nothing is printed on standard output and the exit
  // status is 1.
  const DbSyncRun load = runDbSync(toJson(pointedDbSyncSample("dbsync/unknown-alias.json")));
  EXPECT_EQ(load.status, 1);
  EXPECT_EQ(load.out, "");
  // The messages are joined with no separator: the innermost message ("Database biling not found")
  // comes first and the outermost ("Failure on load configuration") comes last.
  EXPECT_EQ(load.err,
            "Database biling not foundFailure on load trigger from :active customers Failure on load "
            "trigger[0]Failure on load configuration\r\n");
}

// A refused login: the line names the alias and the server's reason.
TEST(DbSyncOutcomeSampleTest, ConnectionFailureNamesTheAliasAndTheReason) {
  // The error output must begin with `expected`, and `reason`, the server's own wording, may
  // appear anywhere after it.
  struct Case {
    const char* alias;
    const char* expected;
    const char* reason;
  };
  const Case cases[] = {
      {"crm", "Exception when execute query in PostgreSQL: Failure on connection data source: crm; connection to "
              "server at ",
       "password authentication failed for user "},
      {"billing", "Exception when execute query in MySQL: Failure on connection data source: billing; Access "
                  "denied for user ",
       "Access denied for user "},
  };
  for (const Case& c : cases) {
    Json::Value configuration = pointedDbSyncSample("dbsync/misspelt-trigger.json");
    // Every database gets the wrong password, so the server whose alias the first query names
    // refuses the login.
    for (Json::Value& database : configuration["databases"]) database["password"] = "not the password";
    configuration["queries"][0]["database"] = c.alias;
    const DbSyncRun run = runDbSync(toJson(configuration));
    EXPECT_EQ(run.status, 1) << c.alias;
    EXPECT_EQ(run.err.find(c.expected), 0u) << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    // The connection failure is followed on the same output by the query-level failure message.
    EXPECT_NE(run.err.find("Failure on execute query\r\n"), std::string::npos) << run.err;
  }
}
