// JSON replies of the REST service and the paths templates walk them with:
// the head lines of the input are paths, the rest is the reply body. The
// reply is kept as a data source result "r" as a rest step keeps it, then
// each path is read as a field, counted, extracted, and taken as a loop
// collection whose elements become results of their own, as loop blocks do.
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzInput.h"
#include "data/DataSourceType.h"
#include "data/ExportType.h"
#include "data/OrvaneAgiDataSource.h"
#include "data/OrvaneAgiDataSourceResult.h"

namespace {

// A loop reads at most this many elements of a collection here; the
// elements past the first few walk the same code.
const int kLoopElements = 4;
const size_t kPaths = 16;

void walk(OrvaneAgiDataSourceResult& result, const std::string& path) {
  const char* p = path.c_str();
  for (int index : {0, 1, -1}) {
    result.setCurrentIndex(index);
    result.getResultField(p);
  }
  result.count(p);
  for (int type : {ExportString, ExportObject, ExportArray, ExportAny}) result.extract(p, type);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzInput input(data, size);
  OrvaneAgiDataSource source;
  source.setType(DataSourceRest);
  source.setAlias("api");
  std::unique_ptr<OrvaneAgiDataSourceResult> reply(new OrvaneAgiDataSourceResult());
  reply->setText(input.body().c_str());
  if (!reply->changeTypeToJson()) return 0;
  OrvaneAgiDataSourceResult* kept = reply.get();
  source.setResult("r", reply.release());

  for (size_t line = 0; line < input.head().size() && line < kPaths; ++line) {
    const std::string& path = input.head()[line];
    walk(*kept, path);
    for (const std::string& reference : {path, "_${r." + path + "}"}) {
      source.extractQueryRESTFul(reference.c_str(), "value");
      const int count = source.countQueryRESTFul(reference.c_str());
      for (int index = 0; index <= count && index < kLoopElements; ++index) {
        std::string text;
        if (!source.extractResultRESTFul(reference.c_str(), index, text)) break;
        std::unique_ptr<OrvaneAgiDataSourceResult> element(new OrvaneAgiDataSourceResult());
        element->setText(text.c_str());
        element->changeTypeToJson();
        OrvaneAgiDataSourceResult* loaded = element.get();
        source.setResult("item", element.release());
        for (const std::string& inner : input.head()) walk(*loaded, inner);
      }
    }
  }
  return 0;
}
