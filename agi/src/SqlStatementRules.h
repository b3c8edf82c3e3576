#ifndef ORVANE_AGI_SQLSTATEMENTRULES_H
#define ORVANE_AGI_SQLSTATEMENTRULES_H

#include <string>
#include <vector>

#include "agi/SqlScanner.h"
#include "agi/SqlToken.h"

// The rules on where a placeholder may stand that depend on the statements
// of a text rather than on its quoting: the pieces SqlScanner's walk read
// are followed word by word, with the parentheses and statement ends of the
// plain SQL between them.
//
// Reading changes (MySQL). The server runs the statements of a text one
// after the other, each read with the settings the ones before it left,
// while the pieces were read with the settings the drivers pin. A
// statement counts as changing the reading when, after a SET word, it names
// NAMES, CHARSET, CHARACTER (as in CHARACTER SET, right after SET or a
// comma) or one of sql_mode, character_set_client, character_set_connection
// and collation_connection, in any of the ways a variable is written
// (SESSION x, @@x, @@session.x, `x`); so does an EXECUTE (of a prepared
// statement or IMMEDIATE), whose statement comes from a text and may be
// such a change. The names of "SET STATEMENT ... FOR" apply to its one
// statement, read already, and do not count. The check errs towards a
// change: a column of one of these names set by an UPDATE counts too.
//
// Texts the server runs as SQL. A value escaped for a text is escaped for
// one reading; where the server then reads that text again as SQL, the
// value would be code. No placeholder may stand in a quoted text:
//  - MySQL: of the operand of EXECUTE IMMEDIATE (up to its USING list) or
//    of PREPARE name FROM; when that operand is a variable (@q), anywhere in
//    the statement text but a USING list, since the variable may be built
//    from any of its texts;
//  - MS SQL Server: inside the parentheses of EXEC( or EXECUTE(, and in the
//    first argument of sp_executesql (its statement); when either is a
//    variable, anywhere in the statement text;
//  - PostgreSQL: of a DO statement (its quoted body), inside the
//    parentheses of the functions that run a text as SQL (query_to_xml and
//    its family, ts_stat, ts_rewrite, dblink's, tablefunc's crosstab and
//    connectby, xml2's xpath_table); and the text after UESCAPE, which
//    decides how the name before it is read.
// Numbers standing bare in such places stay allowed.
class SqlStatementRules final {
 public:
  SqlStatementRules(SqlScanner::Dialect dialect, const std::string& text);

  // The reason the placeholders of `tokens` (the pieces of the text) break
  // a rule, or nullptr.
  const char* check(const std::vector<SqlToken>& tokens);

 private:
  typedef std::string::size_type Size;
  // How a stretch of SQL whose texts are run as SQL ends: at the statement's
  // end (';'), and also at a USING word, at a comma, or at the parenthesis
  // that closes it, each at the depth it began at.
  enum Region { NONE, OPERAND, ARGUMENT, PARENTHESES, STATEMENT };

  const char* text(const SqlToken& token);
  void code(Size at, Size end);
  // A character of plain SQL other than a word's; `afterAt` when an '@'
  // stands right before it.
  void character(char c, bool afterAt);
  void word(std::string name);
  void readingChange(const std::string& name);
  void runsText(const std::string& name);
  void startRegion(Region region, int depth);
  std::string unquoted(const SqlToken& token) const;
  static bool isReadingVariable(const std::string& name);
  static bool runsItsTextArguments(const std::string& name);
  void endStatement();

  const SqlScanner::Dialect dialect_;
  const std::string& text_;
  std::string previous_;           // the word or character before, upper case
  std::string first_;              // the statement's first word, upper case
  int depth_ = 0;                  // open parentheses in the statement
  bool set_ = false;               // a SET word in the statement so far
  bool statementOptions_ = false;  // between SET STATEMENT and its FOR
  bool changes_ = false;           // the statement changes the reading
  bool changed_ = false;           // a statement before did
  Region region_ = NONE;           // texts here are run as SQL
  int regionDepth_ = 0;
  bool regionStart_ = false;       // nothing read yet of the region
  bool parenthesesRun_ = false;    // a '(' next starts a PARENTHESES region
  bool using_ = false;             // in a USING list
  bool fromVariable_ = false;      // the text runs SQL from a variable
  bool valueText_ = false;         // a text outside USING lists holds a value
};

#endif
