#include "module/ModuleIvr.h"

#include <getopt.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "agi/DebuggerTools.h"
#include "agi/OrvaneAgi.h"
#include "agi/OrvaneAgiEmulator.h"
#include "agi/OrvaneAgiException.h"

namespace {

// The module may rename itself while it runs.
const char* nameOf(const IModuleIvr& module) {
  return module.getName() != nullptr ? module.getName() : "";
}

}  // namespace

ModuleIvr::ModuleIvr() = default;

ModuleIvr::~ModuleIvr() {
  // The hook must not keep pointing at a runner that is gone.
  if (DebuggerTools::getImpl() == this) DebuggerTools::setImpl(nullptr);
}

void ModuleIvr::notice(const char* text) {
  if (text == nullptr || agi == nullptr) return;
  agi->verbose("%s", text);
}

void ModuleIvr::usage(const char* version) {
  std::fprintf(stderr, "            Vexorn Orvane AGI %s (cli)\n", version);
  std::fprintf(stderr, "            Custom Application to Asterisk Integrations\n");
  std::fprintf(stderr, "            \tmode addon dorvik\n");
}

int ModuleIvr::fail(const char* message) {
  if (agi != nullptr) {
    try {
      agi->verbose("%s", message);
    } catch (...) {
      // The channel itself failed; the status still tells.
    }
  } else {
    std::fprintf(stderr, "%s\n", message);
  }
  agi.reset();
  return 1;
}

int ModuleIvr::execute(int argc, char** argv, IModuleIvr& module) {
  static const struct option options[] = {
      {"version", no_argument, nullptr, 'v'},
      {"emulator", no_argument, nullptr, 'e'},
      {"robot", required_argument, nullptr, 'r'},
      {nullptr, 0, nullptr, 0},
  };
  bool emulator = false;
  bool hasRobot = false;
  std::string robot;
  int option;
  while ((option = getopt_long(argc, argv, "evr:", options, nullptr)) != -1) {
    switch (option) {
      case 'v':
        usage(ORVANE_VERSION);
        return 0;
      case 'e':
        emulator = true;
        break;
      case 'r':
        robot = optarg;
        hasRobot = true;
        break;
      default:
        std::fprintf(stderr, "Unknown option: `%c'\n", optopt);
        return 1;
    }
  }

  try {
    if (emulator) {
      std::unique_ptr<OrvaneAgiEmulator> emulated(new OrvaneAgiEmulator());
      if (hasRobot) emulated->loadRobot(robot.c_str());
      agi = std::move(emulated);
    } else {
      agi.reset(new OrvaneAgi());
    }

    const char* destination = nullptr;
    const char* configuration = nullptr;
    int next = optind;
    if (next < argc) {
      if (std::strstr(argv[next], ".json") != nullptr) {
        destination = "";
        configuration = argv[next++];
      } else {
        destination = argv[next++];
        if (next < argc) configuration = argv[next++];
      }
    }
    for (; next < argc; ++next) module.onReadArgument(argv[next]);

    try {
      agi->verbose("Agi is loaded in mode %s", emulator ? "emulator" : "normal");
      DebuggerTools::setImpl(this);
      if (destination != nullptr) {
        agi->verbose("Agi starting to destination %s", destination);
        module.setDestination(*agi, destination);
      }
      if (configuration != nullptr) {
        agi->verbose("Agi starting configuration with file %s", configuration);
        module.loadConfiguration(*agi, configuration);
      }
      agi->verbose("Player is a native ivr module by %s", nameOf(module));
      module.play(*agi);
      agi->verbose("Player finished by %s", nameOf(module));
    } catch (const OrvaneAgiException& e) {
      return fail(e.what());
    }
  } catch (const std::exception& e) {
    return fail(e.what());
  } catch (...) {
    return fail("unknown exception");
  }
  agi.reset();
  return 0;
}
