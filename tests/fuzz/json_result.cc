// JSON replies of the REST service and the paths templates walk them with:
// the head lines of the input are paths, the rest is the reply body. The
// reply is kept as a data source result "r" as a rest step keeps it, then
// each path is read as a field, counted, extracted, and taken as a loop
// collection whose elements become results of their own, as loop blocks do.
// The reply's value count is checked never to fall below the values the
// JSON reader builds from it.
#include <json/reader.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "FuzzInput.h"
#include "agi/JsonValueCount.h"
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

size_t valuesOf(const Json::Value& value) {
  size_t values = 1;
  if (value.isArray() || value.isObject()) {
    for (const Json::Value& member : value) values += valuesOf(member);
  }
  return values;
}

void checkValueCount(const std::string& body) {
  const char* begin = body.data();
  const char* end = begin + body.size();
  Json::Reader reader;
  Json::Value tree;
  try {
    if (!reader.parse(begin, end, tree, false)) return;
  } catch (const std::exception&) {
    return;
  }
  if (valuesOf(tree) > JsonValueCount::count(begin, end)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzInput input(data, size);
  checkValueCount(input.body());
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
