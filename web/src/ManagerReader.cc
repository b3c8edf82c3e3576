/*
 * Reads replies of the manager's line protocol from a socket into a buffer, under a deadline. A
 * message is a run of header lines ended by an empty line. readResponse skips every message that
 * does not begin with "Response:" and hands the first one that does to readReply. readReply
 * returns that message's lines without line endings. value and isSuccess read headers from those
 * lines.
 */
#include "web/ManagerReader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace {

const char kResponse[] = "Response:";

}  // namespace

bool ManagerReader::fill() {
  char chunk[1024];
  for (;;) {
    if (!deadline_.wait(descriptor_, POLLIN)) return false;
    const ssize_t n = ::read(descriptor_, chunk, sizeof(chunk));
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<size_t>(n));
    return true;
  }
}

// Stops once the buffer holds count bytes or one whole line, which is enough to compare a line's
// start with a prefix.
bool ManagerReader::fillLineStart(size_t count) {
  while (buffer_.size() < count && buffer_.find('\n') == std::string::npos) {
    if (!fill()) return false;
  }
  return true;
}

bool ManagerReader::skipFrame() {
  // Only the length of the line being dropped is kept, and whether it was
  // a lone CR so far: the frame ends at an empty line.
  size_t length = 0;
  bool carriageReturn = false;
  for (;;) {
    for (size_t i = 0; i < buffer_.size(); ++i) {
      if (buffer_[i] != '\n') {
        carriageReturn = buffer_[i] == '\r';
        ++length;
      } else if (length == 0 || (length == 1 && carriageReturn)) {
        buffer_.erase(0, i + 1);
        return true;
      } else {
        length = 0;
      }
    }
    // Everything read so far was line content, so it is dropped, and only the counters carry over
    // into the next read.
    buffer_.clear();
    if (!fill()) return false;
  }
}

bool ManagerReader::readLine(std::string& line) {
  for (;;) {
    const size_t end = buffer_.find('\n');
    if (end != std::string::npos && end <= MAX_LINE) {
      line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    // A line longer than MAX_LINE fails instead of growing the buffer without end.
    if (buffer_.size() > MAX_LINE || !fill()) return false;
  }
}

bool ManagerReader::readReply(std::vector<std::string>& lines) {
  lines.clear();
  std::string line;
  while (lines.size() < MAX_LINES) {
    if (!readLine(line)) return false;
    if (line.empty()) return true;
    lines.push_back(line);
  }
  return false;
}

bool ManagerReader::readResponse(std::vector<std::string>& lines) {
  // An event can carry a "Response:" header too, but never first. The
  // bounds of a reply apply to the reply alone: events are skipped.
  const size_t prefix = sizeof(kResponse) - 1;
  for (;;) {
    if (!fillLineStart(prefix)) return false;
    if (buffer_.compare(0, prefix, kResponse) == 0) return readReply(lines);
    if (!skipFrame()) return false;
  }
}

bool ManagerReader::isSuccess(const std::vector<std::string>& lines) {
  return !lines.empty() && lines[0] == "Response: Success";
}

std::string ManagerReader::value(const std::vector<std::string>& lines, const std::string& name) {
  for (const std::string& line : lines) {
    if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 && line[name.size()] == ':') {
      const size_t start = line.find_first_not_of(' ', name.size() + 1);
      return start == std::string::npos ? "" : line.substr(start);
    }
  }
  return "";
}
