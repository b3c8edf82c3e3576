#ifndef ORVANE_AGI_SQLSCANNER_H
#define ORVANE_AGI_SQLSCANNER_H

#include <functional>
#include <string>
#include <vector>

#include "agi/SqlToken.h"

// Reads an SQL text the way one database server reads it, so that a value
// put in place of a placeholder can be written for the spot it lands in.
// It knows, with the quoting the drivers pin for their sessions
// (PostgreSQL standard_conforming_strings on; MySQL without
// NO_BACKSLASH_ESCAPES and ANSI_QUOTES):
//  - PostgreSQL: '...' (backslash is a plain character), E'...' (backslash
//    escapes, also in the parts that continue it after a line end), U&'...',
//    B'...' and X'...' (decoded by the server), "..." identifiers,
//    $tag$...$tag$ (also right after a number: 1$$...$$), -- up to CR or
//    LF, nested /* */;
//  - MySQL and MariaDB: '...' and "..." with backslash escapes, B'...' and
//    X'...' (decoded by the server), `...` identifiers, # and "-- " (two
//    dashes and a blank or control character) up to LF, flat /* */;
//    /*! ... */ without a version is run by the server, so its text is read
//    as SQL; /*!NNNNN ... */ and /*M! ... */ are run or skipped depending on
//    the server, so their text is read as SQL only when it reads the same
//    as a comment; /*+ ... */ ends at its first */ like a comment;
//  - MS SQL Server: '...' (a backslash before a line end joins the lines),
//    "..." and [...] identifiers (]] is a ]), -- up to LF, nested /* */.
// Quotes are doubled inside their own kind of text. The sessions' character
// set is UTF-8 (utf8mb4 on MySQL), in which no byte of a multibyte
// character is a quote or a backslash.
class SqlScanner final {
 public:
  enum Dialect { POSTGRESQL, MYSQL, MSSQL };
  // Length of the placeholder that begins at `at` of `text`, 0 when none
  // does. Outside comments a placeholder is read as one piece, whatever
  // characters it holds.
  typedef std::function<std::string::size_type(const std::string& text, std::string::size_type at)>
      PlaceholderFinder;

  SqlScanner(Dialect dialect, PlaceholderFinder finder);

  // The pieces of `text` in order; false, with the reason, when the text
  // does not read as one statement text of the dialect: a text, identifier
  // or comment without its end, and the spots where the reading after a
  // substitution could not be told:
  //  - PostgreSQL: a placeholder in plain SQL directly followed by a letter,
  //    digit, '_', '$' or a byte of 0x80 and above (the number put there
  //    would run into it);
  //  - MySQL: a /*+ ... */ holding a quote (MySQL reads quotes in optimizer
  //    hints, MariaDB does not); a /*!NNNNN ... */ or /*M! ... */ holding a
  //    quote, a backtick, '#', "--" or "/*", or a placeholder that runs past
  //    its end; a /*! ... */ holding a comment's opening "/*";
  //  - MS SQL Server: a -- comment holding a CR that no LF follows;
  //  - MySQL: a placeholder right after /*! or /*M!, or after the digits
  //    there (a number would become the comment's version);
  //  - the rules that follow the statements of the text
  //    (SqlStatementRules): a placeholder anywhere in a text that holds a
  //    route to SQL built at run time, to stored code or to the server's
  //    files, programs or settings (PREPARE, EXECUTE, EXEC(...),
  //    sp_executesql, DO, CREATE FUNCTION, query_to_xml, COPY ... PROGRAM,
  //    xp_cmdshell, ...), but where the server takes it as a parameter; on
  //    MySQL and MS SQL Server a placeholder, outside comments, after a
  //    statement that changes how the server reads the rest of the text;
  //    on PostgreSQL one in a UESCAPE text. The reason names the route.
  bool scan(const std::string& text, std::vector<SqlToken>& tokens, std::string& reason) const;

  // The value written for the inside of `text` (a TEXT token): its quote
  // doubled, and its backslashes where the text reads them as escapes.
  static std::string escape(const std::string& value, const SqlToken& text);
  // Where the text `text` (a TEXT token), written into `written` from
  // `start` on with its values at `values` (places in `written`), holds a
  // backslash directly before a CR or LF, either of the two from a value
  // (or an empty value between them), where the server joins the lines
  // there, dropping both: the index in `values` of the value, or npos. The
  // text's own pairs are left alone.
  static std::string::size_type joinedLine(const SqlToken& text, const std::string& written,
                                           std::string::size_type start,
                                           const std::vector<SqlToken::Place>& values);
  // Whether `c` continues a word of plain SQL (a name, keyword or number):
  // a letter, digit, '_', '$' or a byte of 0x80 and above.
  static bool continuesWord(char c);
  // Whether the dollar-quoted text `token` of `sql`, written with its
  // values into `written` from `start` to the end, meets its closing tag
  // only at that end: the text around a value can make the tag with it.
  static bool keepsItsEnd(const std::string& sql, const SqlToken& token, const std::string& written,
                          std::string::size_type start);
  // Why the statement `written`, with its values in place, cannot be sent
  // as it is, or nullptr: the MS SQL Server client library cuts a text at
  // its first byte that is not UTF-8 and sends the part before it.
  static const char* sendingFault(Dialect dialect, const std::string& written);
  // A number written in plain SQL: in parentheses when it has a sign, so
  // that a "-" before it cannot make a comment of it.
  static std::string number(const std::string& value);
  // The number `value` written in plain SQL after the character `before`
  // ('\0' at the start): right after a letter, digit, '_' or '$' it would
  // become part of that word, so there only digits go in; empty when the
  // value cannot stand there.
  static std::string numberInCode(const std::string& value, char before);
  // The number `value` written in a dollar-quoted text after the character
  // `before`: as it is, since the text may be data as well as code; empty
  // when it has a sign and `before` is an operator character, with which
  // the sign would start a comment or make another operator.
  static std::string numberInDollarText(const std::string& value, char before);

  // The statement run right after a MySQL connection that sets the quoting
  // read above. It removes NO_BACKSLASH_ESCAPES and ANSI_QUOTES from the
  // session's sql_mode, and the combined modes that would bring
  // ANSI_QUOTES back (their other modes stay listed one by one).
  static const char kMySqlQuotingStatement[];
  // The character set of the sessions, whatever the server's, the user's
  // or an init_connect's default: PostgreSQL's client_encoding connection
  // option, the character set a MySQL client library is told, and the
  // statement run beside kMySqlQuotingStatement (it holds also where the
  // server ignores the client's choice).
  static const char kPostgreSqlClientEncoding[];
  // A PostgreSQL session reads texts as the scanner does with
  // standard_conforming_strings on and client_encoding UTF8. No startup
  // option sets them (a pooler with its default settings refuses the
  // "options" startup parameter, one set up otherwise may drop it without a
  // word): the session is set after connecting where it reports otherwise.
  // `reported` gives libpq's parameter status of a setting, nullptr for one
  // the server did not report.
  //
  // The statement that sets what the session reports otherwise; empty when
  // it already reports both.
  static std::string postgreSqlSessionSettings(const std::function<const char*(const char* name)>& reported);
  // Empty when the session reports both settings (checked again after the
  // statement above has run), else the reason naming the setting.
  static std::string postgreSqlSessionFault(const std::function<const char*(const char* name)>& reported);
  static const char kMySqlCharacterSet[];
  static const char kMySqlCharacterSetStatement[];

 private:
  const Dialect dialect_;
  const PlaceholderFinder finder_;
};

#endif
