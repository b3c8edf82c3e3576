/*
 * Loads a routing profile from a JSON file into route and audio entries, and answers lookups by
 * trying those entries in file order against a call's marks. load checks the shape of the file,
 * then fills the entries through loadRoute and loadAudio, which share loadValues for conditions.
 * The lookup methods return the first entry whose condition matches, falling back to the key
 * itself or to DEFAULT_AUDIO_DIR.
 */
#include "module/Profile.h"

#include <fstream>

// Ends with '/', because prompt names are appended directly.
const char* const Profile::DEFAULT_AUDIO_DIR = "/etc/vexorn/orvane/audios/";

Profile::Profile() = default;

Profile::~Profile() = default;

void Profile::setProfileRequired(bool required) { profileRequired_ = required; }

bool Profile::isProfileRequired() const { return profileRequired_; }

const std::vector<std::unique_ptr<ProfileDestination>>& Profile::getRoutes() const { return routes_; }

const std::vector<std::unique_ptr<ProfileAudio>>& Profile::getAudios() const { return audios_; }

namespace {

bool isObjectWith(const Json::Value& value, const char* name) {
  // The isObject test comes first, so isMember is only asked of an object.
  return value.isObject() && value.isMember(name);
}

}  // namespace

bool Profile::load(OrvaneAgiImpl& agi, const char* path) {
  if (path == nullptr) return false;
  std::ifstream file(path);
  if (!file.is_open()) {
    agi.verbose("profile file %s not exists", path);
    return false;
  }
  Json::Value root;
  bool parsed = false;
  try {
    Json::Reader reader;
    // The false argument drops comments. The whole stream is parsed into `root`.
    parsed = reader.parse(file, root, false);
  } catch (const Json::Exception&) {
    // Nesting deeper than the reader's limit.
    parsed = false;
  }
  if (!parsed) {
    agi.verbose("failure on load json configuration from profile file %s", path);
    return false;
  }

  // When the profile is optional, a file without one loads successfully with no entries.
  if (!isObjectWith(root, "profile")) {
    if (profileRequired_) {
      agi.verbose("no profile in configuration profile file %s", path);
      return false;
    }
    agi.verbose("no profile in configuration file %s", path);
    return true;
  }
  const Json::Value& profile = root["profile"];
  // A present "profile" without a "route" array fails the load, even when it has audio entries.
  if (!isObjectWith(profile, "route") || !profile["route"].isArray()) {
    agi.verbose("no route or route is not array in configuration profile file %s", path);
    return false;
  }
  // Route entries appended before a failure stay in the profile.
  if (!loadRoute(agi, profile["route"])) {
    agi.verbose("failure on parse route profile in configuration profile file %s", path);
    return false;
  }
  agi.verbose("configuration profile route is loaded  from file %s", path);

  // "audio" is optional; its absence still counts as success.
  if (!profile.isMember("audio")) return true;
  if (!profile["audio"].isArray()) {
    agi.verbose("no audio is not array in configuration profile file %s", path);
    return false;
  }
  if (!loadAudio(agi, profile["audio"])) {
    agi.verbose("failure on parse audio profile in configuration profile file %s", path);
    return false;
  }
  agi.verbose("configuration profile audio is loaded  from file %s", path);
  return true;
}

bool Profile::loadValues(ProfileCondition& condition, const Json::Value& values) {
  // Elements without a string "mark" and a string "value" are skipped without any message.
  for (const Json::Value& value : values) {
    if (!value.isObject() || !value.isMember("mark") || !value["mark"].isString() ||
        !value.isMember("value") || !value["value"].isString()) {
      continue;
    }
    unsigned int priority = 1;
    // A missing priority, or one that is not an unsigned integer such as -3, leaves the priority
    // at 1.
    if (value.isMember("priority") && value["priority"].isUInt()) priority = value["priority"].asUInt();
    // A mark that appears twice in one condition fails the whole load.
    if (!condition.setCondition(value["mark"].asString(), value["value"].asString(), priority)) {
      return false;
    }
  }
  return true;
}

