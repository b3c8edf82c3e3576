#ifndef ORVANE_MODULE_PROFILECONDITIONVARIABLE_H
#define ORVANE_MODULE_PROFILECONDITIONVARIABLE_H

#include <string>

// One mark that a profile condition requires, with the value it must have.
// The priority is kept as read; matching does not use it.
class ProfileConditionVariable final {
 public:
  ProfileConditionVariable(const std::string& mark, const std::string& value, unsigned int priority);

  const std::string& getMark() const;
  const std::string& getValue() const;
  unsigned int getPriority() const;

 private:
  std::string mark_;
  std::string value_;
  unsigned int priority_;
};

#endif
