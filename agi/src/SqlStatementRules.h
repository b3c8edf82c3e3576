#ifndef ORVANE_AGI_SQLSTATEMENTRULES_H
#define ORVANE_AGI_SQLSTATEMENTRULES_H

#include <string>
#include <vector>

#include "agi/SqlScanner.h"
#include "agi/SqlToken.h"

// The rules on where a placeholder may stand that depend on the statements
// of a text rather than on its quoting: the pieces SqlScanner's walk read
// are followed word by word (comments left out, the text of a MySQL comment
// the server runs read as SQL), with the parentheses and statement ends of
// the plain SQL between them.
//
// Routes. A value escaped for a text is escaped for one reading; where the
// text holds a way to have SQL built at run time read again, to store code
// read again later (under the settings it was created with), or to reach
// the server's files, programs or settings, a value anywhere in the text
// could become that SQL. When any statement of the text holds such a route,
// no placeholder may stand in it (in a quoted text, a quoted body, a bare
// number, a dollar-quoted text), but in the places the server keeps apart
// as parameters: the USING list of a MySQL EXECUTE, and the arguments of
// sp_executesql after its parameter definitions. Keywords are matched
// unquoted where a statement begins (the text's start, after ';', inside a
// MySQL compound statement: after BEGIN, NOT ATOMIC, THEN, ELSE, DO, LOOP,
// REPEAT, a label and a handler's conditions; after SET STATEMENT ... FOR;
// MS SQL Server, which needs no ';', anywhere), names where a call stands
// (before '(', after CALL or EXEC), in any letter case, quoted or not, with
// any schema before them and comments between the parts:
//  - MySQL: PREPARE, EXECUTE, CREATE / ALTER of PROCEDURE, FUNCTION,
//    TRIGGER, EVENT, PACKAGE, the routines of the sys and mysql schemas
//    (the ones that build SQL also without the schema), SET GLOBAL,
//    LOAD_FILE, INTO OUTFILE / DUMPFILE, LOAD DATA / XML;
//  - PostgreSQL: DO, CREATE of FUNCTION, PROCEDURE, RULE, TRIGGER (all its
//    forms), FOREIGN TABLE, SERVER, TABLESPACE, COPY with a file or
//    PROGRAM, ALTER SYSTEM, ALTER ROLE / USER / DATABASE ... SET, LOAD, the
//    functions that run a text (query_to_xml and its family, dblink's,
//    ts_stat, ts_rewrite, crosstab, connectby, xpath_table) and those that
//    reach files (pg_read_file, lo_import, adminpack's, ...);
//  - MS SQL Server: EXEC / EXECUTE before '(' or a variable, the system
//    procedures that run a text, a file or a program (sp_executesql and
//    its kin, every xp_), OPENQUERY, OPENROWSET, OPENDATASOURCE, DBCC,
//    BULK INSERT, BACKUP, RESTORE, CREATE ASSEMBLY, CREATE / ALTER of
//    PROCEDURE, FUNCTION, TRIGGER, QUEUE, DATABASE.
//
// Reading changes. The server runs the statements of a text one after the
// other, each read with the settings the ones before it left, while the
// pieces were read with the settings the drivers pin. No placeholder may
// stand after such a change:
//  - MySQL: a statement that, after a SET word, names NAMES, CHARSET,
//    CHARACTER (as in CHARACTER SET, right after SET or a comma) or one of
//    sql_mode, character_set_client, character_set_connection and
//    collation_connection, in any of the ways a variable is written
//    (SESSION x, @@x, @@session.x, `x`); also an EXECUTE, whose statement
//    comes from a text and may be such a change. The names of "SET
//    STATEMENT ... FOR" apply to its one statement, read already, and do
//    not count. The check errs towards a change: a column of one of these
//    names set by an UPDATE counts too;
//  - MS SQL Server: SET QUOTED_IDENTIFIER or SET ANSI_DEFAULTS, from that
//    word on.
// And on PostgreSQL the text after UESCAPE, which decides how the name or
// text before it is read, takes no placeholder.
class SqlStatementRules final {
 public:
  SqlStatementRules(SqlScanner::Dialect dialect, const std::string& text);

  // Whether the placeholders of `tokens` (the pieces of the text) keep the
  // rules; false with the reason (naming the route) when not.
  bool check(const std::vector<SqlToken>& tokens, std::string& reason);

 private:
  typedef std::string::size_type Size;
  // One piece of the text as the rules read it.
  struct Item {
    enum Kind { WORD, NAME, MARK, VALUE };
    Kind kind = MARK;
    std::string word;  // WORD, NAME: upper case; VALUE: a text's characters
    char mark = '\0';
    bool placeholder = false;  // a placeholder stands in it
    bool parameter = false;    // it stands where the server takes a parameter
    bool unicode = false;      // NAME: PostgreSQL's U&"...", not decoded yet
  };
  // What a route does, for the reason.
  enum RouteKind { RUNS_SQL, STORES_CODE, REACHES_SERVER };

  void read(const std::vector<SqlToken>& tokens);
  void readCode(Size at, Size end);
  void addName(const SqlToken& token);
  const char* walk();
  void statementStart(Size at);
  void anywhere(Size at, bool atStart);
  // Follows the reading changes; true when a statement begins after it.
  bool readingChange(Size at, bool atStart);
  void creates(Size at);
  Size nameAt(Size at, std::string& schema, std::string& name) const;
  void call(Size at, bool procedure);
  void executeSqlParameters(Size at);
  void route(RouteKind kind, const std::string& name);
  void endStatement();
  bool isWord(Size at, const char* word) const;
  bool isMark(Size at, char mark) const;
  std::string unquoted(const SqlToken& token) const;

  const SqlScanner::Dialect dialect_;
  const std::string& text_;
  std::vector<Item> items_;
  std::string route_;              // the first route's reason, empty when none
  std::string first_;              // the statement's first word
  Size firstAt_ = std::string::npos;
  int depth_ = 0;                  // open parentheses in the statement
  bool compound_ = false;          // a MySQL compound statement was begun
  bool handler_ = false;           // in a MySQL handler's conditions
  bool execute_ = false;           // a MySQL EXECUTE statement
  bool using_ = false;             // in its USING list
  bool copy_ = false;              // a PostgreSQL COPY statement
  std::string alterSettings_;      // ALTER ROLE / USER / DATABASE: its route
  bool set_ = false;               // a SET word in the statement so far
  bool statementOptions_ = false;  // between SET STATEMENT and its FOR
  bool changes_ = false;           // the statement changes the reading
  bool changed_ = false;           // a statement before did
};

#endif
