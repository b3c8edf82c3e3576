#ifndef ORVANE_TESTS_PROCESSRUN_H
#define ORVANE_TESTS_PROCESSRUN_H

#include <string>
#include <vector>

// What a finished child process left.
struct ProcessResult {
  int exitStatus = -1;  // exit code, or 128 + signal
  std::string output;   // standard output
  std::string error;    // standard error
};

// Runs `argv` to its end with exactly the environment `environment`
// ("NAME=value" entries; the test's own environment is not passed on) and
// `input` on standard input.
ProcessResult runProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment,
                         const std::string& input = "");

#endif
