// Templates: the input is a template file, loaded as the player loads it,
// then played on a call in the console emulator with a robot answering its
// inputs. The data sources are dropped before the run (no database or
// service is reached; query and rest steps fail as with a source that does
// not exist).
#include <cstdarg>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "TempDirectory.h"
#include "agi/OrvaneAgiEmulator.h"
#include "agi/StringTools.h"
#include "player/OptionAction.h"
#include "player/OrvaneAgiOption.h"
#include "player/OrvaneAgiOptions.h"
#include "player/OrvaneAgiPlayer.h"
#include "player/OrvaneAgiStep.h"
#include "player/OrvaneAgiSteps.h"
#include "player/OrvaneAgiTemplate.h"
#include "player/StepType.h"
#include "player/TemplateLoader.h"

namespace {

const char* const kRobot =
    "<orvane-agi><inputs><input variable=\"choice\" value=\"1\"/>"
    "<input variable=\"document\" value=\"12345\"/></inputs>"
    "<agis><agi variable=\"agi_callerid\" value=\"5511999\"/>"
    "<agi variable=\"agi_uniqueid\" value=\"1700000000.1\"/>"
    "<agi variable=\"agi_version\" value=\"13.2.0\"/></agis></orvane-agi>";

// Every pass of a block writes a verbose line before each step; the call
// is ended after this many lines, which keeps a pass loop short.
const int kVerboseLines = 256;

// The emulator of a call the caller ends after kVerboseLines verbose lines.
class BoundedEmulator final : public OrvaneAgiEmulator {
 public:
  explicit BoundedEmulator(std::ostream& out) : OrvaneAgiEmulator(out) {}

  void verbose(const char* format, ...) override ORVANE_PRINTF(2, 3) {
    if (format == nullptr) return;
    va_list args;
    va_start(args, format);
    const std::string text = StringTools::vformat(format, args);
    va_end(args);
    OrvaneAgiEmulator::verbose("%s", text.c_str());
    if (++lines_ >= kVerboseLines) setTerminated(true);
  }

 private:
  int lines_ = 0;
};

// Whether playing the template stays bounded and harmless here. Ending the
// call stops a pass loop at its next step only: a block without steps, a
// redirect or a failure block can run on without a verbose line. Without
// hand-overs only "main" runs. A logger step appends to any file the
// template names.
bool playable(const OrvaneAgiTemplate& agiTemplate) {
  const OrvaneAgiSteps* main = agiTemplate.getSteps("main");
  if (main == nullptr) return true;
  if (main->getFailure() != nullptr || main->getSteps().empty()) return false;
  for (const auto& step : main->getSteps()) {
    if (step->getType() == STEP_REDIRECT || step->getType() == STEP_LOGGER) return false;
    if (step->getOptions() == nullptr) continue;
    for (const auto& option : step->getOptions()->getOptions()) {
      if (option->getAction() == OPTION_REDIRECT) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Templates and robot files are found relative to the working folder.
  static TempDirectory scratch(TempDirectory::Enter);
  static const std::string robot = scratch.write("robot.xml", kRobot);
  scratch.write("template.xml", std::string(reinterpret_cast<const char*>(data), size));

  std::unique_ptr<OrvaneAgiTemplate> agiTemplate(TemplateLoader::getInstance()->fromXml("template"));
  if (agiTemplate == nullptr || !playable(*agiTemplate)) return 0;
  agiTemplate->setDataSources(OrvaneAgiTemplate::DataSources());

  std::ostringstream console;
  BoundedEmulator agi(console);
  agi.loadRobot("robot");
  agi.appendArgument("template");
  agi.appendArgument("first argument");
  OrvaneAgiPlayer player;
  player.execute(&agi, agiTemplate.get());
  return 0;
}
