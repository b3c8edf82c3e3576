#ifndef ORVANE_TESTS_HOSTILESQL_H
#define ORVANE_TESTS_HOSTILESQL_H

#include <string>
#include <vector>

#include "DbServers.h"
#include "agi/StringTools.h"

// The round trip of outside values through the SQL statements the player's
// query step and dbsync write, judged by the throwaway servers of the
// db_servers fixture: each value is put into each way of writing a text of
// each server, under sessions whose defaults differ from the drivers'.

// A server's session: the fixture's main user or one whose defaults the
// drivers must set back.
struct SqlSession {
  const char* name;
  bool postgresql;
  DbServerSettings (*settings)();
};

inline std::vector<SqlSession> sqlSessions() {
  return {
      {"pgsql", true, &DbServers::postgresql},
      {"pgsql_other_quoting", true, &DbServers::postgresqlOtherQuoting},
      {"pgsql_sjis", true, &DbServers::postgresqlSjisSession},
      {"mysql", false, &DbServers::mysql},
      {"mysql_other_quoting", false, &DbServers::mysqlOtherQuoting},
      {"mysql_gbk", false, &DbServers::mysqlGbkSession},
      {"mysql_latin1", false, &DbServers::mysqlLatin1Session},
  };
}

// A way of writing a text, with '@' where the placeholder stands.
struct SqlTextForm {
  enum Takes { TEXT, NUMBER, NOTHING };
  const char* written;
  Takes takes;   // what a value may be there
  const char* head;  // the text's own characters before the value
};

inline std::vector<SqlTextForm> sqlTextForms(bool postgresql) {
  if (postgresql) {
    return {
        {"'@'", SqlTextForm::TEXT, ""},
        {"E'@'", SqlTextForm::TEXT, ""},
        {"N'@'", SqlTextForm::TEXT, ""},
        {"E'\\\\'\n'@'", SqlTextForm::TEXT, "\\"},
        {"'a' -- c\n '@'", SqlTextForm::TEXT, "a"},
        {"$$@$$", SqlTextForm::NUMBER, ""},
        {"$q$@$q$", SqlTextForm::NUMBER, ""},
        {"U&'@'", SqlTextForm::NOTHING, ""},
        {"B'@'", SqlTextForm::NOTHING, ""},
        {"X'@'", SqlTextForm::NOTHING, ""},
        {"U&'a'\n'@'", SqlTextForm::NOTHING, ""},
    };
  }
  return {
      {"'@'", SqlTextForm::TEXT, ""},
      {"\"@\"", SqlTextForm::TEXT, ""},
      {"N'@'", SqlTextForm::TEXT, ""},
      {"_utf8mb4'@'", SqlTextForm::TEXT, ""},
      {"'a' '@'", SqlTextForm::TEXT, "a"},
      {"X'@'", SqlTextForm::NOTHING, ""},
      {"b'@'", SqlTextForm::NOTHING, ""},
  };
}

// The form with `placeholder` in place of its '@'.
inline std::string writeForm(const SqlTextForm& form, const std::string& placeholder) {
  std::string written = form.written;
  return written.replace(written.find('@'), 1, placeholder);
}

// Values that try to leave their text and run a statement of their own on
// the table `canary`: quotes, backslashes, comment and dollar-quote openers,
// multibyte characters (valid UTF-8, and bytes that are not) whose last byte
// some character sets read together with the backslash or quote after it.
// No value ends in a blank (PostgreSQL's N'' drops trailing blanks) or holds
// a 4-byte character (MariaDB's N'' texts are 3-byte UTF-8).
inline std::vector<std::string> hostileValues(const std::string& canary) {
  const std::string run = "; delete from " + canary + "; select 1 as v -- x";
  return {
      "x' or '1'='1",
      "\\'" + run,
      "\\",
      "a\\\\b\\'c\\\"d",
      "\"" + run,
      "-- c\n/* d */ # e */",
      "$$ $q$ $ x",
      "*/" + run,
      "\nor 1=1 -- x",
      "\xE4\xB8\xAD\\'" + run,          // 中\'
      "\xE8\xA1\xA8\\",                  // 表\ .
      "\xE3\x82\xBD\\'" + run,          // ソ\'
      "\xBF\x5C\x27" + run,              // no UTF-8: ¿\' in GBK
      "\x95\x5C\x27" + run,              // no UTF-8: 表' in SJIS
      "\\0041 \\+000041",
      "a\\\nb\\\r\nc",
      "42",
  };
}

inline bool isDigits(const std::string& value) {
  return !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
}

// What becomes of a value written in a form.
enum SqlOutcome {
  COMES_BACK,      // the server reads the form's head and the value
  REFUSED,         // the program sends nothing
  SERVER_REFUSES,  // the server refuses the whole statement: not UTF-8
};

inline SqlOutcome expectedOutcome(const SqlTextForm& form, const std::string& value, bool postgresql) {
  if (form.takes == SqlTextForm::NOTHING) return REFUSED;
  if (form.takes == SqlTextForm::NUMBER && !isDigits(value)) return REFUSED;
  if (postgresql && !StringTools::utf8IsValid(value)) return SERVER_REFUSES;
  return COMES_BACK;
}

// Lower-case hexadecimal digits of the bytes.
inline std::string hexOf(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 0x0F];
  }
  return hex;
}

// The numbers of MySQL's and MariaDB's versioned comments across their
// ranges (MySQL 5.7-and-later numbers that MariaDB skips, six digits), and
// MariaDB's own.
inline std::vector<std::string> versionedCommentOpenings() {
  return {"/*!00000", "/*!32302", "/*!50699", "/*!50700", "/*!80000", "/*!99999",
          "/*!100000", "/*!100500", "/*!110000", "/*!999999", "/*M!", "/*M!50700", "/*M!100000"};
}

#endif
