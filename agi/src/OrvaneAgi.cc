/*
 * Speaks the Asterisk AGI protocol for the live front end. Each action builds one command line,
 * sends it through the base class's cmd, and reads the reply that cmd leaves in result_ and
 * endOfInput_. quotedCommand escapes and quotes arguments holding blanks, quotes or backslashes.
 * evaluate and evaluateText turn a reply into a response code and data. Texts returned by
 * getVariable and input are strdup'ed, and the caller frees them.
 */
#include "agi/OrvaneAgi.h"

#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "agi/NumberTools.h"
#include "agi/OrvaneAgiException.h"
#include "agi/StringTools.h"

OrvaneAgi::OrvaneAgi() : nanoagi::AGI() {}

OrvaneAgi::OrvaneAgi(std::istream& in, std::ostream& out) : nanoagi::AGI(in, out) {}

OrvaneAgi::~OrvaneAgi() = default;

namespace {

// The longest command line: what the 4096-byte formatting buffer holds.
const std::string::size_type kLineLimit = 4095;

}  // namespace

// Writes the prefix, a blank, the text in double quotes with each quote and backslash escaped,
// then the suffix. For example, VERBOSE with the text a"b and the suffix " 1" gives: VERBOSE
// "a\"b" 1. Text that would pass room is dropped, so the whole line stays within 4095 characters.
std::string OrvaneAgi::quotedCommand(const char* prefix, const std::string& text, const char* suffix) {
  std::string line = std::string(prefix) + " \"";
  // Room for the closing quote and the suffix; the text is cut before an
  // escape, never inside one.
  const std::string::size_type room = kLineLimit - 1 - std::strlen(suffix);
  for (char c : text) {
    const bool escaped = c == '"' || c == '\\';
    if (line.size() + (escaped ? 2 : 1) > room) break;
    if (escaped) line += '\\';
    line += c;
  }
  line += '"';
  line += suffix;
  return line;
}

bool OrvaneAgi::needsQuotes(const std::string& argument) {
  // Asterisk splits arguments at blanks and reads double quotes and
  // backslashes as quoting; a line break goes out as a blank.
  return argument.find_first_of(" \t\r\n\"\\") != std::string::npos;
}

// A plain argument goes out bare, as in SAY DIGITS 123 #. The bare form also goes through the
// 4096-byte format buffer, so it is cut at 4095 characters too.
std::string OrvaneAgi::argumentCommand(const char* prefix, const std::string& argument, const std::string& suffix) {
  if (needsQuotes(argument)) return quotedCommand(prefix, argument, suffix.c_str());
  return StringTools::format("%s %s%s", prefix, argument.c_str(), suffix.c_str());
}

bool OrvaneAgi::exec(const char* format, ...) {
  if (format == nullptr) return false;
  ORVANE_FORMAT_ARGUMENTS(command, format);
  return cmd(command);
}

void OrvaneAgi::verbose(const char* format, ...) {
  if (format == nullptr) return;
  ORVANE_FORMAT_ARGUMENTS(text, format);
  cmd(quotedCommand("VERBOSE", text, " 1"));
}

void OrvaneAgi::noop(const char* format, ...) {
  if (format == nullptr) return;
  ORVANE_FORMAT_ARGUMENTS(text, format);
  cmd(quotedCommand("EXEC NoOp", text, " 1"));
}

// Returns a new response that the caller owns, or nullptr for a NULL format, a caller who hung up,
// or a reply that evaluateText rejects. Success is cmd's result: false for a 5xx reply.
OrvaneAgiResponse* OrvaneAgi::evaluate(const char* format, ...) {
  if (format == nullptr) return nullptr;
  ORVANE_FORMAT_ARGUMENTS(command, format);
  std::string text;
  bool success = false;
  // Nothing answered: no data, never the data of an earlier command.
  if (!receive(command, text, success)) return nullptr;
  std::unique_ptr<OrvaneAgiResponse> response(new OrvaneAgiResponse());
  response->setSuccess(success);
  try {
    evaluateText(text, *response);
  } catch (const OrvaneAgiException&) {
    return nullptr;
  }
  return response.release();
}

// The reply is copied before the verbose call below, because verbose sends a command of its own
// that overwrites result_ and endOfInput_.
bool OrvaneAgi::receive(const std::string& command, std::string& text, bool& success) {
  success = cmd(command);
  text = result_;
  const bool answered = !endOfInput_;
  verbose("Real Asterisk Data Received:[%s]", text.c_str());
  return answered;
}

