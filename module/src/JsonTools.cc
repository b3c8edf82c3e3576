/*
 * Thin, non-throwing wrappers over jsoncpp for writing compact bodies, parsing reply texts with a
 * value-count limit, and reading typed members.
 */
#include "module/JsonTools.h"

#include <json/reader.h>
#include <json/writer.h>

#include <cstring>
#include <exception>

#include "agi/DebuggerTools.h"
#include "agi/JsonValueCount.h"

std::string JsonTools::compact(const Json::Value& value) {
  // FastWriter writes everything on one line and ends with a line feed. Object members come out in
  // the library's sorted key order.
  Json::FastWriter writer;
  return writer.write(value);
}

bool JsonTools::parse(const char* text, Json::Value& out) {
  if (text == nullptr) return false;
  const char* end = text + std::strlen(text);
  // The values are counted on the raw text before any tree is built, so an oversized reply is
  // refused early.
  if (!JsonValueCount::atMost(text, end, JsonValueCount::kMaximumValues)) {
    DebuggerTools::notice("reply not read: more than %zu JSON values", JsonValueCount::kMaximumValues);
    return false;
  }
  Json::Value parsed;
  try {
    Json::Reader reader;
    // The text is parsed into a local value, so `out` stays untouched on any failure. The false
    // argument drops comments.
    if (!reader.parse(text, end, parsed, false)) return false;
  } catch (const std::exception&) {
    return false;
  }
  // Swapping commits the result without copying the tree.
  out.swap(parsed);
  return true;
}

const Json::Value& JsonTools::member(const Json::Value& object, const char* name) {
  if (!object.isObject()) return Json::Value::nullSingleton();
  // A lookup that never creates a member, so the const object stays unchanged.
  const Json::Value* found = object.find(name, name + std::char_traits<char>::length(name));
  return found != nullptr ? *found : Json::Value::nullSingleton();
}

int JsonTools::intOf(const Json::Value& object, const char* name, int fallback) {
  const Json::Value& value = member(object, name);
  // An integer beyond int range, such as 3000000000, gives `fallback`.
  return value.isInt() ? value.asInt() : fallback;
}

std::string JsonTools::stringOf(const Json::Value& object, const char* name) {
  const Json::Value& value = member(object, name);
  return value.isString() ? value.asString() : std::string();
}

std::string JsonTools::textOf(const Json::Value& object, const char* name) {
  const Json::Value& value = member(object, name);
  if (value.isNull() || value.isArray() || value.isObject()) return std::string();
  // Numbers and booleans are converted by the library, for example 5 becomes "5" and true becomes
  // "true".
  return value.asString();
}
