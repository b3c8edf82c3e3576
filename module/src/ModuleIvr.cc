/*
 * Runs one native IVR module. execute reads the options, creates the AGI object, splits the
 * positional arguments into destination, configuration file and extra arguments, then calls
 * setDestination, loadConfiguration and play in that order. Failures are turned into status 1. The
 * runner also receives notices and forwards them to the AGI verbose channel while the AGI object
 * exists.
 */
#include "module/ModuleIvr.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "agi/AgiStartup.h"
#include "agi/NoticeReceiverGuard.h"
#include "agi/OrvaneAgiException.h"

namespace {

// The mode text shown in the version banner.
const char* const kBannerMode = "mode addon dorvik";

// The module may rename itself while it runs.
const char* nameOf(const IModuleIvr& module) {
  // Read again at each use; a NULL name is printed as empty text.
  return module.getName() != nullptr ? module.getName() : "";
}

}  // namespace

ModuleIvr::ModuleIvr() = default;

ModuleIvr::~ModuleIvr() = default;

void ModuleIvr::notice(const char* text) {
  // Notices arriving before the AGI object is created, or after it is reset, are dropped.
  if (text == nullptr || agi == nullptr) return;
  // Passing the text through "%s" keeps any '%' in it from being read as a format.
  agi->verbose("%s", text);
}

void ModuleIvr::usage(const char* version) { AgiStartup::printBanner(version, kBannerMode); }

int ModuleIvr::fail(const char* message) {
  if (agi != nullptr) {
    // Reporting can itself throw; that exception is swallowed so the status 1 is still returned.
    try {
      agi->verbose("%s", message);
    } catch (...) {
      // The channel itself failed; the status still tells.
    }
  } else {
    std::fprintf(stderr, "%s\n", message);
  }
  // Deletes the AGI object on the failure path as well, so later notices are dropped.
  agi.reset();
  return 1;
}

int ModuleIvr::execute(int argc, char** argv, IModuleIvr& module) {
  AgiStartup startup(usage);
  // An option error returns whatever exit status the startup object reports.
  if (!startup.readOptions(argc, argv)) return startup.exitStatus();

  try {
    agi = startup.createAgi();

    // The destination, then the configuration file; a first argument naming
    // a ".json" file is the configuration file of an empty destination.
    const std::vector<std::string>& arguments = startup.getArguments();
    const char* destination = nullptr;
    const char* configuration = nullptr;
    size_t next = 0;
    if (next < arguments.size()) {
      // Any occurrence of ".json" counts, anywhere in the text. For ["conf.json"] the destination
      // is "" and the configuration file is "conf.json". For ["sales", "conf.json", "x"] the
      // destination is "sales", the configuration file is "conf.json", and "x" goes to
      // onReadArgument.
      if (arguments[next].find(".json") != std::string::npos) {
        destination = "";
        configuration = arguments[next++].c_str();
      } else {
        destination = arguments[next++].c_str();
        if (next < arguments.size()) configuration = arguments[next++].c_str();
      }
    }
    // Extra arguments reach the module before setDestination. The pointers point into the
    // startup's argument vector, which outlives this block.
    for (; next < arguments.size(); ++next) module.onReadArgument(arguments[next].c_str());

    try {
      agi->verbose("Agi is loaded in mode %s", startup.isEmulator() ? "emulator" : "normal");
      // The runner is the notice receiver only for the rest of this block.
      const NoticeReceiverGuard notices(this);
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
