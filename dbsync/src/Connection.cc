/*
 * Hands one statement to the runner for the database's driver number, after copying the text and
 * trimming it.
 */
#include "dbsync/Connection.h"

#include <string>

#include "agi/StringTools.h"
#include "dbsync/DataSet.h"
#include "dbsync/Database.h"
#include "dbsync/DbSyncDriver.h"

bool Connection::executeQuery(const Database* database, const char* sql, DataSet* dataSet,
                              bool* unreachable) {
  bool ignored = false;
  // Without a caller flag the drivers write into a local, so they can always take a reference. The
  // flag is cleared first, so an early false leaves it cleared.
  bool& failedBefore = unreachable != nullptr ? *unreachable : ignored;
  failedBefore = false;
  if (database == nullptr || sql == nullptr || dataSet == nullptr) return false;
  std::string statement = sql;
  StringTools::trim(statement, " \r\n");
  switch (database->getDriver()) {
    case DbSyncDriverMSSQL:
      return executeQueryMSSQL(*database, statement, *dataSet, failedBefore);
    case DbSyncDriverPostgreSQL:
      return executeQueryPostgreSQL(*database, statement, *dataSet, failedBefore);
    case DbSyncDriverMySQL:
      return executeQueryMySQL(*database, statement, *dataSet, failedBefore);
    default:
      return false;
  }
}
