// The synchronisation tool's configuration file: the input is written to a
// scratch folder and loaded, and the loaded tree is walked as a run would.
#include <cstdint>
#include <cstdio>
#include <string>

#include "TempDirectory.h"
#include "dbsync/Configuration.h"

namespace {

size_t walk(const QueryTrigger::Triggers& triggers) {
  size_t count = 0;
  for (const std::unique_ptr<QueryTrigger>& trigger : triggers) {
    const Database* database = trigger->getDatabase();
    if (database != nullptr && database->getAlias() == nullptr) std::abort();
    count += 1 + walk(trigger->getTriggers());
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TempDirectory scratch;
  static const std::string path = scratch.file("sync.json");
  scratch.write("sync.json", std::string(reinterpret_cast<const char*>(data), size));

  Configuration configuration;
  configuration.load(path.c_str());
  walk(configuration.getQueries());
  for (const auto& entry : configuration.getDatabases()) {
    if (configuration.getDatabase(entry.first.c_str()) != entry.second.get()) std::abort();
  }
  return 0;
}
