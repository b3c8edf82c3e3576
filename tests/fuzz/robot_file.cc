// Robot files of the console emulator: the file is written to a scratch
// folder, loaded by the emulator and its values read back as a call would.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "TempDirectory.h"
#include "agi/OrvaneAgiEmulator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Robot files are found relative to the working folder.
  static TempDirectory scratch(TempDirectory::Enter);
  scratch.write("robot.xml", std::string(reinterpret_cast<const char*>(data), size));

  std::ostringstream out;
  OrvaneAgiEmulator emulator(out);
  if (!emulator.loadRobot("robot")) return 0;
  std::free(emulator.input("choice", 4, 5, "menu", 1));
  std::free(emulator.getVariable("agi_callerid"));
  emulator.getAsteriskVariable(" agi_dnid ");
  return 0;
}
