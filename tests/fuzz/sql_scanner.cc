// The SQL scanner and both substitutions that use it (dbsync's placeholders,
// the player's query step), checked for a property, not only for crashes:
// whenever a substitution accepts the values, the statement it writes reads
// (with the same scanner, as the server reads it) as the same sequence of
// plain SQL, texts, identifiers and comments as the statement before, with
// each placeholder replaced by exactly one number or by its value inside
// the one text it stood in.
//
// Besides, the rules for where a server would read a value otherwise hold:
// no value stands in a text the server decodes (U&'', B'', X''), none
// makes a backslash before a line end in an MS SQL text (alone or with the
// text or value next to it), only numbers in dollar quotes (with a sign only
// where no operator character stands before it), only digits right after a
// word in plain SQL; and a MySQL server that skips the versioned comments
// reads the written statement's texts, identifiers and comments as one that
// runs them.
//
// The head lines of the input are the values: "name=value", or "name" alone
// for an SQL NULL (dbsync; the empty text for the player). The rest is the
// statement, with placeholders _${name}; it is tried for every server.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "ReferenceResolver.h"
#include "agi/OwnedText.h"
#include "agi/SqlScanner.h"
#include "dbsync/DbSyncDriver.h"
#include "dbsync/PlaceholderSubstitution.h"

