// The routing profile of a module's configuration file and the call marks
// it is matched against: the head lines of the input are the call's
// arguments ("mark::NAME:VALUE" and others) and the destination keys asked
// for, the rest is the configuration file.
#include <cstdint>
#include <sstream>
#include <string>

#include "FuzzInput.h"
#include "TempDirectory.h"
#include "agi/OrvaneAgiEmulator.h"
#include "module/CallMarks.h"
#include "module/Profile.h"

namespace {

const size_t kLines = 32;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TempDirectory scratch;
  const FuzzInput input(data, size);
  const std::string path = scratch.write("ivr.json", input.body());

  std::ostringstream console;
  OrvaneAgiEmulator agi(console);
  Profile profile;
  profile.setProfileRequired(!input.head().empty() && input.head()[0] == "required");
  profile.load(agi, path.c_str());

  CallMarks marks;
  marks.setMark("state", "ready");
  for (size_t line = 0; line < input.head().size() && line < kLines; ++line) {
    marks.readArgument(input.head()[line].c_str());
  }
  for (size_t line = 0; line < input.head().size() && line < kLines; ++line) {
    const char* key = input.head()[line].c_str();
    profile.getDestination(marks.getMarks(), key);
    profile.destinationOf(marks.getMarks(), key);
    profile.audioPathOf(marks.getMarks(), key);
    marks.getMark(key);
  }
  profile.getAudioDir(marks.getMarks());
  profile.audioPathOf(marks.getMarks(), "welcome");
  return 0;
}