// Splits a reply into a code and data. A text with no blank, such as "0", is all data with code 0.
// Otherwise the first character gives the code, and later words are joined: parenthesised words
// each get a leading blank. So "1 (a b)" gives code 1 and data "a b". A bare word holding '='
// throws.
void OrvaneAgi::evaluateText(const std::string& text, OrvaneAgiResponse& response) {
  if (text.find(' ') == std::string::npos) {
    response.setData(text.c_str());
    response.setCode(0);
    return;
  }
  if (text.find(" (timeout)") != std::string::npos) {
    std::string data = text.substr(0, text.find('('));
    StringTools::trim(data);
    response.setData(data.c_str());
    response.setCode(0);
    return;
  }
  std::string first = text.substr(0, 1);
  StringTools::trim(first, " ()");
  if (first == "-") throw OrvaneAgiException(400, "Multiline response is not supported yet");
  response.setCode(!first.empty() && first[0] >= '0' && first[0] <= '9' ? first[0] - '0' : 0);

  std::string output;
  bool inside = false;
  const std::string rest = text.substr(1);
  std::string::size_type start = 0;
  while (start <= rest.size()) {
    std::string::size_type blank = rest.find(' ', start);
    if (blank == std::string::npos) blank = rest.size();
    std::string token = rest.substr(start, blank - start);
    start = blank + 1;
    if (token.empty()) continue;
    const bool closes = token.back() == ')';
    if (inside || token[0] == '(') {
      std::string inner = token;
      StringTools::trim(inner, " ()");
      output += " " + inner;
      inside = !closes;
    } else {
      if (token.find('=') != std::string::npos) {
        throw OrvaneAgiException(400, "Response set value not supporter yet");
      }
      output += token;
    }
  }
  StringTools::trim(output);
  response.setData(output.c_str());
}

bool OrvaneAgi::setLanguage(const char* language) {
  if (language == nullptr) {
    verbose("Failure on set language, language is null");
    return false;
  }
  verbose("Changing language to %s", language);
  return cmd(argumentCommand("EXEC Set", std::string("CHANNEL(language)=") + language, ""));
}

void OrvaneAgi::hangup() { cmd("HANGUP"); }

bool OrvaneAgi::answer() {
  verbose("Answer");
  return cmd("ANSWER");
}

bool OrvaneAgi::sayDigits(const char* digits) {
  if (digits == nullptr) return false;
  return cmd(argumentCommand("SAY DIGITS", digits, " #"));
}

bool OrvaneAgi::sayNumber(const char* number) {
  if (number == nullptr) return false;
  return cmd(argumentCommand("SAY NUMBER", number, " #"));
}

bool OrvaneAgi::dial(const char* dialString) {
  if (dialString == nullptr) return false;
  return cmd(argumentCommand("EXEC DIAL", dialString, ""));
}

bool OrvaneAgi::sayTime(const char* time) {
  if (time == nullptr) return false;
  // SAY TIME takes seconds since the epoch and escape digits.
  if (strcasecmp(time, "NOW") == 0) {
    return exec("SAY TIME %lld #", static_cast<long long>(std::time(nullptr)));
  }
  return cmd(argumentCommand("SAY TIME", time, " #"));
}

// Returns nullptr when the command gets no answer, fails, or gets a reply that variableValue
// cannot read.
char* OrvaneAgi::getVariable(const char* name) {
  if (name == nullptr) return nullptr;
  std::string text;
  bool success = false;
  std::string value;
  if (!receive(argumentCommand("GET VARIABLE", name, ""), text, success) || !success ||
      !variableValue(text, value)) {
    verbose("Failure on get from asterisk variable: %s", name);
    return nullptr;
  }
  verbose("Success on get from asterisk variable: %s -> %s", name, value.c_str());
  return strdup(value.c_str());
}

bool OrvaneAgi::variableValue(const std::string& text, std::string& value) {
  // Asterisk sends the value as it is: "1 (John (Office))", "1 (a  b)".
  const std::string::size_type open = text.find('(');
  if (open != std::string::npos) {
    const std::string::size_type close = text.rfind(')');
    // Takes everything between the first '(' and the last ')', so "1 (John (Office))" gives "John
    // (Office)". With no ')' after the '(' the rest of the text is taken.
    value = text.substr(open + 1, close != std::string::npos && close > open ? close - open - 1 : std::string::npos);
    return true;
  }
  // An unset variable: "0".
  OrvaneAgiResponse response;
  try {
    evaluateText(text, response);
  } catch (const OrvaneAgiException&) {
    return false;
  }
  if (response.getData() == nullptr) return false;
  value = response.getData();
  return true;
}

bool OrvaneAgi::setVariable(const char* name, const char* value) {
  if (name == nullptr) return false;
  // One quoted argument: Asterisk splits an unquoted one at blanks.
  std::string assignment = std::string(name) + "=" + (value != nullptr ? value : "");
  return cmd(quotedCommand("EXEC Set", assignment, ""));
}

bool OrvaneAgi::transfer(const char* destination) {
  if (destination == nullptr) return false;
  setTerminated(true);
  return cmd(argumentCommand("EXEC Transfer", destination, ""));
}

