/*
 * Command-line entry point: it reads -v/--version or -c/--config, loads the configuration from the
 * given path and runs every query trigger through the controller. Any failure prints its message
 * on stderr and exits with status 1.
 */
#include <getopt.h>

#include <cstdio>
#include <exception>
#include <string>

#include "dbsync/Configuration.h"
#include "dbsync/DbSyncController.h"
#include "dbsync/OrvaneDbSyncException.h"

namespace {

// The configuration path is held like a 1024-byte buffer.
const std::string::size_type kPathLimit = 1023;

const option kOptions[] = {
    {"version", no_argument, nullptr, 'v'},
    {"config", required_argument, nullptr, 'c'},
    {nullptr, 0, nullptr, 0},
};

void writeBanner() {
  std::fprintf(stderr, "            Vexorn Orvane AGI %s (cli)\n", ORVANE_VERSION);
  std::fputs("            Custom Application to Asterisk Integrations\n", stderr);
  std::fputs("            \tmode standard-alone tempory dist\n", stderr);
}

}  // namespace

int main(int argc, char* argv[]) {
  Configuration configuration;
  DbSyncController controller;
  std::string path;
  try {
    int option;
    // -v returns before any configuration is read, even when -c comes first.
    while ((option = getopt_long(argc, argv, "vc:", kOptions, nullptr)) != -1) {
      switch (option) {
        case 'v':
          writeBanner();
          return 0;
        case 'c':
          // A path longer than 1023 characters is cut to that length; a later -c replaces an
          // earlier one.
          path.assign(optarg, 0, kPathLimit);
          break;
        default:
          // getopt_long returns '?' both for an unknown option and for -c without its argument;
          // optopt holds the option character.
          throw OrvaneDbSyncException(500, "Unknown option: `%c'", optopt);
      }
    }
    if (!configuration.load(path.c_str())) throw OrvaneDbSyncException(500, "Failure on load configuration");
    std::fputs("Configuration is loaded\r\n", stdout);
    if (!controller.execute(&configuration)) throw OrvaneDbSyncException(500, "Failure on execute query");
    std::fputs("Execution is completed\r\n", stdout);
  } catch (const std::exception& failure) {
    // stdout is flushed first, so its progress lines come before the error when both streams go to
    // one place.
    std::fflush(stdout);
    std::fprintf(stderr, "%s\r\n", failure.what());
    return 1;
  }
  return 0;
}
