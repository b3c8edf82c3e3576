/*
 * Replaces _${...} references in a text with values fetched from the player's mapper, inserting
 * them as they are, percent-encoded for a URL, as dialplan arguments, or through an SQL tokenizer
 * that escapes or refuses each value by where it lands. resolve loads the text as an expression to
 * learn its variables, looks each up once into a sorted map, then either hands the map to
 * substituteSql or walks the text once, copying it piece by piece into a new string. referenceAt
 * is the matcher shared by both walks, so a reference is recognised in the same way in every mode.
 * Output replaces the input text only once every check has passed.
 */
#include "ReferenceResolver.h"

#include <memory>
#include <utility>
#include <vector>

#include "data/OrvaneExpression.h"
#include "data/OrvaneVariable.h"
#include "data/PathSegment.h"
#include "player/OrvaneAgiPlayerMapperImpl.h"

bool ReferenceResolver::resolve(OrvaneAgiPlayerMapperImpl* mapper, const char* text, std::string& out,
                                Mode mode) {
  // The reason is discarded here; callers that need it use the other overload.
  std::string reason;
  return resolve(mapper, text, out, mode, reason);
}

bool ReferenceResolver::resolve(OrvaneAgiPlayerMapperImpl* mapper, const char* text, std::string& out,
                                Mode mode, std::string& reason) {
  if (text == nullptr) {
    out.clear();
    return false;
  }
  // out holds the unchanged text from here on, so each early false return below leaves the
  // original text in it.
  out = text;
  // The loaded expression lists its variables keyed by their written reference; a text that does
  // not load is returned unchanged with false.
  std::unique_ptr<OrvaneExpression> expression(OrvaneExpression::load(text));
  if (expression == nullptr) return false;
  Values values;
  for (const auto& entry : expression->getVariables()) {
    const OrvaneVariable* variable = entry.second.get();
    // A grouped variable is looked up by group and field, an ungrouped one by field alone; a
    // missing value becomes the empty text.
    const char* found = variable->getGroup() != nullptr
                            ? mapper->getVariableValue(variable->getGroup(), variable->getField())
                            : mapper->getVariableValue(variable->getField());
    values.emplace(entry.first, found != nullptr ? found : "");
    // The C text of a value holding NUL is cut there: a statement would get
    // only its first part.
    if ((mode == SQL_POSTGRESQL || mode == SQL_MYSQL || mode == SQL_MSSQL) && variable->getGroup() != nullptr &&
        mapper->holdsNul(variable->getGroup(), variable->getField())) {
      reason = "Value of " + entry.first + " holds a NUL byte";
      return false;
    }
  }
  switch (mode) {
    case SQL_POSTGRESQL:
      return substituteSql(out, values, SqlScanner::POSTGRESQL, reason);
    case SQL_MYSQL:
      return substituteSql(out, values, SqlScanner::MYSQL, reason);
    case SQL_MSSQL:
      return substituteSql(out, values, SqlScanner::MSSQL, reason);
    case PLAIN:
    case URL:
    case URL_QUERY:
    case APPLICATION_ARGUMENT:
      break;
  }

  // libcurl removes "." and ".." segments from a path, so a value there must
  // not be able to name one; in the query a dot is only a dot.
  const std::string::size_type query = mode == URL ? out.find('?') : std::string::npos;
  std::string result;
  std::string::size_type copied = 0;
  // The search runs over out, resuming after each replaced reference, so text inserted into result
  // is never searched again.
  for (std::string::size_type at = out.find("_${"); at != std::string::npos; at = out.find("_${", at)) {
    const Values::value_type* reference = referenceAt(out, at, values);
    if (reference == nullptr) {
      // A _${ that starts no listed reference stays as text: skip one character and search on.
      ++at;
      continue;
    }
    // out is only overwritten at the end, so this refusal leaves the original text in it.
    if (mode == APPLICATION_ARGUMENT && reference->second.find_first_of(",|") != std::string::npos) return false;
    result.append(out, copied, at - copied);
    place(result, reference->second, mode, at < query);
    // Move past the whole written form, e.g. 9 characters for _${a.bcd}.
    at += reference->first.size();
    copied = at;
  }
  result.append(out, copied, std::string::npos);
  out = std::move(result);
  return true;
}

void ReferenceResolver::place(std::string& text, const std::string& value, Mode mode, bool inPath) {
  switch (mode) {
    case URL:
      text += inPath ? PathSegment::encode(value) : percentEncode(value);
      break;
    case URL_QUERY:
      text += percentEncode(value);
      break;
    default:
      text += value;
      break;
  }
}

const ReferenceResolver::Values::value_type* ReferenceResolver::referenceAt(const std::string& text,
                                                                           std::string::size_type position,
                                                                           const Values& values) {
  // The form ends at the first '}' after _${, so in "_${a}}" the reference looked up is "_${a}".
  if (text.compare(position, 3, "_${") != 0) return nullptr;
  const std::string::size_type close = text.find('}', position + 3);
  if (close == std::string::npos) return nullptr;
  const Values::const_iterator found = values.find(text.substr(position, close + 1 - position));
  return found != values.end() ? &*found : nullptr;
}

std::string ReferenceResolver::percentEncode(const std::string& value) {
  // Each byte outside the unreserved set becomes '%' and two uppercase hex digits, e.g. a space
  // (0x20) gives %20.
  static const char hex[] = "0123456789ABCDEF";
  std::string encoded;
  for (unsigned char c : value) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += hex[c >> 4];
      encoded += hex[c & 0x0F];
    }
  }
  return encoded;
}

