/*
 * A condition is a list of mark/value pairs with at most one pair per mark. It matches a call only
 * when every pair's mark is present in the marks with an equal value, so a condition with no pairs
 * matches any call.
 */
#include "module/ProfileCondition.h"

ProfileCondition::ProfileCondition() = default;

ProfileCondition::~ProfileCondition() = default;

const std::string& ProfileCondition::getDescription() const { return description_; }

void ProfileCondition::setDescription(const std::string& description) { description_ = description; }

// A second pair for a mark already held returns false and keeps the first value and priority;
// finding it is a linear scan over the held pairs.
bool ProfileCondition::setCondition(const std::string& mark, const std::string& value,
                                    unsigned int priority) {
  for (const std::unique_ptr<ProfileConditionVariable>& variable : variables_) {
    if (mark == variable->getMark()) return false;
  }
  variables_.emplace_back(new ProfileConditionVariable(mark, value, priority));
  return true;
}

bool ProfileCondition::setCondition(const std::string& mark, const std::string& value) {
  return setCondition(mark, value, 1);
}

const std::vector<std::unique_ptr<ProfileConditionVariable>>& ProfileCondition::getVariables() const {
  return variables_;
}

// Priority is not consulted here. Example: pairs {a=1, b=2} fail against marks {a=1}, because b is
// missing.
bool ProfileCondition::match(const CallMarks::Map& marks) const {
  for (const std::unique_ptr<ProfileConditionVariable>& variable : variables_) {
    CallMarks::Map::const_iterator found = marks.find(variable->getMark());
    if (found == marks.end() || found->second != variable->getValue()) return false;
  }
  return true;
}
