// The module configuration file as the native IVR modules read it: the
// first byte chooses the module, created as its program creates it; the
// rest is the file.
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "BoundedConsole.h"
#include "FuzzModules.h"
#include "TempDirectory.h"
#include "agi/OrvaneAgiEmulator.h"

namespace {

const size_t kPrinted = 64 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static TempDirectory scratch;
  const std::string path = scratch.write("ivr.json", std::string(reinterpret_cast<const char*>(data) + 1, size - 1));

  BoundedConsole console(kPrinted);
  OrvaneAgiEmulator agi(console.stream());
  console.ends(agi);
  std::unique_ptr<IModuleIvr> module = FuzzModules::create(data[0]);
  try {
    module->loadConfiguration(agi, path.c_str());
  } catch (const std::exception&) {
    // Ends the program's run as a failure.
  }
  return 0;
}
