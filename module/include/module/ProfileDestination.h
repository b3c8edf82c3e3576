#ifndef ORVANE_MODULE_PROFILEDESTINATION_H
#define ORVANE_MODULE_PROFILEDESTINATION_H

#include <map>
#include <string>

#include "module/CallMarks.h"
#include "module/ProfileCondition.h"

// One route entry of a routing profile: destination keys mapped to dialplan
// targets for the calls that match its condition.
class ProfileDestination final {
 public:
  ProfileDestination();
  ~ProfileDestination();
  ProfileDestination(const ProfileDestination&) = delete;
  ProfileDestination& operator=(const ProfileDestination&) = delete;

  ProfileCondition& getCondition();
  const ProfileCondition& getCondition() const;

  // Maps a key; false, and the first target stays, when the key is mapped.
  bool setDestination(const std::string& key, const std::string& target);
  // The target of the key whatever the condition says, or NULL.
  const char* getDestination(const char* key) const;
  // The target of the key for a call with these marks: NULL when the
  // condition does not match or the key is not mapped.
  const char* getDestination(const char* key, const CallMarks::Map& marks) const;
  bool match(const CallMarks::Map& marks) const;

 private:
  ProfileCondition condition_;
  std::map<std::string, std::string> destinations_;
};

#endif
