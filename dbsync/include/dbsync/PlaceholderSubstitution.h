#ifndef ORVANE_DBSYNC_PLACEHOLDERSUBSTITUTION_H
#define ORVANE_DBSYNC_PLACEHOLDERSUBSTITUTION_H

#include <map>
#include <string>

#include "agi/OwnedText.h"

// Puts a parent row's values into the placeholders "_${column}" of a child
// statement, in one pass over the text and with regard to its quoting:
//  - inside a quoted text or identifier the value is escaped for the target
//    driver (the closing quote doubled; backslashes doubled too where the
//    server reads them as escapes: MySQL texts, PostgreSQL E'' texts);
//  - outside quotes a value must be a number;
//  - an SQL NULL replaces a bare placeholder, or a quoted text that holds
//    only the placeholder, with NULL;
//  - placeholders inside comments stay as they are.
// Anything else (a column the row lacks, a text where a number must stand,
// NULL inside a longer text, a value the context cannot hold) fails the
// statement with the reason.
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
