#include "SilentResolver.h"

std::vector<std::string> withSilentResolver(const std::vector<std::string>& argv) {
  std::vector<std::string> command = {"/bin/bash", ORVANE_SILENT_RESOLVER_SCRIPT};
  command.insert(command.end(), argv.begin(), argv.end());
  return command;
}
