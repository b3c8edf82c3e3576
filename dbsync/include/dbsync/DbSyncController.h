#ifndef ORVANE_DBSYNC_DBSYNCCONTROLLER_H
#define ORVANE_DBSYNC_DBSYNCCONTROLLER_H

#include <set>
#include <string>

#include "dbsync/PlaceholderSubstitution.h"

class Configuration;
class Database;
class Query;
class QueryTrigger;

// Runs the query triggers of a configuration: progress lines on standard
// output, failures on standard error, each ended by "\r\n". Once a
// database could not be connected to (or its session not set up), the run
// does not connect to it again: its later statements fail at once.
class DbSyncController final {
 public:
  typedef PlaceholderSubstitution::Bindings Bindings;

  // Runs every top-level trigger in order; a failing one stops the run.
  // Every database counts as reachable again at its start.
  // False as well when any child statement failed (the run goes on past
  // those) and for a null configuration.
  bool execute(const Configuration* configuration);
  // Runs one trigger with the given (already substituted) text and then
  // its children once per row that this execution returned.
  bool executeQueryTrigger(const QueryTrigger* trigger, const char* sql);
  // The query's SQL with the bound placeholders replaced; false with the
  // reason when the values do not fit the statement.
  static bool resolve(const Query& query, const Bindings& bindings, std::string& out,
                      std::string& reason);

  // Child statements that failed during the last run.
  int getFailures() const { return failures_; }

 private:
  int failures_ = 0;
  // The databases whose connection failed during this run.
  std::set<const Database*> unreachable_;
};

#endif
