// orvane-player: plays an XML template on one call, over the AGI channel of
// standard input and output or in the console emulator.
#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "agi/DebuggerTools.h"
#include "agi/OrvaneAgi.h"
#include "agi/OrvaneAgiEmulator.h"
#include "agi/OrvaneAgiException.h"
#include "player/OrvaneAgiPlayer.h"
#include "player/TemplateLoader.h"

namespace {

const char* const VERSION = ORVANE_VERSION;

const struct option myOptions[] = {{"version", no_argument, nullptr, 'v'},
                                   {"emulator", no_argument, nullptr, 'e'},
                                   {"robot", required_argument, nullptr, 'r'},
                                   {nullptr, 0, nullptr, 0}};

void usage(const char* version) {
  std::fprintf(stderr, "            Vexorn Orvane AGI %s (cli)\n", version);
  std::fprintf(stderr, "            Custom Application to Asterisk Integrations\n");
  std::fprintf(stderr, "            \tmode standard-alone tempory dist\n");
}

// The objects of one run, destroyed in the orders the program ends with.
struct Run {
  std::unique_ptr<OrvaneAgiImpl> agi;
  std::unique_ptr<OrvaneAgiTemplate> agiTemplate;
  std::unique_ptr<OrvaneAgiPlayer> player;

  void destroyPlayer() {
    // No notice may reach a destroyed receiver.
    if (player != nullptr && DebuggerTools::getImpl() == player.get()) DebuggerTools::setImpl(nullptr);
    player.reset();
  }

  void deleteLoader() { delete TemplateLoader::getInstance(); }

  // After a run: template, loader, AGI object, player.
  void finish() {
    agiTemplate.reset();
    deleteLoader();
    if (player != nullptr && DebuggerTools::getImpl() == player.get()) DebuggerTools::setImpl(nullptr);
    agi.reset();
    destroyPlayer();
  }

  // After a failure: player, template, loader, the message, AGI object.
  void fail(const char* message) {
    destroyPlayer();
    agiTemplate.reset();
    deleteLoader();
    if (agi != nullptr) {
      agi->verbose("%s", message);
    } else {
      std::fprintf(stderr, "%s\n", message);
    }
    agi.reset();
  }
};

int play(Run& run, int argc, char** argv) {
  if (optind >= argc) throw OrvaneAgiException(403, "Template is required by Vexorn Orvane AGI");
  const char* name = argv[optind];
  for (int i = optind; i < argc; ++i) run.agi->appendArgument(argv[i]);
  run.agi->verbose("Vexorn Orvane AGI v.%s in Asterisk %d using the template: %s", VERSION,
                   run.agi->getAsteriskVersion(), name);
  run.agiTemplate.reset(TemplateLoader::getInstance()->fromXml(name));
  if (run.agiTemplate == nullptr) throw OrvaneAgiException(404, "Template with erros or not found: %s", name);
  run.agi->verbose("Template is found");
  run.player.reset(new OrvaneAgiPlayer());
  DebuggerTools::setImpl(run.player.get());
  run.agi->verbose("Player created, starting running...");
  run.player->execute(run.agi.get(), run.agiTemplate.get());
  run.agi->verbose("Player finished");
  run.finish();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool emulator = false;
  std::string robot;
  bool hasRobot = false;
  int option;
  while ((option = getopt_long(argc, argv, "evr:", myOptions, nullptr)) != -1) {
    switch (option) {
      case 'r':
        robot = optarg;
        hasRobot = true;
        break;
      case 'v':
        usage(VERSION);
        return 0;
      case 'e':
        emulator = true;
        break;
      default:
        std::fprintf(stderr, "Unknown option: `%c'\n", optopt);
        return 1;
    }
  }

  Run run;
  try {
    if (emulator) {
      OrvaneAgiEmulator* agi = new OrvaneAgiEmulator();
      run.agi.reset(agi);
      if (hasRobot) agi->loadRobot(robot.c_str());
    } else {
      run.agi.reset(new OrvaneAgi());
    }
    return play(run, argc, argv);
  } catch (const std::exception& exception) {
    run.fail(exception.what());
  } catch (...) {
    run.fail("Unknown failure");
  }
  return 1;
}
