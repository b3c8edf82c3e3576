#ifndef ORVANE_TESTS_EXAMPLES_DBSYNCSAMPLE_H
#define ORVANE_TESTS_EXAMPLES_DBSYNCSAMPLE_H

#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

#include "DbServers.h"
#include "ExampleFiles.h"
#include "ServerDatabase.h"

// The settings of the throwaway server of a driver's name (pgsql, mysql).
inline DbServerSettings serverOf(const std::string& driver) {
  return driver == "pgsql" ? DbServers::postgresql() : DbServers::mysql();
}

// A dbsync sample under examples/, its databases pointed at the throwaway
// servers (read without its comments, which a rewrite could not keep).
inline Json::Value pointedDbSyncSample(const std::string& name) {
  Json::Value configuration;
  EXPECT_TRUE(Json::Reader().parse(exampleText(name), configuration, false)) << name;
  EXPECT_TRUE(configuration["databases"].isArray()) << name;
  for (Json::Value& database : configuration["databases"]) {
    const std::string driver = database["driver"].asString();
    const Json::Value server = databaseEntry(database["alias"].asCString(), driver.c_str(), serverOf(driver));
    for (const std::string& key : server.getMemberNames()) database[key] = server[key];
  }
  return configuration;
}

// The empty tables the copy samples read (crm, PostgreSQL) and write
// (billing, MariaDB).
inline void createCopyTables(Database& crm, Database& billing) {
  run(crm, "DROP TABLE IF EXISTS customers, invoices");
  run(crm, "CREATE TABLE customers (id int, name text, email text, active boolean)");
  run(crm, "CREATE TABLE invoices (id int, customer_id int, amount numeric(10,2), due date)");
  run(billing, "DROP TABLE IF EXISTS customers, invoices");
  run(billing, "CREATE TABLE customers (id int PRIMARY KEY, name varchar(100), email varchar(100))");
  run(billing, "CREATE TABLE invoices (id int PRIMARY KEY, customer_id int, amount decimal(10,2), due date)");
}

#endif
