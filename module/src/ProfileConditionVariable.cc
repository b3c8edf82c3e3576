/*
 * Holds one condition pair: the mark, the value it must equal and a priority. The priority is only
 * stored and returned, and ProfileCondition::match never reads it.
 */
#include "module/ProfileConditionVariable.h"

ProfileConditionVariable::ProfileConditionVariable(const std::string& mark, const std::string& value,
                                                   unsigned int priority)
    : mark_(mark), value_(value), priority_(priority) {}

const std::string& ProfileConditionVariable::getMark() const { return mark_; }

const std::string& ProfileConditionVariable::getValue() const { return value_; }

unsigned int ProfileConditionVariable::getPriority() const { return priority_; }
