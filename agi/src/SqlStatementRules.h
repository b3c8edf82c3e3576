#ifndef ORVANE_AGI_SQLSTATEMENTRULES_H
#define ORVANE_AGI_SQLSTATEMENTRULES_H

#include <string>
#include <vector>

#include "agi/SqlScanner.h"
#include "agi/SqlToken.h"

// The rules on where a placeholder may stand that depend on the statements
// of a text rather than on its quoting: the pieces SqlScanner's walk read
// are followed word by word.
//
// MySQL runs the statements of a text one after the other, each read with
// the settings the ones before it left, while the pieces were read with the
// settings the drivers pin. A statement counts as changing the reading
// when, after a SET word, it names NAMES, CHARSET, CHARACTER (as in
// CHARACTER SET, right after SET or a comma) or one of sql_mode,
// character_set_client, character_set_connection and collation_connection,
// in any of the ways a variable is written (SESSION x, @@x, @@session.x,
// `x`); so does an EXECUTE (of a prepared statement or IMMEDIATE), whose
// statement comes from a text and may be such a change. The names of
// "SET STATEMENT ... FOR" apply to its one statement, read already, and do
// not count. The check errs towards a change: a column of one of these
// names set by an UPDATE counts too.
class SqlStatementRules final {
 public:
  SqlStatementRules(SqlScanner::Dialect dialect, const std::string& text);

  // The reason the placeholders of `tokens` (the pieces of the text) break
  // a rule, or nullptr.
  const char* check(const std::vector<SqlToken>& tokens);

 private:
  typedef std::string::size_type Size;

  void code(Size at, Size end);
  void word(std::string name);
  std::string unquoted(const SqlToken& token) const;
  static bool isReadingVariable(const std::string& name);
  void endStatement();

  const SqlScanner::Dialect dialect_;
  const std::string& text_;
  std::string previous_;           // the word or character before, upper case
  bool set_ = false;               // a SET word in the statement so far
  bool statementOptions_ = false;  // between SET STATEMENT and its FOR
  bool changes_ = false;           // the statement changes the reading
  bool changed_ = false;           // a statement before did
};

#endif
