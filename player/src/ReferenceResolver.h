#ifndef ORVANE_PLAYER_REFERENCERESOLVER_H
#define ORVANE_PLAYER_REFERENCERESOLVER_H

#include <map>
#include <string>

#include "agi/SqlScanner.h"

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
    PLAIN,           // values inserted as they are
    URL,             // a URL or its tail: values before its first '?' are
                     // path segments (PathSegment, the dot encoded too),
                     // values after it as in URL_QUERY
    URL_QUERY,       // a tail of a URL's query: values percent-encoded
                     // (all but unreserved characters and the dot)
    APPLICATION_ARGUMENT,  // arguments of a dialplan application: values
                           // inserted as they are, but none that holds
                           // ',' or '|', which would add arguments
    SQL_POSTGRESQL,  // an SQL statement of that server (substituteSql)
    SQL_MYSQL,
    SQL_MSSQL
  };
  // Written form of a reference to its value.
  typedef std::map<std::string, std::string> Values;

  // False when the text is NULL (out empty), cannot be scanned (out keeps
  // the text), in the SQL modes when a data source's value holds a NUL byte
  // or substituteSql refuses it, or in APPLICATION_ARGUMENT mode when a
  // value holds ',' or '|' (out keeps the text).
  static bool resolve(OrvaneAgiPlayerMapperImpl* mapper, const char* text, std::string& out,
                      Mode mode);
  // The same, with the reason an SQL mode refused the text.
  static bool resolve(OrvaneAgiPlayerMapperImpl* mapper, const char* text, std::string& out,
                      Mode mode, std::string& reason);

  // Percent-encodes all but letters, digits, '-', '.', '_' and '~'.
  static std::string percentEncode(const std::string& value);
  // Optional sign, digits, optional decimals.
  static bool isNumber(const std::string& value);
  // Replaces, in one walk over the statement as the server reads it
  // (SqlScanner), every occurrence in `text` of a reference of `values` by
  // its value: inside a quoted text escaped for that text (its quote
  // doubled, and its backslashes where the text reads them as escapes); in
  // plain SQL (a MySQL versioned comment's text too), in dollar-quoted texts
  // and in comments only when the value is a number: in plain SQL with a
  // sign in parentheses, and only digits right after a word; in dollar
  // quotes as it is, and without a sign right after an operator character
  // (SqlScanner::numberInCode, numberInDollarText).
  // False, with `text` unchanged, for a reference in a quoted identifier or
  // in a text the server decodes (U&'', B'', X''), for a value that makes a
  // backslash before a line end in an MS SQL text, for any other value and
  // for a statement that does not read or breaks one of the scanner's
  // statement rules (SqlScanner::scan), and, on MS SQL Server, for a
  // statement that is not valid UTF-8; `reason` then says which.
  static bool substituteSql(std::string& text, const Values& values, SqlScanner::Dialect dialect,
                            std::string& reason);

 private:
  // Appends a value to `text`: as it is, or encoded for the part of a URL
  // it lands in.
  static void place(std::string& text, const std::string& value, Mode mode, bool inPath);
  // The listed reference that begins at `position` of `text`, or NULL.
  static const Values::value_type* referenceAt(const std::string& text, std::string::size_type position,
                                               const Values& values);
};

#endif
