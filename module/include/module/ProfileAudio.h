#ifndef ORVANE_MODULE_PROFILEAUDIO_H
#define ORVANE_MODULE_PROFILEAUDIO_H

#include <string>

#include "module/CallMarks.h"
#include "module/ProfileCondition.h"

// One audio entry of a routing profile: the directory of the prompt files
// (ending in '/', prompt names are appended to it) for the calls that match
// its condition.
class ProfileAudio final {
 public:
  ProfileAudio();
  ~ProfileAudio();
  ProfileAudio(const ProfileAudio&) = delete;
  ProfileAudio& operator=(const ProfileAudio&) = delete;

  const std::string& getDir() const;
  void setDir(const std::string& dir);
  ProfileCondition& getCondition();
  const ProfileCondition& getCondition() const;
  bool match(const CallMarks::Map& marks) const;

 private:
  std::string dir_;
  ProfileCondition condition_;
};

#endif
