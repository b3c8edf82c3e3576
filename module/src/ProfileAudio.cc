/*
 * Keeps an audio directory next to a condition. `match` simply asks that condition, so an audio
 * applies to a call only when every condition variable is met by the call's marks.
 */
#include "module/ProfileAudio.h"

ProfileAudio::ProfileAudio() = default;

ProfileAudio::~ProfileAudio() = default;

const std::string& ProfileAudio::getDir() const { return dir_; }

void ProfileAudio::setDir(const std::string& dir) { dir_ = dir; }

ProfileCondition& ProfileAudio::getCondition() { return condition_; }

const ProfileCondition& ProfileAudio::getCondition() const { return condition_; }

bool ProfileAudio::match(const CallMarks::Map& marks) const { return condition_.match(marks); }
