#ifndef ORVANE_PLAYER_REFERENCERESOLVER_H
#define ORVANE_PLAYER_REFERENCERESOLVER_H

#include <string>

class OrvaneAgiPlayerMapperImpl;

// Substitutes the _${group.field} references of a text with the values the
// player looks up. Distinct references are replaced in ascending order of
// their written form, each in the text as the earlier replacements left it.
// Besides the plain substitution, two guarded forms keep outside values from
// changing what a text does: one for the path of a URL and one for SQL.
class ReferenceResolver final {
 public:
  enum Mode {
    PLAIN,         // values inserted as they are
    URL,           // values percent-encoded (all but unreserved characters)
    SQL,           // quotes doubled inside '...'; numbers only outside
    SQL_BACKSLASH  // as SQL, backslashes doubled too (MySQL)
  };

  // False when the text is NULL (out empty), cannot be scanned (out keeps
  // the text) or, in the SQL modes, when a value outside a quoted literal is
  // not a number.
  static bool resolve(OrvaneAgiPlayerMapperImpl* mapper, const char* text, std::string& out,
                      Mode mode);

  static std::string percentEncode(const std::string& value);
  // Optional sign, digits, optional decimals.
  static bool isNumber(const std::string& value);
  // Replaces every occurrence of `reference` in `text` by `value`: inside a
  // single-quoted literal with its quotes doubled (and its backslashes where
  // the literal takes backslash escapes: always with `backslashes`, else in
  // E'...'); anywhere else (code, quoted identifiers, comments) only when the
  // value is a number. False, with `text` unchanged, otherwise.
  static bool substituteSql(std::string& text, const std::string& reference, const std::string& value,
                            bool backslashes);
};

#endif
