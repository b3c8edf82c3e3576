// orvane-player: plays an XML template on one call, over the AGI channel of
// standard input and output or in the console emulator.
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "agi/AgiStartup.h"
#include "agi/NoticeReceiverGuard.h"
#include "agi/OrvaneAgiException.h"
#include "player/OrvaneAgiPlayer.h"
#include "player/TemplateLoader.h"

namespace {

const char* const kVersion = ORVANE_VERSION;
const char* const kBannerMode = "mode standard-alone tempory dist";

void usage(const char* version) { AgiStartup::printBanner(version, kBannerMode); }

// The objects of one run, destroyed in the orders the program ends with.
struct Run {
  std::unique_ptr<OrvaneAgiImpl> agi;
  std::unique_ptr<OrvaneAgiTemplate> agiTemplate;
  std::unique_ptr<OrvaneAgiPlayer> player;
  // The player as the notice receiver, while it exists.
  std::optional<NoticeReceiverGuard> notices;

  void destroyPlayer() {
    notices.reset();
    player.reset();
  }

  void deleteLoader() { delete TemplateLoader::getInstance(); }

  // After a run: template, loader, AGI object, player.
  void finish() {
    agiTemplate.reset();
    deleteLoader();
    notices.reset();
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

int play(Run& run, const std::vector<std::string>& arguments) {
  if (arguments.empty()) throw OrvaneAgiException(403, "Template is required by Vexorn Orvane AGI");
  const char* name = arguments.front().c_str();
  for (const std::string& argument : arguments) run.agi->appendArgument(argument.c_str());
  run.agi->verbose("Vexorn Orvane AGI v.%s in Asterisk %d using the template: %s", kVersion,
                   run.agi->getAsteriskVersion(), name);
  run.agiTemplate.reset(TemplateLoader::getInstance()->fromXml(name));
  if (run.agiTemplate == nullptr) throw OrvaneAgiException(404, "Template with erros or not found: %s", name);
  run.agi->verbose("Template is found");
  run.player.reset(new OrvaneAgiPlayer());
  run.notices.emplace(run.player.get());
  run.agi->verbose("Player created, starting running...");
  run.player->execute(run.agi.get(), run.agiTemplate.get());
  run.agi->verbose("Player finished");
  run.finish();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  AgiStartup startup(usage);
  if (!startup.readOptions(argc, argv)) return startup.exitStatus();

  Run run;
  try {
    run.agi = startup.createAgi();
    return play(run, startup.getArguments());
  } catch (const std::exception& exception) {
    run.fail(exception.what());
  } catch (...) {
    run.fail("Unknown failure");
  }
  return 1;
}
