/*
 * Maps keys to target names behind a condition. The overload that takes marks gives a target only
 * when the condition matches the call's marks; otherwise it returns NULL.
 */
#include "module/ProfileDestination.h"

ProfileDestination::ProfileDestination() = default;

ProfileDestination::~ProfileDestination() = default;

ProfileCondition& ProfileDestination::getCondition() { return condition_; }

const ProfileCondition& ProfileDestination::getCondition() const { return condition_; }

// The first target stored for a key is kept; a repeated key returns false and leaves the map
// unchanged.
bool ProfileDestination::setDestination(const std::string& key, const std::string& target) {
  return destinations_.emplace(key, target).second;
}

// The returned pointer points into the stored string, so it lives no longer than this object.
const char* ProfileDestination::getDestination(const char* key) const {
  if (key == nullptr) return nullptr;
  std::map<std::string, std::string>::const_iterator found = destinations_.find(key);
  return found != destinations_.end() ? found->second.c_str() : nullptr;
}

const char* ProfileDestination::getDestination(const char* key, const CallMarks::Map& marks) const {
  if (!match(marks)) return nullptr;
  return getDestination(key);
}

bool ProfileDestination::match(const CallMarks::Map& marks) const { return condition_.match(marks); }
