// The SQL scanner and both substitutions that use it (dbsync's placeholders,
// the player's query step), checked for a property, not only for crashes:
// whenever a substitution accepts the values, the statement it writes reads
// (with the same scanner, as the server reads it) as the same sequence of
// plain SQL, texts, identifiers and comments as the statement before, with
// each placeholder replaced by exactly one number or by its value inside
// the one text it stood in.
//
// The head lines of the input are the values: "name=value", or "name" alone
// for an SQL NULL (dbsync; the empty text for the player). The rest is the
// statement, with placeholders _${name}; it is tried for every server.
#include <cstdint>
#include <cstdlib>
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
  for (const SqlToken& token : tokens) {
    const Size insideBegin = token.begin + token.opening;
    const Size insideEnd = token.end - token.closing;
    if (token.kind == SqlToken::CODE) {
      code.append(text, token.begin, token.end - token.begin);
      continue;
    }
    if (token.kind == SqlToken::PLACEHOLDER) {
      const OwnedText& value = valueOf(token.begin, token.end - token.begin);
      code += value.isNull() && program.dbsync ? "NULL" : SqlScanner::number(value.str());
      continue;
    }
    if (token.kind == SqlToken::COMMENT && program.dbsync) {
      piece("comment", text.substr(token.begin, token.end - token.begin));
      continue;
    }
    if (token.kind == SqlToken::TEXT && program.dbsync && token.places.size() == 1 && !token.joined &&
        (token.end == text.size() || !SqlScanner::continuesWord(text[token.end])) &&
        token.places[0].first == insideBegin && token.places[0].first + token.places[0].second == insideEnd &&
        valueOf(token.places[0].first, token.places[0].second).isNull()) {
      code += "NULL";
      continue;
    }
    std::string inside;
    Size copied = insideBegin;
    for (const SqlToken::Place& place : token.places) {
      const std::string before = text.substr(copied, place.first - copied);
      inside += token.kind == SqlToken::TEXT ? readText(before, token) : before;
      inside += valueOf(place.first, place.second).str();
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
    if (ReferenceResolver::substituteSql(written, texts, server.dialect)) {
      check(server.dialect, input.body(), written, playerValues, Program{false});
    }
  }
  return 0;
}
