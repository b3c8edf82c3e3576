#ifndef ORVANE_DBSYNC_DBSYNCCONTROLLER_H
#define ORVANE_DBSYNC_DBSYNCCONTROLLER_H

#include <string>

#include "dbsync/PlaceholderSubstitution.h"

class Configuration;
class Query;
class QueryTrigger;

// Runs the query triggers of a configuration: progress lines on standard
// output, failures on standard error, each ended by "\r\n".
class DbSyncController final {
 public:
  typedef PlaceholderSubstitution::Bindings Bindings;

  // Runs every top-level trigger in order; a failing one stops the run.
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
};

#endif
