// What a Manager Interface peer sends after the connection opens: the
// greeting line, then the reply to the login.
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
    if (reader.readLine(greeting) && reader.readReply(lines)) ManagerReader::isSuccess(lines);
  }
  ::close(descriptor);
  return 0;
}
