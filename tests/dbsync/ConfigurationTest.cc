/*
 * Checks that Configuration::load reads a JSON file into databases, looked up by exact alias, and
 * into a tree of query triggers. It also checks how odd or missing values come out, that a failing
 * entry stops the load while earlier entries stay, and that addDatabase refuses entries it could
 * not look up. TempDirectory writes the files that load reads.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "TempDirectory.h"
#include "dbsync/Configuration.h"
#include "dbsync/DbSyncDriver.h"

namespace {

TEST(ConfigurationTest, LoadsDatabasesAndTheTriggerTree) {
  TempDirectory scratch;
  // Driver names match whatever their case ("PgSql", "mssql"). Each database entry gives a
  // different kind of port: a text with trailing letters, a number, one beyond int, and a boolean.
  const std::string path = scratch.write("sync.json", R"json({
    "databases": [
      {"driver": "MySQL", "alias": "dst", "host": "db.example", "port": "3306x",
       "username": "u", "password": "p", "database": "d"},
      {"driver": "PgSql", "alias": "src", "port": 5433},
      {"driver": "mssql", "alias": "ms", "port": 99999999999},
      {"driver": "mysql", "alias": "none", "port": true}
    ],
    "queries": [
      {"name": "copy-clients", "database": "src", "sql": "SELECT id, name FROM client",
       "trigger": [
         {"database": "dst", "sql": "INSERT INTO client_copy VALUES (_${id}, '_${name}')"},
         {"name": "no-sql", "database": "dst", "trigger": {"not": "an array"}}
       ]},
      {"name": "bare", "sql": 5}
    ]})json");
  Configuration configuration;
  ASSERT_TRUE(configuration.load(path.c_str()));

  const Database* dst = configuration.getDatabase("dst");
  ASSERT_NE(dst, nullptr);
  EXPECT_EQ(dst->getDriver(), DbSyncDriverMySQL);
  EXPECT_STREQ(dst->getHost(), "db.example");
  // "3306x" yields its leading digits, 3306.
  EXPECT_EQ(dst->getPort(), 3306);
  EXPECT_STREQ(dst->getUsername(), "u");
  EXPECT_STREQ(dst->getPassword(), "p");
  EXPECT_STREQ(dst->getDatabase(), "d");
  const Database* src = configuration.getDatabase("src");
  ASSERT_NE(src, nullptr);
  EXPECT_EQ(src->getDriver(), DbSyncDriverPostgreSQL);
  EXPECT_EQ(src->getHost(), nullptr);
  EXPECT_EQ(src->getPassword(), nullptr);
  EXPECT_EQ(src->getPort(), 5433);
  EXPECT_EQ(configuration.getDatabase("ms")->getDriver(), DbSyncDriverMSSQL);
  // A port beyond the int range comes out as INT_MAX, and a boolean port comes out as 0.
  EXPECT_EQ(configuration.getDatabase("ms")->getPort(), INT_MAX);
  EXPECT_EQ(configuration.getDatabase("none")->getPort(), 0);
  // Lookup is case-sensitive, and a null alias finds nothing.
  EXPECT_EQ(configuration.getDatabase("SRC"), nullptr);
  EXPECT_EQ(configuration.getDatabase(nullptr), nullptr);

  ASSERT_EQ(configuration.getQueries().size(), 2u);
  const QueryTrigger& top = *configuration.getQueries()[0];
  EXPECT_STREQ(top.getName(), "copy-clients");
  // A query's database is resolved to the same Database object that the alias lookup returns.
  EXPECT_EQ(top.getDatabase(), src);
  EXPECT_STREQ(top.getSql(), "SELECT id, name FROM client");
  ASSERT_EQ(top.getTriggers().size(), 2u);
  // A trigger without a name keeps a null name. The second trigger has no sql, and its non-array
  // trigger value gives it no children.
  EXPECT_EQ(top.getTriggers()[0]->getName(), nullptr);
  EXPECT_EQ(top.getTriggers()[0]->getDatabase(), dst);
  EXPECT_STREQ(top.getTriggers()[0]->getSql(), "INSERT INTO client_copy VALUES (_${id}, '_${name}')");
  EXPECT_EQ(top.getTriggers()[1]->getSql(), nullptr);
  EXPECT_TRUE(top.getTriggers()[1]->getTriggers().empty());
  const QueryTrigger& bare = *configuration.getQueries()[1];
  // With no database key and a numeric sql, both come out null, yet the query is still kept.
  EXPECT_EQ(bare.getDatabase(), nullptr);
  EXPECT_EQ(bare.getSql(), nullptr);
}

TEST(ConfigurationTest, EntriesBeforeAFailureStay) {
  TempDirectory scratch;
  const std::string path = scratch.write("sync.json", R"({
    "databases": [{"driver": "pgsql", "alias": "a"}, {"driver": "db2", "alias": "b"},
                  {"driver": "pgsql", "alias": "c"}],
    "queries": []})");
  Configuration configuration;
  testing::internal::CaptureStderr();
  // The unknown driver db2 at index 1 fails the load. Entry a stays, and c, which comes after it,
  // is never added.
  EXPECT_FALSE(configuration.load(path.c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Driver db2 is not supportedFailure on load database[1]");
  EXPECT_EQ(configuration.getDatabases().size(), 1u);
  EXPECT_NE(configuration.getDatabase("a"), nullptr);

  testing::internal::CaptureStderr();
  // A null path fails with its own message.
  EXPECT_FALSE(configuration.load(nullptr));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Configuration file is empty");
}

TEST(ConfigurationTest, AddDatabaseRefusesWhatCannotBeLookedUp) {
  Configuration configuration;
  EXPECT_FALSE(configuration.addDatabase(nullptr));
  // A database without an alias is refused, as is a second one whose alias is already taken. The
  // first one keeps its place.
  EXPECT_FALSE(configuration.addDatabase(std::unique_ptr<Database>(new Database())));
  std::unique_ptr<Database> first(new Database());
  first->setAlias("x");
  const Database* kept = first.get();
  EXPECT_TRUE(configuration.addDatabase(std::move(first)));
  std::unique_ptr<Database> second(new Database());
  second->setAlias("x");
  EXPECT_FALSE(configuration.addDatabase(std::move(second)));
  EXPECT_EQ(configuration.getDatabase("x"), kept);
  EXPECT_EQ(configuration.getDatabases().size(), 1u);
}

}  // namespace
