#include "web/ManagerReader.h"

#include <unistd.h>

#include <cerrno>

bool ManagerReader::fill() {
  char chunk[1024];
  for (;;) {
    const ssize_t n = ::read(descriptor_, chunk, sizeof(chunk));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<size_t>(n));
    return true;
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

bool ManagerReader::isSuccess(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (line == "Response: Success") return true;
  }
  return false;
}
