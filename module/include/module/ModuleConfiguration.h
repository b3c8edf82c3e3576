#ifndef ORVANE_MODULE_MODULECONFIGURATION_H
#define ORVANE_MODULE_MODULECONFIGURATION_H

#include <json/value.h>

#include <string>

class OrvaneAgiImpl;

// The module configuration file: one JSON object read by every IVR module.
// Each module reads its own keys from the loaded root in its own order; the
// keys every module shares are applied here.
class ModuleConfiguration {
 public:
  // Reads and parses the file at `path` into `root`. False for a null path
  // (nothing written), for a file that cannot be opened or read, such as a
  // folder ("configuration file %s not exists"), and for a text that is no
  // JSON ("failure on load json configuration from file %s"); `root` is
  // changed only on success.
  static bool load(OrvaneAgiImpl& agi, const char* path, Json::Value& root);
  // A string member of the root, or NULL when it is absent or no string.
  static const char* text(const Json::Value& root, const char* key);
  // A boolean member of the root, or `fallback` when it is absent or no bool.
  static bool flag(const Json::Value& root, const char* key, bool fallback);
  // The channel keys every module reads, each only as a string, in this
  // order: "language" (sent at once), "defaultContext" and "debug".
  static void applyChannelKeys(OrvaneAgiImpl& agi, const Json::Value& root);

 private:
  // The whole text of the file at `path`; false when it cannot be opened
  // or read.
  static bool read(const char* path, std::string& text);
};

#endif
