#ifndef ORVANE_DBSYNC_PLACEHOLDERSUBSTITUTION_H
#define ORVANE_DBSYNC_PLACEHOLDERSUBSTITUTION_H

#include <map>
#include <string>

#include "agi/OwnedText.h"

// Puts a parent row's values into the placeholders "_${column}" of a child
// statement, in one pass over the text read as the target driver's server
// reads it (SqlScanner):
//  - inside a quoted text the value is escaped for that text (its quote
//    doubled; backslashes doubled too where the text reads them as escapes:
//    MySQL texts, PostgreSQL E'' texts);
//  - outside quotes, and inside a dollar-quoted text, a value must be a
//    number: outside quotes right
//    after a letter, digit, '_' or '$' only digits, elsewhere with a sign
//    in parentheses; in a dollar-quoted text as it is, but without a sign
//    right after an operator character;
//  - an SQL NULL replaces a bare placeholder (not one right after a word),
//    or a quoted text that holds only the placeholder, with NULL (with the
//    text's prefix when the server knows it: E, N);
//  - placeholders inside comments stay as they are; the text of a MySQL
//    versioned comment (/*!NNNNN ... */, /*M! ... */) is SQL, where a value
//    must be a number.
// Anything else (a statement that does not read, a column the row lacks, a
// text where a number must stand, a placeholder in a quoted identifier or in
// a text the server decodes: U&'', B'', X'', NULL inside a longer text or
// for a text with another prefix, also an introducer such as _latin1 or a
// type name such as DATE with blanks before the quote, a value that makes a backslash before a line end
// in an MS SQL text, a value the context cannot hold, a value in a text
// holding a route to SQL built at run time, to stored code or to the
// server's files, programs or settings but where the server takes a
// parameter, on MySQL and MS SQL Server a value after a statement that
// changes how the server reads text, on MS SQL Server a statement that is
// not valid UTF-8) fails the statement with the reason (SqlScanner::scan).
class PlaceholderSubstitution final {
 public:
  // Column name to the row's value.
  typedef std::map<std::string, OwnedText> Bindings;

  static bool substitute(const std::string& sql, int driver, const Bindings& bindings,
                         std::string& out, std::string& reason);
  // Whether the text is a plain decimal number (sign, digits, fraction,
  // exponent).
  static bool isNumber(const std::string& text);
};

#endif
