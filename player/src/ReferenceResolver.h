#ifndef ORVANE_PLAYER_REFERENCERESOLVER_H
#define ORVANE_PLAYER_REFERENCERESOLVER_H

#include <map>
#include <string>

class OrvaneAgiPlayerMapperImpl;

// Substitutes the _${group.field} references of a text with the values the
// player looks up. The values are looked up once per distinct reference, in
// ascending order of the written form; the text is then walked once and
// every occurrence of a listed reference is replaced by its value. Inserted
// values are never searched again, so a value holding a reference stays as
// it is. Besides the plain substitution, two guarded forms keep outside
// values from changing what a text does: one for the path of a URL and one
// for SQL.
class ReferenceResolver final {
 public:
  enum Mode {
    PLAIN,         // values inserted as they are
    URL,           // values percent-encoded (all but unreserved characters)
    SQL,           // quotes doubled inside '...'; numbers only outside;
                   // block comments nest (PostgreSQL, MS SQL Server)
    SQL_BACKSLASH  // as SQL, backslashes doubled too and block comments
                   // flat (MySQL)
  };
  // Written form of a reference to its value.
  typedef std::map<std::string, std::string> Values;

  // False when the text is NULL (out empty), cannot be scanned (out keeps
  // the text) or, in the SQL modes, when a value outside a quoted literal is
  // not a number.
  static bool resolve(OrvaneAgiPlayerMapperImpl* mapper, const char* text, std::string& out,
                      Mode mode);

  static std::string percentEncode(const std::string& value);
  // Optional sign, digits, optional decimals.
  static bool isNumber(const std::string& value);
  // Replaces, in one walk, every occurrence in `text` of a reference of
  // `values` by its value: inside a single-quoted literal with its quotes
  // doubled (and its backslashes where the literal takes backslash escapes:
  // always in SQL_BACKSLASH, else in E'...'); anywhere else (code, quoted
  // identifiers, comments) only when the value is a number. False, with
  // `text` unchanged, otherwise.
  static bool substituteSql(std::string& text, const Values& values, Mode mode);

 private:
  // The listed reference that begins at `position` of `text`, or NULL.
  static const Values::value_type* referenceAt(const std::string& text, std::string::size_type position,
                                               const Values& values);
};

#endif
