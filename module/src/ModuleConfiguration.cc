/*
 * Loads the module configuration file into a JSON root and reads the shared string and boolean
 * keys from it. load reads the whole file, then parses it through JsonTools, reporting either
 * failure on the verbose channel.
 */
#include "module/ModuleConfiguration.h"

#include <cstdio>
#include <memory>
#include <string>

#include "agi/OrvaneAgiImpl.h"
#include "module/JsonTools.h"

bool ModuleConfiguration::load(OrvaneAgiImpl& agi, const char* path, Json::Value& root) {
  // A null path fails silently, without a verbose line.
  if (path == nullptr) return false;
  std::string text;
  if (!read(path, text)) {
    // The same message covers every open or read failure, not only a missing file.
    agi.verbose("configuration file %s not exists", path);
    return false;
  }
  // JsonTools::parse swaps into `root` only on success, so a bad text leaves the caller's root as
  // it was.
  if (!JsonTools::parse(text.c_str(), root)) {
    agi.verbose("failure on load json configuration from file %s", path);
    return false;
  }
  return true;
}

bool ModuleConfiguration::read(const char* path, std::string& text) {
  // The deleter runs fclose on every return path; unique_ptr never calls it for a null pointer.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "rb"), std::fclose);
  if (!file) return false;
  // A folder opens too; reading it fails like any read error.
  char block[4096];
  size_t length = 0;
  while ((length = std::fread(block, 1, sizeof(block), file.get())) > 0) text.append(block, length);
  return std::ferror(file.get()) == 0;
}

const char* ModuleConfiguration::text(const Json::Value& root, const char* key) {
  const Json::Value& value = JsonTools::member(root, key);
  // The pointer refers to text inside `root` and stays valid only while that value is neither
  // changed nor destroyed.
  return value.isString() ? value.asCString() : nullptr;
}

bool ModuleConfiguration::flag(const Json::Value& root, const char* key, bool fallback) {
  const Json::Value& value = JsonTools::member(root, key);
  return value.isBool() ? value.asBool() : fallback;
}

void ModuleConfiguration::applyChannelKeys(OrvaneAgiImpl& agi, const Json::Value& root) {
  // A key that is absent or not a string leaves the matching channel setting as it was.
  if (const char* language = text(root, "language")) agi.setLanguage(language);
  if (const char* context = text(root, "defaultContext")) agi.setDefaultContext(context);
  if (const char* debug = text(root, "debug")) agi.setDebugLogger(debug);
}
