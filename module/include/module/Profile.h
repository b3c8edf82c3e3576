#ifndef ORVANE_MODULE_PROFILE_H
#define ORVANE_MODULE_PROFILE_H

#include <json/json.h>

#include <memory>
#include <string>
#include <vector>

#include "agi/OrvaneAgiImpl.h"
#include "module/CallMarks.h"
#include "module/ProfileAudio.h"
#include "module/ProfileDestination.h"

// Routing profile of a module: the "profile" object of the module
// configuration file. Its route entries map destination keys to dialplan
// targets and its audio entries choose the prompt directory, each under a
// condition on the call's marks; entries are tried in file order.
class Profile final {
 public:
  // Prompt directory of the calls that no audio entry matches.
  static const char* const DEFAULT_AUDIO_DIR;

  Profile();
  ~Profile();
  Profile(const Profile&) = delete;
  Profile& operator=(const Profile&) = delete;

  // Whether a configuration file without "profile" fails the load (on by
  // default); set before loading.
  void setProfileRequired(bool required);
  bool isProfileRequired() const;

  // Reads the "profile" object of the file; progress and failures are
  // verbose lines. Not transactional: entries read before a failure stay.
  bool load(OrvaneAgiImpl& agi, const char* path);
  bool loadRoute(OrvaneAgiImpl& agi, const Json::Value& route);
  bool loadAudio(OrvaneAgiImpl& agi, const Json::Value& audio);

  // The target that the first matching route entry mapping the key gives,
  // or NULL. The text stays owned by the profile.
  const char* getDestination(const CallMarks::Map& marks, const char* key) const;
  // The directory of the first matching audio entry, or NULL. The text
  // stays owned by the profile.
  const char* getAudioDir(const CallMarks::Map& marks) const;

  // The dialplan target of a module's destination key: "" for an empty or
  // NULL key, the key itself when no route entry maps it.
  std::string destinationOf(const CallMarks::Map& marks, const char* key) const;
  // The file name of a named prompt: the matching audio directory (or
  // DEFAULT_AUDIO_DIR) immediately followed by the name, without separator
  // or extension; a NULL name gives DEFAULT_AUDIO_DIR.
  std::string audioPathOf(const CallMarks::Map& marks, const char* name) const;

  const std::vector<std::unique_ptr<ProfileDestination>>& getRoutes() const;
  const std::vector<std::unique_ptr<ProfileAudio>>& getAudios() const;

 private:
  static bool loadValues(ProfileCondition& condition, const Json::Value& values);

  bool profileRequired_ = true;
  std::vector<std::unique_ptr<ProfileAudio>> audios_;
  std::vector<std::unique_ptr<ProfileDestination>> routes_;
};

#endif