bool Profile::loadRoute(OrvaneAgiImpl&, const Json::Value& route) {
  if (!route.isArray()) return false;
  for (const Json::Value& element : route) {
    // Elements without a "destinations" object are skipped, and no entry is created for them.
    if (!isObjectWith(element, "destinations") || !element["destinations"].isObject()) continue;
    // The entry is appended before its contents are read, so a later failure leaves a partial
    // entry in routes_.
    routes_.emplace_back(new ProfileDestination());
    ProfileDestination& entry = *routes_.back();
    const Json::Value& destinations = element["destinations"];
    for (Json::Value::const_iterator it = destinations.begin(); it != destinations.end(); ++it) {
      // A list or an object has no text form to dial.
      if (it->isArray() || it->isObject()) return false;
      // Numbers and booleans become their text form, and null becomes "". Because each key maps
      // only once, the first target of a key is kept.
      entry.setDestination(it.name(), it->isNull() ? std::string() : it->asString());
    }

    // Without "variables" the entry keeps an empty condition, which matches every call.
    if (!isObjectWith(element, "variables") || !element["variables"].isObject()) continue;
    const Json::Value& variables = element["variables"];
    if (!variables.isMember("description") || !variables["description"].isString() ||
        !variables.isMember("values") || !variables["values"].isArray()) {
      return false;
    }
    entry.getCondition().setDescription(variables["description"].asString());
    if (!loadValues(entry.getCondition(), variables["values"])) return false;
  }
  return true;
}

bool Profile::loadAudio(OrvaneAgiImpl&, const Json::Value& audio) {
  if (!audio.isArray()) return false;
  for (const Json::Value& element : audio) {
    // Elements that are not objects are skipped. An object missing "dir" or a well-formed
    // "variables" fails the load instead.
    if (!element.isObject()) continue;
    if (!element.isMember("dir") || !element["dir"].isString() || !element.isMember("variables") ||
        !element["variables"].isObject()) {
      return false;
    }
    const Json::Value& variables = element["variables"];
    if (!variables.isMember("description") || !variables["description"].isString() ||
        !variables.isMember("values") || !variables["values"].isArray()) {
      return false;
    }
    std::unique_ptr<ProfileAudio> entry(new ProfileAudio());
    entry->setDir(element["dir"].asString());
    entry->getCondition().setDescription(variables["description"].asString());
    if (!loadValues(entry->getCondition(), variables["values"])) return false;
    // Unlike a route, an audio entry is appended only after its condition has loaded.
    audios_.push_back(std::move(entry));
  }
  return true;
}

const char* Profile::getDestination(const CallMarks::Map& marks, const char* key) const {
  if (key == nullptr) return nullptr;
  for (const std::unique_ptr<ProfileDestination>& route : routes_) {
    // A matching route that does not map the key lets the search continue to later entries.
    const char* target = route->getDestination(key, marks);
    if (target != nullptr) return target;
  }
  return nullptr;
}

const char* Profile::getAudioDir(const CallMarks::Map& marks) const {
  for (const std::unique_ptr<ProfileAudio>& audio : audios_) {
    // The first matching entry wins, even when a later one has more required marks.
    if (audio->match(marks)) return audio->getDir().c_str();
  }
  return nullptr;
}

std::string Profile::destinationOf(const CallMarks::Map& marks, const char* key) const {
  if (key == nullptr || *key == '\0') return std::string();
  const char* target = getDestination(marks, key);
  // An unmapped key is dialled as it stands, for example "sales" gives "sales".
  return target != nullptr ? target : key;
}

std::string Profile::audioPathOf(const CallMarks::Map& marks, const char* name) const {
  // A NULL name skips the audio entries entirely.
  if (name == nullptr) return DEFAULT_AUDIO_DIR;
  const char* dir = getAudioDir(marks);
  // With the directory "/x/en/" and the name "welcome", the result is "/x/en/welcome".
  return std::string(dir != nullptr ? dir : DEFAULT_AUDIO_DIR) + name;
}
