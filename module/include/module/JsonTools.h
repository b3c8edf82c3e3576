#ifndef ORVANE_MODULE_JSONTOOLS_H
#define ORVANE_MODULE_JSONTOOLS_H

#include <json/value.h>

#include <string>

// Reading and writing JSON texts: module configuration files and the
// bodies of the service API. Readers never
// throw: a member of a value that is no object is absent, and a member of
// the wrong type reads as the default.
class JsonTools {
 public:
  // The compact form of the service's bodies: members in key order, one
  // line feed at the end.
  static std::string compact(const Json::Value& value);
  // Parses a reply body; false for NULL, a text that is no JSON, nesting
  // deeper than the reader takes, or more values than
  // JsonValueCount::kMaximumValues (after a notice). `out` is changed only
  // on success.
  static bool parse(const char* text, Json::Value& out);

  // The member of an object, or a null value.
  static const Json::Value& member(const Json::Value& object, const char* name);
  // An integer member (the JSON library's isInt) as int; `fallback` for any
  // other value.
  static int intOf(const Json::Value& object, const char* name, int fallback = 0);
  // A string member; the empty text for any other value.
  static std::string stringOf(const Json::Value& object, const char* name);
  // A member read as text: a string as it is, a number or boolean in its
  // text form, the empty text for null, an array or an object.
  static std::string textOf(const Json::Value& object, const char* name);
};

#endif
