#ifndef ORVANE_MODULE_PROFILECONDITION_H
#define ORVANE_MODULE_PROFILECONDITION_H

#include <memory>
#include <string>
#include <vector>

#include "module/CallMarks.h"
#include "module/ProfileConditionVariable.h"

// A described set of required marks. A call matches when it carries every
// required mark with exactly the required value; no required mark matches
// every call.
class ProfileCondition final {
 public:
  ProfileCondition();
  ~ProfileCondition();
  ProfileCondition(const ProfileCondition&) = delete;
  ProfileCondition& operator=(const ProfileCondition&) = delete;

  const std::string& getDescription() const;
  void setDescription(const std::string& description);

  // Appends a required mark; false, and nothing changes, when the mark is
  // already required.
  bool setCondition(const std::string& mark, const std::string& value, unsigned int priority);
  bool setCondition(const std::string& mark, const std::string& value);

  const std::vector<std::unique_ptr<ProfileConditionVariable>>& getVariables() const;
  bool match(const CallMarks::Map& marks) const;

 private:
  std::string description_;
  std::vector<std::unique_ptr<ProfileConditionVariable>> variables_;
};

#endif
