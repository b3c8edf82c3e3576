/*
 * Helpers over jsoncpp for the request code. compact writes a value as FastWriter text, and parse
 * reads text into a value without throwing. member, intOf, stringOf and textOf each read one field
 * of an object with a fallback. The three readers go through member, which gives the shared null
 * value for a non-object or an absent name.
 */
#include "dorvik/ServiceJson.h"

#include <json/reader.h>
#include <json/writer.h>

#include <exception>

std::string ServiceJson::compact(const Json::Value& value) {
  Json::FastWriter writer;
  return writer.write(value);
}

// Reads without collecting comments. A null text, a syntax error or an exception from the reader
// each give false.
bool ServiceJson::parse(const char* text, Json::Value& out) {
  if (text == nullptr) return false;
  Json::Value parsed;
  try {
    Json::Reader reader;
    if (!reader.parse(text, parsed, false)) return false;
  } catch (const std::exception&) {
    return false;
  }
  // The output is changed only after a successful parse, so a failure leaves the caller's value as
  // it was.
  out.swap(parsed);
  return true;
}

const Json::Value& ServiceJson::member(const Json::Value& object, const char* name) {
  if (!object.isObject()) return Json::Value::nullSingleton();
  const Json::Value* found = object.find(name, name + std::char_traits<char>::length(name));
  return found != nullptr ? *found : Json::Value::nullSingleton();
}

int ServiceJson::intOf(const Json::Value& object, const char* name, int fallback) {
  const Json::Value& value = member(object, name);
  return value.isInt() ? value.asInt() : fallback;
}

std::string ServiceJson::stringOf(const Json::Value& object, const char* name) {
  const Json::Value& value = member(object, name);
  return value.isString() ? value.asString() : std::string();
}

std::string ServiceJson::textOf(const Json::Value& object, const char* name) {
  const Json::Value& value = member(object, name);
  // Numbers and booleans become text through asString, e.g. 42 gives "42" and true gives "true".
  // Null, arrays and objects give empty text.
  if (value.isNull() || value.isArray() || value.isObject()) return std::string();
  return value.asString();
}
