// The call id check, whether a file name is an automatic recording of an
// id, and the resolution of a recording path inside the recordings
// directory: the first head line is the id, the body both the file name
// and the recording path below a scratch recordings directory that holds a
// file, a folder and links out of it.
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzInput.h"
#include "TempDirectory.h"
#include "web/InfoController.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TempDirectory scratch;
  static bool prepared = false;
  const std::string directory = scratch.file("rec");
  if (!prepared) {
    std::error_code ignored;
    std::filesystem::create_directories(directory + "/sub", ignored);
    scratch.write("rec/auto-1.2.wav", "a");
    scratch.write("outside.wav", "o");
    std::filesystem::create_symlink(scratch.file("outside.wav"), directory + "/out.wav", ignored);
    std::filesystem::create_symlink(scratch.path(), directory + "/up", ignored);
    prepared = true;
  }
  const FuzzInput input(data, size);
  const std::string id = input.head().empty() ? input.body() : input.head()[0];
  InfoController::isValidId(id.c_str());
  InfoController::isIdentifier(id.c_str());
  // The body as a recording name: a recording of an id holds the whole id
  // right before its extension.
  const std::string name = input.body();
  if (InfoController::isAutoRecordingOf(name, id)) {
    const std::string::size_type extension = name.rfind('.');
    if (extension == std::string::npos || extension < id.size() ||
        name.compare(extension - id.size(), id.size(), id) != 0) {
      __builtin_trap();
    }
  }
  const std::string path = directory + "/" + input.body();
  OwnedText resolved = InfoController::resolveRecording(directory.c_str(), path.c_str());
  // A resolved recording always lies inside the directory.
  if (!resolved.isNull() && resolved.str().compare(0, directory.size() + 1, directory + "/") != 0) {
    __builtin_trap();
  }
  return 0;
}
