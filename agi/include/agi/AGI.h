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
  AGI();
  // Channel over other streams than the process's standard ones.
  AGI(std::istream& in, std::ostream& out);

  void rcin(std::map<std::string, std::string>& environment);
  static bool split(const std::string& line, std::map<std::string, std::string>& environment);
  static void trim(std::string& text);

  // One exchange: writes the command line, reads its reply and updates
  // `result` with the text it carries. False for a failure reply ("5xx").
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

  std::istream& in_;
  std::ostream& out_;
};

}  // namespace nanoagi

#endif
