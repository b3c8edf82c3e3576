#include "module/ModuleConfiguration.h"

#include <fstream>
#include <iterator>
#include <string>

#include "agi/OrvaneAgiImpl.h"
#include "module/JsonTools.h"

bool ModuleConfiguration::load(OrvaneAgiImpl& agi, const char* path, Json::Value& root) {
  if (path == nullptr) return false;
  std::ifstream file(path);
  if (!file.is_open()) {
    agi.verbose("configuration file %s not exists", path);
    return false;
  }
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (!JsonTools::parse(text.c_str(), root)) {
    agi.verbose("failure on load json configuration from file %s", path);
    return false;
  }
  return true;
}

const char* ModuleConfiguration::text(const Json::Value& root, const char* key) {
  const Json::Value& value = JsonTools::member(root, key);
  return value.isString() ? value.asCString() : nullptr;
}

bool ModuleConfiguration::flag(const Json::Value& root, const char* key, bool fallback) {
  const Json::Value& value = JsonTools::member(root, key);
  return value.isBool() ? value.asBool() : fallback;
}

void ModuleConfiguration::applyChannelKeys(OrvaneAgiImpl& agi, const Json::Value& root) {
  if (const char* language = text(root, "language")) agi.setLanguage(language);
  if (const char* context = text(root, "defaultContext")) agi.setDefaultContext(context);
  if (const char* debug = text(root, "debug")) agi.setDebugLogger(debug);
}
