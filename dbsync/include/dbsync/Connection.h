#ifndef ORVANE_DBSYNC_CONNECTION_H
#define ORVANE_DBSYNC_CONNECTION_H

#include <string>

class DataSet;
class Database;

// Runs one statement on a fresh connection of a database and appends its
// column names and rows to a data set. Each driver writes its failure on
// standard error, without a line end, and returns false; it sets
// `unreachable` when the failure came before the statement reached the
// server (no connection, or no usable session on it), and clears it
// otherwise.
class Connection final {
 public:
  // Trims " \r\n" around the statement and runs it on the database's
  // driver; false without a message for a null argument or an unknown
  // driver. `unreachable` may be null.
  static bool executeQuery(const Database* database, const char* sql, DataSet* dataSet,
                           bool* unreachable = nullptr);
  static bool executeQueryMSSQL(const Database& database, const std::string& sql, DataSet& dataSet,
                                bool& unreachable);
  static bool executeQueryPostgreSQL(const Database& database, const std::string& sql,
                                     DataSet& dataSet, bool& unreachable);
  static bool executeQueryMySQL(const Database& database, const std::string& sql, DataSet& dataSet,
                                bool& unreachable);

  Connection() = delete;
};

#endif
