/*
 * Builds bash command lines around argv. One runs it under the silent-resolver script; the other
 * first writes a start stamp, which secondsSinceStart turns into elapsed seconds.
 */
#include "SilentResolver.h"

#include <chrono>

std::vector<std::string> withSilentResolver(const std::vector<std::string>& argv) {
  std::vector<std::string> command = {"/bin/bash", ORVANE_SILENT_RESOLVER_SCRIPT};
  command.insert(command.end(), argv.begin(), argv.end());
  return command;
}

std::vector<std::string> writingStartTime(const std::vector<std::string>& argv) {
  std::vector<std::string> command = {"/bin/bash", "-c", "date +%s%N >&2 && exec \"$0\" \"$@\""};
  command.insert(command.end(), argv.begin(), argv.end());
  return command;
}

double secondsSinceStart(const std::string& errorOutput) {
  const long long now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  // stoll reads the stamp's digits and stops at the newline, so a stamp 2,500,000,000 ns before
  // now gives 2.5.
  return static_cast<double>(now - std::stoll(errorOutput)) / 1e9;
}
