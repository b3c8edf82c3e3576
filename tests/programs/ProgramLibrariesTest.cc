// What each program maps when it starts (ldd): the web programs and dbsync
// map no XML library, and no AGI or web program maps an HTTP or SQL client
// library, which the data layer loads when a call first uses one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProcessRun.h"

namespace {

const std::vector<std::string> kXml{"libxml2.so", "libicuuc.so"};
const std::vector<std::string> kClients{"libcurl.so", "libpq.so", "libmariadb.so", "libsybdb.so"};

std::vector<std::string> both(const std::vector<std::string>& first, const std::vector<std::string>& second) {
  std::vector<std::string> all = first;
  all.insert(all.end(), second.begin(), second.end());
  return all;
}

}  // namespace

TEST(ProgramLibraries, EachProgramMapsOnlyWhatItUses) {
  struct Case {
    const char* path;
    std::vector<std::string> refused;
  };
  const Case cases[] = {
      {PROGRAM_ORVANE_PLAYER, kClients},
      {PROGRAM_ISP_IVR_QUELLBROOK, kClients},
      {PROGRAM_ISP_IVR_DORVIK, kClients},
      {PROGRAM_ISP_IVR_VARNICK, kClients},
      {PROGRAM_DORVIK_IVR, kClients},
      {PROGRAM_BRANTOKE_IVR, kClients},
      {PROGRAM_DORVIK_MVNO_IVR, kClients},
      {PROGRAM_CLICK2CALL, both(kXml, kClients)},
      {PROGRAM_CALLINFO, both(kXml, kClients)},
      {PROGRAM_DBSYNC, kXml},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const ProcessResult ldd = runProcess({"/usr/bin/ldd", c.path}, {"PATH=/usr/bin:/bin"});
    ASSERT_EQ(ldd.exitStatus, 0) << ldd.error;
    ASSERT_NE(ldd.output.find("libc.so"), std::string::npos) << ldd.output;
    for (const std::string& library : c.refused) {
      EXPECT_EQ(ldd.output.find(library), std::string::npos) << library << " in\n" << ldd.output;
    }
  }
}
