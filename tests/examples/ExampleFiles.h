#ifndef ORVANE_TESTS_EXAMPLES_EXAMPLEFILES_H
#define ORVANE_TESTS_EXAMPLES_EXAMPLEFILES_H

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The bytes of a sample file: `name` under examples/ (ORVANE_EXAMPLES), or
// an absolute path; empty when it cannot be read.
inline std::string exampleText(const std::string& name) {
  std::ifstream file(name[0] == '/' ? name : std::string(ORVANE_EXAMPLES) + "/" + name);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Whether `wanted` appear in `lines` in this order, other lines between.
inline bool inOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
  std::vector<std::string>::const_iterator at = lines.begin();
  for (const std::string& line : wanted) {
    at = std::find(at, lines.end(), line);
    if (at == lines.end()) return false;
    ++at;
  }
  return true;
}

#endif
