#include "agi/AGI.h"

#include <limits>

#include "agi/OrvaneAgiException.h"
#include "agi/StringTools.h"

namespace nanoagi {

namespace {

const std::string::size_type kMaximumLine = 65536;

}  // namespace

AGI::AGI() : AGI(std::cin, std::cout) {}

AGI::AGI(std::istream& in, std::ostream& out) : in_(in), out_(out) { rcin(environment_); }

void AGI::rcin(std::map<std::string, std::string>& environment) {
  environment.clear();
  std::string line;
  size_t lines = 0;
  size_t budget = MAX_ENVIRONMENT_BYTES;
  while (readLine(line, budget)) {
    if (line.empty()) return;
    if (++lines > MAX_ENVIRONMENT_LINES) break;
    split(line, environment);
  }
  if (lines > MAX_ENVIRONMENT_LINES || budget == 0) {
    environment.clear();
    throw OrvaneAgiException(413, "Failure on read AGI environment: more than %zu lines or %zu bytes",
                             MAX_ENVIRONMENT_LINES, MAX_ENVIRONMENT_BYTES);
  }
}

bool AGI::split(const std::string& line, std::map<std::string, std::string>& environment) {
  std::string::size_type colon = line.find(':');
  if (colon == std::string::npos) return false;
  std::string value = line.substr(colon + 1);
  trim(value);
  environment[line.substr(0, colon)] = value;
  return true;
}

void AGI::trim(std::string& text) { StringTools::trim(text); }

bool AGI::readLine(std::string& line) {
  size_t budget = std::numeric_limits<size_t>::max();
  return readLine(line, budget);
}

bool AGI::readLine(std::string& line, size_t& budget) {
  // A line longer than any Asterisk writes is cut, so a broken peer cannot
  // grow the process without bound; the rest of it up to the line end is
  // read and dropped.
  line.clear();
  std::streambuf* input = in_.rdbuf();
  bool read = false;
  while (budget > 0) {
    const int c = input->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      in_.setstate(std::ios::eofbit);
      return read;
    }
    --budget;
    read = true;
    if (c == '\n') return true;
    if (line.size() < kMaximumLine) line.push_back(static_cast<char>(c));
  }
  return false;
}

bool AGI::wcout(const std::string& command, std::string& result) {
  // A line break inside a text would end the command early and let the rest
  // run as a command of its own.
  std::string lineOut = command;
  for (char& c : lineOut) {
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  }
  out_ << lineOut << '\n';
  out_.flush();

  std::string reply;
  if (!readLine(reply)) {
    // End of input: the caller has gone. Counts as success, carries no data.
    endOfInput_ = true;
    result.clear();
    return true;
  }
  endOfInput_ = false;
  if (reply[0] == '2') {
    // A success reply without "result=" carries no data, never the data
    // of an earlier command.
    std::string::size_type equals = reply.find('=');
    result = equals != std::string::npos ? reply.substr(equals + 1) : std::string();
    return true;
  }
  if (reply[0] == '5') {
    result = reply.size() > 4 ? reply.substr(4) : std::string();
    if (reply.size() > 3 && reply[3] == '-') {
      // Multi-line reply: its lines up to the closing "<code> " line belong
      // to this command.
      const std::string last = reply.substr(0, 3) + " ";
      std::string more;
      while (readLine(more) && more.compare(0, last.size(), last) != 0) {
      }
    }
    return false;
  }
  // Any other line (an empty one, "100 Trying") carries no result either.
  result.clear();
  return true;
}

bool AGI::cmd(const std::string& command) { return wcout(command, result_); }

bool AGI::cmd(const std::string& command, bool) { return wcout(command, result_); }

}  // namespace nanoagi