namespace {

typedef std::string::size_type Size;
typedef std::map<std::string, OwnedText> Values;  // placeholder text to value

const size_t kValues = 16;
const char kNotInName[] = "}'\"`[]\\${\r\n";

// Which substitution wrote the statement.
struct Program {
  bool dbsync;  // NULL values and comments left alone; else the player
};

// The statement as a list: plain SQL and the other pieces in turn, each
// piece as its kind and what it holds (a text's characters with its
// escapes read).
typedef std::vector<std::string> Shape;

std::string readText(const std::string& inside, const SqlToken& token) {
  std::string read;
  for (Size at = 0; at < inside.size(); ++at) {
    if ((token.backslashes && inside[at] == '\\') || inside[at] == token.quote) ++at;
    if (at < inside.size()) read += inside[at];
  }
  return read;
}

// The shape of `text` with the values written in: `values` null reads the
// text as written out (no placeholders).
Shape shapeOf(const std::string& text, const std::vector<SqlToken>& tokens, const Values* values,
              const Program& program) {
  Shape shape;
  std::string code;
  const auto valueOf = [&](Size begin, Size length) -> const OwnedText& {
    return values->find(text.substr(begin, length))->second;
  };
  const auto piece = [&](const std::string& kind, const std::string& inside) {
    shape.push_back(code);
    code.clear();
    shape.push_back(kind + ":" + inside);
  };
  // The character written last: a number's form depends on it.
  char last = '\0';
  for (const SqlToken& token : tokens) {
    const Size insideBegin = token.begin + token.opening;
    const Size insideEnd = token.end - token.closing;
    if (token.kind == SqlToken::CODE) {
      code.append(text, token.begin, token.end - token.begin);
      last = text[token.end - 1];
      continue;
    }
    if (token.kind == SqlToken::PLACEHOLDER) {
      const OwnedText& value = valueOf(token.begin, token.end - token.begin);
      const std::string number =
          value.isNull() && program.dbsync ? "NULL" : SqlScanner::numberInCode(value.str(), last);
      // Right after a word only digits were accepted.
      if (number.empty() || (SqlScanner::continuesWord(last) &&
                             number.find_first_not_of("0123456789") != std::string::npos)) {
        std::abort();
      }
      code += number;
      last = number.back();
      continue;
    }
    last = text[token.end - 1];
    if (token.kind == SqlToken::COMMENT && program.dbsync) {
      piece("comment", text.substr(token.begin, token.end - token.begin));
      continue;
    }
    if (token.kind == SqlToken::TEXT && program.dbsync && token.places.size() == 1 && !token.joined &&
        (token.end == text.size() || !SqlScanner::continuesWord(text[token.end])) &&
        token.places[0].first == insideBegin && token.places[0].first + token.places[0].second == insideEnd &&
        valueOf(token.places[0].first, token.places[0].second).isNull()) {
      code += "NULL";
      last = 'L';
      continue;
    }
    std::string inside;
    Size copied = insideBegin;
    for (const SqlToken::Place& place : token.places) {
      const std::string before = text.substr(copied, place.first - copied);
      inside += token.kind == SqlToken::TEXT ? readText(before, token) : before;
      const std::string& value = valueOf(place.first, place.second).str();
      if (token.kind == SqlToken::DOLLAR_TEXT) {
        const char previous = inside.empty() ? text[insideBegin - 1] : inside.back();
        const std::string number = SqlScanner::numberInDollarText(value, previous);
        // No sign right after an operator character.
        if (number.empty() || ((number[0] == '-' || number[0] == '+') && previous != '\0' &&
                               std::strchr("+-*/<>=~!@#%^&|?`", previous) != nullptr)) {
          std::abort();
        }
        inside += number;
      } else {
        inside += value;
      }
      copied = place.first + place.second;
    }
    const std::string after = text.substr(copied, insideEnd - copied);
    inside += token.kind == SqlToken::TEXT ? readText(after, token) : after;
    switch (token.kind) {
      case SqlToken::TEXT:
        // A prefix letter is a word of plain SQL.
        code.append(text, token.begin, token.opening - 1);
        piece(std::string("text") + token.quote + (token.backslashes ? "\\" : ""), inside);
        break;
      case SqlToken::DOLLAR_TEXT:
        piece("dollar" + text.substr(token.begin, token.opening), inside);
        break;
      case SqlToken::IDENTIFIER:
        piece(std::string("identifier") + token.quote, inside);
        break;
      default:
        piece(text.substr(token.begin, token.opening) + "comment", inside);
        break;
    }
  }
  shape.push_back(code);
  return shape;
}

// Whether the value written at each place of `tokens` is one the server
// reads as the scanner does.
bool placesAreSafe(const std::string& text, const std::vector<SqlToken>& tokens, const Values& values,
                   const Program& program) {
  for (const SqlToken& token : tokens) {
    for (const SqlToken::Place& place : token.places) {
      const std::string& value = values.find(text.substr(place.first, place.second))->second.str();
      if (token.kind == SqlToken::TEXT && token.encoded) return false;
      if (token.kind == SqlToken::DOLLAR_TEXT &&
          !(program.dbsync ? PlaceholderSubstitution::isNumber(value) : ReferenceResolver::isNumber(value))) {
        return false;
      }
    }
  }
  return true;
}

// Whether a MySQL server that skips the versioned comments of a written
// statement (/*!NNNNN and /*M! up to the first */, found in plain SQL where
// the */ of a comment the server runs does not end)
// reads the same texts, identifiers and comments as one that runs them.
bool versionedCommentsAgree(const std::string& written, const std::vector<SqlToken>& tokens) {
  // A skipped comment stands between its neighbours: it joins nothing.
  static const std::string kSkipped = "/**/";
  std::string skipped;
  Size copied = 0;
  bool running = false;  // in a /*! ... */ the server runs
  for (const SqlToken& token : tokens) {
    if (token.kind != SqlToken::CODE) continue;
    for (Size at = std::max(token.begin, copied); at + 1 < token.end; ++at) {
      if (running && written.compare(at, 2, "*/") == 0) {
        running = false;
        ++at;
        continue;
      }
      const bool versioned = written.compare(at, 4, "/*M!") == 0 ||
                             (written.compare(at, 3, "/*!") == 0 && at + 3 < written.size() &&
                              written[at + 3] >= '0' && written[at + 3] <= '9');
      if (!versioned) {
        if (written.compare(at, 3, "/*!") == 0) {
          running = true;
          at += 2;
        }
        continue;
      }
      const Size end = written.find("*/", at + 3);
      if (end == std::string::npos) return false;
      skipped.append(written, copied, at - copied);
      skipped += kSkipped;
      copied = end + 2;
      at = end + 1;
    }
  }
  skipped.append(written, copied, std::string::npos);
  std::vector<SqlToken> read;
  std::string reason;
  if (!SqlScanner(SqlScanner::MYSQL, nullptr).scan(skipped, read, reason)) return false;
  std::vector<std::string> run, skip;
  const auto pieces = [](const std::string& text, const std::vector<SqlToken>& tokens, std::vector<std::string>& out) {
    for (const SqlToken& token : tokens) {
      const std::string piece = text.substr(token.begin, token.end - token.begin);
      if (token.kind != SqlToken::CODE && piece != kSkipped) out.push_back(piece);
    }
  };
  pieces(written, tokens, run);
  pieces(skipped, read, skip);
  return run == skip;
}

// The backslashes right before a CR or LF inside the MS SQL texts of
// `text`: the server drops each with its line end.
size_t lineJoins(const std::string& text, const std::vector<SqlToken>& tokens) {
  size_t joins = 0;
  for (const SqlToken& token : tokens) {
    if (token.kind != SqlToken::TEXT || !token.joinsLines) continue;
    for (Size at = token.begin; at + 1 < token.end; ++at) {
      if (text[at] == '\\' && (text[at + 1] == '\r' || text[at + 1] == '\n')) ++joins;
    }
  }
  return joins;
}

// Checks the property for one written statement.
void check(SqlScanner::Dialect dialect, const std::string& statement, const std::string& written,
           const Values& values, const Program& program) {
  const SqlScanner placeholders(dialect, [&values](const std::string& text, Size at) -> Size {
    if (text.compare(at, 3, "_${") != 0) return 0;
    const Size close = text.find('}', at + 3);
    if (close == std::string::npos) return 0;
    return values.count(text.substr(at, close + 1 - at)) > 0 ? close + 1 - at : 0;
  });
  std::vector<SqlToken> before, after;
  std::string reason;
  if (!placeholders.scan(statement, before, reason)) std::abort();  // accepted, so it reads
  if (!SqlScanner(dialect, nullptr).scan(written, after, reason)) std::abort();
  if (shapeOf(statement, before, &values, program) != shapeOf(written, after, nullptr, program)) std::abort();
  if (!placesAreSafe(statement, before, values, program)) std::abort();
  // Values make no line join of their own, alone or with the text around
  // them: the written texts hold the statement's own joins only.
  if (lineJoins(written, after) != lineJoins(statement, before)) std::abort();
  if (dialect == SqlScanner::MYSQL && !versionedCommentsAgree(written, after)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzInput input(data, size);
  Values values;
  PlaceholderSubstitution::Bindings row;
  ReferenceResolver::Values texts;
  for (size_t line = 0; line < input.head().size() && line < kValues; ++line) {
    const std::string& assignment = input.head()[line];
    const Size equals = assignment.find('=');
    const std::string name = assignment.substr(0, equals);
    if (name.empty() || name.find_first_of(std::string(kNotInName, sizeof(kNotInName))) != std::string::npos) {
      continue;
    }
    const std::string placeholder = "_${" + name + "}";
    if (equals == std::string::npos) {
      row[name];
      values[placeholder];
      texts[placeholder] = "";
    } else {
      row[name].set(assignment.substr(equals + 1));
      values[placeholder].set(assignment.substr(equals + 1));
      texts[placeholder] = assignment.substr(equals + 1);
    }
  }
  const struct {
    SqlScanner::Dialect dialect;
    int driver;
  } servers[] = {{SqlScanner::POSTGRESQL, DbSyncDriverPostgreSQL},
                 {SqlScanner::MYSQL, DbSyncDriverMySQL},
                 {SqlScanner::MSSQL, DbSyncDriverMSSQL}};
  for (const auto& server : servers) {
    std::string written, reason;
    if (PlaceholderSubstitution::substitute(input.body(), server.driver, row, written, reason)) {
      check(server.dialect, input.body(), written, values, Program{true});
    }
    // The player's values are texts: a NULL reads as the empty text.
    Values playerValues;
    for (const auto& entry : texts) playerValues[entry.first].set(entry.second);
    written = input.body();
    if (ReferenceResolver::substituteSql(written, texts, server.dialect, reason)) {
      check(server.dialect, input.body(), written, playerValues, Program{false});
    }
  }
  return 0;
}
