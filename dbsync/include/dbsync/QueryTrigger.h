#ifndef ORVANE_DBSYNC_QUERYTRIGGER_H
#define ORVANE_DBSYNC_QUERYTRIGGER_H

#include <memory>
#include <vector>

#include "agi/OwnedText.h"
#include "dbsync/Query.h"

// A query with a name and child triggers, which run once per row of each of
// its executions with that row's values in their placeholders.
class QueryTrigger final : public Query {
 public:
  typedef std::vector<std::unique_ptr<QueryTrigger>> Triggers;

  const char* getName() const { return name_.get(); }
  void setName(const char* name) { name_.set(name); }
  const Triggers& getTriggers() const { return triggers_; }
  void addTrigger(std::unique_ptr<QueryTrigger> trigger) { triggers_.push_back(std::move(trigger)); }

 private:
  OwnedText name_;
  Triggers triggers_;
};

#endif