// Accepts "7", "+12" and "-3.50"; refuses "", "-", "1.", ".5" and "1e3", since digits must stand
// on each side of the dot and nothing may follow.
bool ReferenceResolver::isNumber(const std::string& value) {
  std::string::size_type i = 0;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) ++i;
  const std::string::size_type digits = i;
  while (i < value.size() && value[i] >= '0' && value[i] <= '9') ++i;
  if (i == digits) return false;
  if (i < value.size() && value[i] == '.') {
    const std::string::size_type decimals = ++i;
    while (i < value.size() && value[i] >= '0' && value[i] <= '9') ++i;
    if (i == decimals) return false;
  }
  return i == value.size();
}

bool ReferenceResolver::substituteSql(std::string& text, const Values& values, SqlScanner::Dialect dialect,
                                      std::string& reason) {
  // The scanner calls back at each position for the length of a listed reference starting there, 0
  // for none, to mark placeholders in its tokens.
  const SqlScanner scanner(dialect, [&values](const std::string& statement, std::string::size_type at) {
    const Values::value_type* reference = referenceAt(statement, at, values);
    return reference != nullptr ? reference->first.size() : 0;
  });
  std::vector<SqlToken> tokens;
  // On a scan failure text is left unchanged and reason holds the scanner's explanation.
  if (!scanner.scan(text, tokens, reason)) return false;
  const auto nameAt = [&text](const SqlToken::Place& place) { return text.substr(place.first, place.second); };
  const auto fail = [&reason, &nameAt](const SqlToken::Place& place, const char* what) {
    reason = "Value of " + nameAt(place) + " " + what;
    return false;
  };
  std::string result;
  // The last character written so far, or NUL at the start, tells the number helpers what the
  // value will follow.
  const auto last = [&result]() { return result.empty() ? '\0' : result.back(); };
  for (const SqlToken& token : tokens) {
    if (token.kind == SqlToken::PLACEHOLDER) {
      const SqlToken::Place place(token.begin, token.end - token.begin);
      // The scanner found this placeholder through referenceAt on the same map, so the lookup
      // cannot miss.
      const std::string& value = values.find(nameAt(place))->second;
      if (!isNumber(value)) return fail(place, "is not a number for a placeholder outside quotes");
      // An empty result means the number cannot follow the previous character, such as a signed
      // value right after a word.
      const std::string number = SqlScanner::numberInCode(value, last());
      if (number.empty()) return fail(place, "is not only digits after a word");
      result += number;
      continue;
    }
    if (token.kind == SqlToken::IDENTIFIER && !token.places.empty()) {
      return fail(token.places[0], "stands in a quoted identifier");
    }
    // start and written record where this token's output and each inserted value begin in result,
    // for the checks made after the token is copied.
    const std::string::size_type start = result.size();
    std::vector<SqlToken::Place> written;
    std::string::size_type copied = token.begin;
    for (const SqlToken::Place& place : token.places) {
      // Copy the token's own text up to the reference, then move copied past the reference just
      // replaced.
      result.append(text, copied, place.first - copied);
      copied = place.first + place.second;
      const std::string& value = values.find(nameAt(place))->second;
      const std::string::size_type at = result.size();
      // A quoted text the server reads as written gets the value escaped for that token's quoting.
      if (token.kind == SqlToken::TEXT && !token.encoded) {
        result += SqlScanner::escape(value, token);
      } else if (token.kind == SqlToken::TEXT) {
        return fail(place, "stands in a text the server decodes");
      } else if (token.kind == SqlToken::DOLLAR_TEXT && isNumber(value)) {
        // An empty result means the value's sign would follow an operator character.
        const std::string number = SqlScanner::numberInDollarText(value, last());
        if (number.empty()) return fail(place, "has a sign after an operator character in a dollar-quoted text");
        result += number;
      } else if (token.kind == SqlToken::DOLLAR_TEXT) {
        return fail(place, "is not a number for a placeholder in a dollar-quoted text");
      } else if (token.kind == SqlToken::COMMENT && isNumber(value)) {
        result += value;
      } else {
        return fail(place, "is not a number for a placeholder in a comment");
      }
      // These places are offsets into result, not into text.
      written.emplace_back(at, result.size() - at);
    }
    result.append(text, copied, token.end - copied);
    if (token.kind == SqlToken::TEXT) {
      // joinedLine gives the index of the place whose value put a backslash before a line end, or
      // npos when none did.
      const std::string::size_type joined = SqlScanner::joinedLine(token, result, start, written);
      if (joined != std::string::npos) return fail(token.places[joined], "makes a backslash before a line end");
    }
    // The token's copy in result is checked against the original for its closing delimiter, so a
    // value cannot close the dollar quote early.
    if (token.kind == SqlToken::DOLLAR_TEXT && !SqlScanner::keepsItsEnd(text, token, result, start)) {
      reason = "A value ends the dollar-quoted text " + text.substr(token.begin, token.opening) + " early";
      return false;
    }
  }
  // The finished statement is checked as a whole, e.g. for UTF-8 validity on MS SQL Server.
  if (const char* fault = SqlScanner::sendingFault(dialect, result)) {
    reason = fault;
    return false;
  }
  text = std::move(result);
  return true;
}
