#ifndef ORVANE_TESTS_ANOTHERUSER_H
#define ORVANE_TESTS_ANOTHERUSER_H

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

// A file left by another user, as a configuration tried as root leaves its
// log file for the programs Asterisk runs: read-only to the program that
// runs `command`. The file is made read-only (0444) and its folder open to
// all (0755); a test run as root, which may write any file, runs the
// program as "nobody" (setpriv) instead, so the file is another user's.
class AnotherUser {
 public:
  // Makes `file` (created when missing) read-only, its folder `folder`
  // readable and passable by everyone.
  static void leaveFile(const std::string& folder, const std::string& file) {
    if (::access(file.c_str(), F_OK) != 0) {
      FILE* created = std::fopen(file.c_str(), "w");
      if (created != nullptr) std::fclose(created);
    }
    ::chmod(file.c_str(), 0444);
    ::chmod(folder.c_str(), 0755);
  }

  // `command` as run by a user that owns none of the files the test made.
  // The first word of `command` is a path.
  static std::vector<std::string> run(std::vector<std::string> command) {
    if (::geteuid() != 0) return command;
    const std::vector<std::string> drop = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    command.insert(command.begin(), drop.begin(), drop.end());
    return command;
  }
};

#endif
