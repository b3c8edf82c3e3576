/*
 * Points Database entries at the fixture's servers and runs SQL through Connection::executeQuery,
 * returning each result as rows of text. rowsOf captures standard error around the query so that a
 * failure reports the statement and the driver's messages. It records a non-fatal failure but
 * still returns whatever rows the data set holds.
 */
#ifndef ORVANE_TESTS_DBSYNC_SERVERDATABASE_H
#define ORVANE_TESTS_DBSYNC_SERVERDATABASE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DbServers.h"
#include "dbsync/Connection.h"
#include "dbsync/DataSet.h"
#include "dbsync/Database.h"
#include "dbsync/DbSyncDriver.h"

// A Database entry for one of the fixture's servers.
inline void configure(Database& database, int driver, const char* alias, const DbServerSettings& settings) {
  database.setDriver(driver);
  database.setAlias(alias);
  database.setHost(settings.host.c_str());
  database.setPort(settings.port);
  database.setUsername(settings.user.c_str());
  database.setPassword(settings.password.c_str());
  database.setDatabase(settings.database.c_str());
}

inline void configure(Database& database, int driver, const char* alias) {
  // Any driver other than DbSyncDriverPostgreSQL gets the MySQL server's settings.
  configure(database, driver, alias,
            driver == DbSyncDriverPostgreSQL ? DbServers::postgresql() : DbServers::mysql());
}

typedef std::vector<std::vector<std::string>> Rows;

// The rows of a data set, each value as text and an SQL NULL as "<NULL>".
inline Rows toRows(const DataSet& dataSet) {
  Rows rows;
  for (const std::unique_ptr<DataSetRow>& row : dataSet.getRows()) {
    rows.emplace_back();
    for (const OwnedText& value : row->getValues()) {
      // Writing NULL as "<NULL>" lets tests compare results with plain literal tables.
      rows.back().push_back(value.isNull() ? "<NULL>" : value.str());
    }
  }
  return rows;
}

// The rows of a statement that must succeed.
inline Rows rowsOf(const Database& database, const std::string& sql) {
  DataSet dataSet;
  testing::internal::CaptureStderr();
  const bool succeeded = Connection::executeQuery(&database, sql.c_str(), &dataSet);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(succeeded) << sql << ": " << err;
  return toRows(dataSet);
}

// The rows are dropped, but a failing statement is still reported through rowsOf's expectation.
inline void run(const Database& database, const std::string& sql) { rowsOf(database, sql); }

#endif
