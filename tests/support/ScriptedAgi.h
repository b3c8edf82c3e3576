#ifndef ORVANE_TESTS_SUPPORT_SCRIPTEDAGI_H
#define ORVANE_TESTS_SUPPORT_SCRIPTEDAGI_H

#include <sstream>
#include <string>
#include <vector>

#include "AgiPeer.h"
#include "agi/OrvaneAgi.h"

// An OrvaneAgi over string streams: the environment block and the replies
// are fed in advance, the command lines are read back afterwards.
class ScriptedAgi {
 public:
  ScriptedAgi(const std::string& environment, const std::vector<std::string>& replies)
      : in_(environment + "\n" + join(replies)), agi_(in_, out_) {}

  OrvaneAgi& agi() { return agi_; }

  std::vector<std::string> lines() const {
    std::vector<std::string> result;
    std::istringstream text(out_.str());
    std::string line;
    while (std::getline(text, line)) result.push_back(line);
    return result;
  }

  // The texts of the VERBOSE commands written so far.
  std::vector<std::string> verboseTexts() const {
    AgiCall call;
    call.lines = lines();
    return call.verboseTexts();
  }

 private:
  static std::string join(const std::vector<std::string>& replies) {
    std::string text;
    for (const std::string& reply : replies) text += reply + "\n";
    return text;
  }

  std::istringstream in_;
  std::ostringstream out_;
  OrvaneAgi agi_;
};

#endif
