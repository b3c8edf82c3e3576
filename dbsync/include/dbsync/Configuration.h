#ifndef ORVANE_DBSYNC_CONFIGURATION_H
#define ORVANE_DBSYNC_CONFIGURATION_H

#include <json/value.h>

#include <map>
#include <memory>
#include <string>

#include "dbsync/Database.h"
#include "dbsync/QueryTrigger.h"

// The synchronisation tool's configuration: databases by alias and the
// top-level query triggers in file order. Failures of the loaders are
// written on standard error, innermost first, without line ends.
class Configuration final {
 public:
  typedef std::map<std::string, std::unique_ptr<Database>> Databases;

  // Reads and checks the whole file; false after writing the reason.
  // Entries loaded before a failure stay.
  bool load(const char* path);
  // One "databases" entry.
  bool loadDatabase(const Json::Value& entry);
  // One query entry with its nested triggers; null after a failure.
  std::unique_ptr<QueryTrigger> loadQuery(const Json::Value& entry, const QueryTrigger* parent);

  // False for a null database, one without alias or an alias already
  // present (the database is then dropped).
  bool addDatabase(std::unique_ptr<Database> database);
  bool addQuery(std::unique_ptr<QueryTrigger> trigger);
  // Exact, case-sensitive lookup; null for a null or unknown alias.
  const Database* getDatabase(const char* alias) const;
  const QueryTrigger::Triggers& getQueries() const { return queries_; }
  const Databases& getDatabases() const { return databases_; }

 private:
  // Declared first, destroyed last: the queries refer to the databases.
  Databases databases_;
  QueryTrigger::Triggers queries_;
};

#endif