// Sends one WAIT FOR DIGIT at a time, whose reply is the key's character code (49 for '1'). It
// stops at maximum keys, at the terminator (which is not kept), or at a wait with no key. On
// failure, the keys read so far are still put in out and the result is false.
bool OrvaneAgi::getDtmf(std::string& out, int maximum, int timeout, char terminator) {
  std::string keys;
  char last = '\0';
  bool hasLast = false;
  try {
    while (static_cast<int>(keys.size()) != maximum && !(hasLast && last == terminator)) {
      if (!exec("WAIT FOR DIGIT %d", timeout)) throw OrvaneAgiException(500, "Failure on read dtmf digit");
      errno = 0;
      char* end = nullptr;
      long code = std::strtol(result_.c_str(), &end, 10);
      if (result_.empty() || *end != '\0' || errno != 0 || code < 0 || code > 255) {
        // -1 (failure or hang-up), nothing or no number.
        throw OrvaneAgiException(500, "Failure on read dtmf digit");
      }
      if (code == 0) break;  // no key before the timeout: the wait ends
      last = static_cast<char>(code);
      hasLast = true;
      if (last == terminator) break;
      keys += last;
      if (keys.size() == 16) throw OrvaneAgiException(500, "Limit attempt of x");
    }
  } catch (const OrvaneAgiException&) {
    out = keys;
    return false;
  }
  out = keys;
  noop("%s", keys.c_str());
  return true;
}

// The last parameter is unused. The digits are returned strdup'ed, or nullptr when the reply is
// missing, failed or has no data.
char* OrvaneAgi::input(const char* name, int maximum, int timeout, const char* prompt, int) {
  if (name == nullptr) return nullptr;
  // An empty prompt must still be one argument, or the time-out is read as
  // the file name.
  // Milliseconds, held to the range of int for a time-out of any size.
  const int wait = NumberTools::clamp(static_cast<long long>(timeout) * 1000);
  // The prompt command is passed as a "%s" argument, so a '%' in the prompt is not read as a
  // format.
  const std::unique_ptr<OrvaneAgiResponse> response(
      prompt != nullptr && prompt[0] != '\0'
          ? evaluate("%s", argumentCommand("GET DATA", prompt, StringTools::format(" %d %d", wait, maximum)).c_str())
          : evaluate("GET DATA \"\" %d %d", wait, maximum));
  if (response == nullptr || !response->isSuccess() || response->getData() == nullptr) {
    verbose("Failure on get from asterisk variable: %s", name);
    return nullptr;
  }
  const char* digits = response->getData();
  verbose("Success on get from asterisk variable: %s -> %s", name, digits);
  return strdup(digits);
}

// Returns 1 when agi_version is absent. Otherwise a major version of 2 or more is returned, and
// below that the minor number: "13.4.0" gives 13, "1.6.2" gives 6.
int OrvaneAgi::getAsteriskVersion() {
  std::map<std::string, std::string>::const_iterator found = environment_.find("agi_version");
  if (found == environment_.end()) return 1;
  // "major.minor...": a major number that cannot be read, also one beyond
  // an int's range, gives 0; a minor number beyond that range counts as none.
  int major = 0;
  int minor = 0;
  const char* end = nullptr;
  if (!readVersionNumber(found->second.c_str(), major, end)) return 0;
  if (*end == '.' && !readVersionNumber(end + 1, minor, end)) minor = 0;
  return major >= 2 ? major : minor;
}

// Fails on no digits, on an ERANGE overflow, or on a value outside int. end is set in every case
// to where strtol stopped.
bool OrvaneAgi::readVersionNumber(const char* text, int& number, const char*& end) {
  char* after = nullptr;
  errno = 0;
  const long value = std::strtol(text, &after, 10);
  end = after;
  if (after == text || errno == ERANGE || value < INT_MIN || value > INT_MAX) return false;
  number = static_cast<int>(value);
  return true;
}

const char* OrvaneAgi::getAsteriskVariable(const char* name) {
  if (name == nullptr) return nullptr;
  std::map<std::string, std::string>::const_iterator found = environment_.find(name);
  return found != environment_.end() ? found->second.c_str() : nullptr;
}

bool OrvaneAgi::playback(const char* file) {
  if (file == nullptr) return false;
  verbose("Playback: %s", file);
  return cmd(quotedCommand("EXEC Playback", file, ""));
}

bool OrvaneAgi::background(const char* file) {
  if (file == nullptr) return false;
  verbose("Background: %s", file);
  return cmd(quotedCommand("EXEC Background", file, ""));
}

bool OrvaneAgi::jump(const char* label) {
  if (label == nullptr) return false;
  const char* context = getDefaultContext() != nullptr ? getDefaultContext() : DEFAULT_CONTEXT;
  return goTo(context, label, "s");
}

bool OrvaneAgi::goTo(const char* context, const char* extension, const char* priority) {
  if (!checkGotoTarget(context, extension)) return false;
  // Versions below 6 separate arguments with '|', later ones with ','; so context "main",
  // extension "100" and priority "1" give main,100,1 on version 13.
  const std::string separator(1, getAsteriskVersion() < 6 ? '|' : ',');
  // One argument of the Goto application: context, extension and priority.
  const std::string target = std::string(context != nullptr ? context : "") + separator +
                             (extension != nullptr ? extension : "") + separator + (priority != nullptr ? priority : "");
  return cmd(argumentCommand("EXEC Goto", target, ""));
}
