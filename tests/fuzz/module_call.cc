// The native IVR modules' calls against the HTTP stand-in: the first byte
// chooses the module, created as its program creates it; the rest is read
// as a FuzzInput whose head lines are the caller's answers, one per prompt
// in order ("(timeout)" for no key, "(failure)" for a read that failed),
// and whose body lines are the service's replies (see ServiceReplies.h).
// The module is configured, then plays its call in the console emulator.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BoundedConsole.h"
#include "FuzzInput.h"
#include "FuzzModules.h"
#include "HttpStandIn.h"
#include "ServiceReplies.h"
#include "TempDirectory.h"
#include "agi/OrvaneAgiEmulator.h"
#include "dorvik/DorvikLogger.h"

namespace {

const char* const kRobot =
    "<orvane-agi><agis><agi variable=\"agi_callerid\" value=\"5511999990000\"/>"
    "<agi variable=\"agi_uniqueid\" value=\"1700000000.42\"/>"
    "<agi variable=\"agi_channel\" value=\"SIP/100-1\"/>"
    "<agi variable=\"agi_version\" value=\"18.20.0\"/></agis></orvane-agi>";

// What every module reads, with a routing profile; no debug file, which a
// call would append to.
std::string configuration(const std::string& baseUrl) {
  return R"({"orvane": ")" + baseUrl + R"(", "token": "t1", "key": "k1", "defaultContext": "ivr-ctx",
    "plugin": {"driver": "ixc", "id": "7"},
    "profile": {"route": [{"destinations": {"sac_geral": "2000"}},
                          {"variables": {"description": "pj", "values": [{"mark": "type", "value": "pj"}]},
                           "destinations": {"ura_padrao": "1300"}}]}})";
}

// Calls are short: the modules bound their retries, these bound the input.
const size_t kAnswers = 32;
const size_t kReplies = 64;
const size_t kPrinted = 64 * 1024;

// The console emulator with a caller who answers each prompt in turn, then
// hangs up.
class AnsweringEmulator final : public OrvaneAgiEmulator {
 public:
  AnsweringEmulator(std::ostream& out, const std::vector<std::string>& answers)
      : OrvaneAgiEmulator(out), answers_(answers) {}

  char* input(const char*, int, int, const char*, int) override {
    if (next_ >= answers_.size() || next_ >= kAnswers) {
      setTerminated(true);
      return nullptr;
    }
    const std::string& answer = answers_[next_++];
    if (answer == "(failure)") return nullptr;
    return strdup(answer == "(timeout)" ? "" : answer.c_str());
  }

 private:
  const std::vector<std::string>& answers_;
  size_t next_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static TempDirectory scratch(TempDirectory::Enter);
  static const std::string robot = scratch.write("robot.xml", kRobot);
  const FuzzInput input(data + 1, size - 1);

  HttpStandIn service;
  enqueueReplies(service, input.body(), kReplies);
  const std::string path = scratch.write("ivr.json", configuration(service.baseUrl()));
  // The event logger outlives a call; each call configures it afresh.
  DorvikLogger::getInstance().configure(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);

  BoundedConsole console(kPrinted);
  AnsweringEmulator agi(console.stream(), input.head());
  console.ends(agi);
  agi.loadRobot("robot");
  std::unique_ptr<IModuleIvr> module = FuzzModules::create(data[0]);
  module->onReadArgument("mark::type:pj");
  module->setDestination(agi, "");
  module->loadConfiguration(agi, path.c_str());
  try {
    module->play(agi);
  } catch (const std::exception&) {
    // A failure that escapes the module ends its program's run the same way.
  }
  return 0;
}
