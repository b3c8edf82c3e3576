#ifndef ORVANE_AGI_SQLTOKEN_H
#define ORVANE_AGI_SQLTOKEN_H

#include <string>
#include <utility>
#include <vector>

// One piece of an SQL text as SqlScanner reads it. The pieces follow each
// other without gap and cover the whole text.
struct SqlToken {
  enum Kind {
    CODE,         // plain SQL between the other pieces
    PLACEHOLDER,  // a placeholder standing in plain SQL
    TEXT,         // a string literal: '...' (with its E or N prefix), MySQL "..."
    DOLLAR_TEXT,  // a PostgreSQL dollar-quoted text $tag$...$tag$
    IDENTIFIER,   // a quoted identifier: "...", `...`, [...]
    COMMENT       // -- ..., # ... (up to, not with, the line end) or /* ... */
  };
  // Where a placeholder stands inside a token: offset and length in the text.
  typedef std::pair<std::string::size_type, std::string::size_type> Place;

  Kind kind = CODE;
  std::string::size_type begin = 0;
  std::string::size_type end = 0;
  // Lengths of the opening (prefix letter and quote, tag, "--", "/*") and of
  // the closing delimiter.
  std::string::size_type opening = 0;
  std::string::size_type closing = 0;
  // TEXT and IDENTIFIER: the closing quote character, doubled inside.
  char quote = '\0';
  // TEXT: whether a backslash escapes the character after it.
  bool backslashes = false;
  // TEXT: whether the server joins it with the text before or after it
  // (PostgreSQL: only blanks and -- comments with a line end between them;
  // MySQL: only blanks and comments).
  bool joined = false;
  // TEXT: whether the server decodes its characters once it has found its
  // end (PostgreSQL U&'', B'', X'' and the texts joined to them; MySQL B'',
  // X''), so that no value can be written for it. The prefix belongs to
  // the token.
  bool encoded = false;
  // TEXT: whether a backslash directly before a line end joins the lines,
  // both characters dropped (MS SQL Server).
  bool joinsLines = false;
  // The placeholders inside a TEXT, DOLLAR_TEXT, IDENTIFIER or COMMENT.
  std::vector<Place> places;
};

#endif
