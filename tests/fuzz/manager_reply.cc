// What a Manager Interface peer sends after the connection opens: the
// greeting line, the reply to the login, then events and the reply to the
// Originate.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "web/ManagerReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int descriptor = ::memfd_create("manager-reply", 0);
  if (descriptor < 0) return 0;
  if (::write(descriptor, data, size) == static_cast<ssize_t>(size) && ::lseek(descriptor, 0, SEEK_SET) == 0) {
    ManagerReader reader(descriptor);
    std::string greeting;
    std::vector<std::string> lines;
    if (reader.readLine(greeting) && reader.readReply(lines) && ManagerReader::isSuccess(lines) &&
        reader.readResponse(lines) && !ManagerReader::isSuccess(lines)) {
      ManagerReader::value(lines, "Message");
    }
  }
  ::close(descriptor);
  return 0;
}
