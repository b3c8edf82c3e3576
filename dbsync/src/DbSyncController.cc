/*
 * Runs a configuration's query triggers as a tree: each trigger's statement runs once, then each
 * child trigger runs once for every returned row, with that row's values put in place of the
 * child's placeholders. A failed top-level trigger ends the run at once. Failed child executions
 * are only counted in failures_, and they fail the run after all top-level triggers finish. A
 * database whose connection failed goes into unreachable_ and is not tried again during the same
 * run.
 */
#include "dbsync/DbSyncController.h"

#include <cstdio>
#include <exception>
#include <map>
#include <string>

#include "dbsync/Configuration.h"
#include "dbsync/Connection.h"
#include "dbsync/DataSet.h"
#include "dbsync/Database.h"
#include "dbsync/OrvaneDbSyncException.h"
#include "dbsync/QueryTrigger.h"

namespace {

const char* printable(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

bool DbSyncController::execute(const Configuration* configuration) {
  if (configuration == nullptr) return false;
  // Both are per run: a second call starts with no counted failures, and every database is
  // reachable again.
  failures_ = 0;
  unreachable_.clear();
  for (const std::unique_ptr<QueryTrigger>& trigger : configuration->getQueries()) {
    std::fputs("Preparing to query trigger\r\n", stdout);
    // Top-level triggers run their own SQL without substitution; a null SQL is rejected inside
    // executeQueryTrigger.
    if (!executeQueryTrigger(trigger.get(), trigger->getSql())) {
      std::fprintf(stderr, "Failure on execute trigger: %s in sql: %s\r\n",
                   printable(trigger->getName()), printable(trigger->getSql()));
      return false;
    }
  }
  if (failures_ > 0) {
    std::fprintf(stderr, "Failure on %d queries of child triggers\r\n", failures_);
    return false;
  }
  return true;
}

// Returns false only for this trigger's own failure; its children's failures go to failures_, and
// the call still returns true. Example: 3 rows and 2 children make 6 child executions, and 2
// failures among them add 2.
bool DbSyncController::executeQueryTrigger(const QueryTrigger* trigger, const char* sql) {
  if (trigger == nullptr) return false;
  // The rows of this execution only: each one runs the children once.
  DataSet dataSet;
  try {
    if (trigger->getSql() == nullptr || sql == nullptr) {
      throw OrvaneDbSyncException(409, "Failure sql is empty");
    }
    const Database* database = trigger->getDatabase();
    if (database == nullptr) throw OrvaneDbSyncException(409, "Failure database is empty");
    if (database->getAlias() == nullptr) throw OrvaneDbSyncException(409, "Failure alias is empty");
    // Keyed by the Database object's address, so another entry with the same settings is still
    // tried.
    if (unreachable_.count(database) != 0) {
      throw OrvaneDbSyncException(400, "Failure on execute query: %s into %s; no connection after one failed",
                                  sql, database->getAlias());
    }
    std::fprintf(stdout, "Executing query trigger: %s\r\n", sql);
    bool unreachable = false;
    if (!Connection::executeQuery(database, sql, &dataSet, &unreachable)) {
      // Only a failure the connection reports as unreachable marks the database; a failing
      // statement leaves it usable for later triggers.
      if (unreachable) unreachable_.insert(database);
      throw OrvaneDbSyncException(400, "Failure on execute query: %s into %s", sql, database->getAlias());
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s, query: %s\r\n", failure.what(), printable(sql));
    return false;
  }

  // With no rows, no columns or no children there is nothing more to run, and this counts as
  // success.
  if (dataSet.size() == 0 || dataSet.getHeader().size() == 0 || trigger->getTriggers().empty()) {
    return true;
  }
  std::fprintf(stdout, "found %d records\r\n", static_cast<int>(dataSet.size()));

  // A column's position is that of the first header entry with its name.
  std::map<std::string, size_t> positions;
  const DataSetRow::Values& names = dataSet.getHeader().getValues();
  for (size_t index = 0; index < names.size(); ++index) positions.emplace(names[index].str(), index);

  for (const std::unique_ptr<DataSetRow>& row : dataSet.getRows()) {
    Bindings bindings;
    for (const std::pair<const std::string, size_t>& position : positions) {
      // A row shorter than the header leaves that column out of the bindings, so its placeholder
      // later fails as having no column.
      const OwnedText* value = row->at(position.second);
      if (value != nullptr) bindings.emplace(position.first, *value);
    }
    for (const std::unique_ptr<QueryTrigger>& child : trigger->getTriggers()) {
      bool succeeded;
      // A child without SQL or database still goes through executeQueryTrigger, which rejects it,
      // so it counts as one failure.
      if (child->getSql() == nullptr || child->getDatabase() == nullptr) {
        succeeded = executeQueryTrigger(child.get(), child->getSql());
      } else {
        std::string resolved;
        std::string reason;
        if (resolve(*child, bindings, resolved, reason)) {
          succeeded = executeQueryTrigger(child.get(), resolved.c_str());
        } else {
          std::fprintf(stderr, "%s, query: %s\r\n", reason.c_str(), child->getSql());
          succeeded = false;
        }
      }
      if (!succeeded) ++failures_;
    }
  }
  return true;
}

// Writes the child's SQL, rewritten for its database's driver, into out, or writes into reason why
// that could not be done; out stays untouched when the early check fails.
bool DbSyncController::resolve(const Query& query, const Bindings& bindings, std::string& out,
                               std::string& reason) {
  if (query.getSql() == nullptr || query.getDatabase() == nullptr) {
    reason = "Failure sql is empty";
    return false;
  }
  return PlaceholderSubstitution::substitute(query.getSql(), query.getDatabase()->getDriver(),
                                             bindings, out, reason);
}
