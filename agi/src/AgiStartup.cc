/*
 * Turns the command line into startup settings and builds the matching AGI front end. readOptions
 * must run first: it fills the emulator flag, the robot name, the exit status and the leftover
 * arguments, which the other methods then read.
 */
#include "agi/AgiStartup.h"

#include <getopt.h>

#include <cstdio>
#include <cstring>

#include "agi/OrvaneAgi.h"
#include "agi/OrvaneAgiEmulator.h"

namespace {

const struct option myOptions[] = {{"version", no_argument, nullptr, 'v'},
                                   {"emulator", no_argument, nullptr, 'e'},
                                   {"robot", required_argument, nullptr, 'r'},
                                   {nullptr, 0, nullptr, 0}};

// The options "evr:"; the leading '+' ends the options at the first
// argument that is no option instead of looking for options after it.
const char* const kShortOptions = "+evr:";

}  // namespace

AgiStartup::AgiStartup(void (*usage)(const char* version)) : usage_(usage) {}

// Returns false when the program should stop at once, with exitStatus_ set to 0 for the version
// and 1 for a bad option. Example: "-e -r bot a -- b" sets emulator mode and robot "bot", and
// leaves the arguments a and b.
bool AgiStartup::readOptions(int argc, char** argv) {
  const char* robotArgument = nullptr;
  int option;
  while ((option = getopt_long(argc, argv, kShortOptions, myOptions, nullptr)) != -1) {
    switch (option) {
      case 'v':
        usage_(ORVANE_VERSION);
        exitStatus_ = 0;
        return false;
      case 'e':
        emulator_ = true;
        break;
      case 'r':
        robot_ = optarg;
        robotArgument = optarg;
        hasRobot_ = true;
        break;
      // getopt_long returns '?' for an option it does not know or for -r given without its value.
      default:
        std::fprintf(stderr, "Unknown option: `%c'\n", optopt);
        exitStatus_ = 1;
        return false;
    }
  }
  // A "--" that ended the options has been taken by getopt already (unless
  // it was the robot's name).
  bool dashesDropped = optind > 1 && argv[optind - 1] != robotArgument && std::strcmp(argv[optind - 1], "--") == 0;
  // Only one "--" is dropped, so a second one, or one after getopt took the first, stays an
  // argument.
  arguments_.clear();
  for (int i = optind; i < argc; ++i) {
    if (!dashesDropped && std::strcmp(argv[i], "--") == 0) {
      dashesDropped = true;
      continue;
    }
    arguments_.emplace_back(argv[i]);
  }
  return true;
}

int AgiStartup::exitStatus() const { return exitStatus_; }

bool AgiStartup::isEmulator() const { return emulator_; }

const std::vector<std::string>& AgiStartup::getArguments() const { return arguments_; }

// The robot is loaded only in emulator mode and only when -r was given.
std::unique_ptr<OrvaneAgiImpl> AgiStartup::createAgi() const {
  if (!emulator_) return std::unique_ptr<OrvaneAgiImpl>(new OrvaneAgi());
  std::unique_ptr<OrvaneAgiEmulator> emulator(new OrvaneAgiEmulator());
  if (hasRobot_) emulator->loadRobot(robot_.c_str());
  return std::unique_ptr<OrvaneAgiImpl>(std::move(emulator));
}

// The banner goes to stderr, so it never mixes with the AGI command lines written to standard
// output.
void AgiStartup::printBanner(const char* version, const char* mode) {
  std::fprintf(stderr, "            Vexorn Orvane AGI %s (cli)\n", version);
  std::fprintf(stderr, "            Custom Application to Asterisk Integrations\n");
  std::fprintf(stderr, "            \t%s\n", mode);
}
