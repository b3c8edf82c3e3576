#ifndef ORVANE_AGI_AGI_H
#define ORVANE_AGI_AGI_H

#include <iostream>
#include <map>
#include <string>

namespace nanoagi {

// The AGI channel: reads the environment block at construction, then
// performs one command/reply exchange at a time.
class AGI {
 public:
  // Bounds of the environment block, far above the few dozen short lines
  // Asterisk writes: lines before the empty line that ends it, and bytes
  // with their line ends.
  static constexpr size_t MAX_ENVIRONMENT_LINES = 1024;
  static constexpr size_t MAX_ENVIRONMENT_BYTES = 1024 * 1024;

  // Both read the environment block; a block beyond its bounds throws
  // OrvaneAgiException 413, and nothing more is read.
  AGI();
  // Channel over other streams than the process's standard ones.
  AGI(std::istream& in, std::ostream& out);

  // Reads the environment block into `environment`; throws as the
  // constructors do.
  void rcin(std::map<std::string, std::string>& environment);
  static bool split(const std::string& line, std::map<std::string, std::string>& environment);
  static void trim(std::string& text);

  // One exchange: writes the command line, reads its reply and sets
  // `result` to the text it carries: what follows the first '=' of a "2xx"
  // reply, what follows the code of a "5xx" one, and the empty text for any
  // other reply. False for a failure reply ("5xx").
  bool wcout(const std::string& command, std::string& result);
  bool cmd(const std::string& command);
  bool cmd(const std::string& command, bool flag);

 protected:
  std::map<std::string, std::string> environment_;
  std::string result_;
  // Whether the last exchange met the end of input instead of a reply.
  bool endOfInput_ = false;

 private:
  bool readLine(std::string& line);
  // Reads a line as readLine does, consuming at most `budget` bytes (and
  // taking what it consumed off it). False at the end of input before any
  // byte, and when the budget ends before the line does.
  bool readLine(std::string& line, size_t& budget);

  std::istream& in_;
  std::ostream& out_;
};

}  // namespace nanoagi

#endif
