// The reference scanner and every substitution mode on outside text: the
// head lines of the input are "name=value" call variables (values a caller
// or peer chose), the rest is the text holding the references. A REST data
// source "api" keeps a reply as result "r", so _${r.field} references reach
// a JSON document too, as in a template after a rest step.
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "FuzzInput.h"
#include "ReferenceResolver.h"
#include "agi/OrvaneAgiEmulator.h"
#include "data/DataSourceType.h"
#include "data/OrvaneAgiDataSource.h"
#include "data/OrvaneAgiDataSourceResult.h"
#include "player/OrvaneAgiPlayer.h"
#include "player/OrvaneAgiTemplate.h"

namespace {

const char* const kReply =
    R"({"name":"Orvane","id":42,"ok":true,"list":[{"id":1,"v":"a'b"},{"id":2,"v":"c\\d"}],)"
    R"("text":"_${r.name}"})";
const size_t kVariables = 32;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzInput input(data, size);

  std::unique_ptr<OrvaneAgiDataSource> source(new OrvaneAgiDataSource());
  source->setType(DataSourceRest);
  source->setAlias("api");
  std::unique_ptr<OrvaneAgiDataSourceResult> reply(new OrvaneAgiDataSourceResult());
  reply->setText(kReply);
  reply->changeTypeToJson();
  if (source->setResult("r", reply.get())) reply.release();
  OrvaneAgiTemplate::DataSources sources;
  sources["api"] = std::move(source);
  OrvaneAgiTemplate agiTemplate;
  agiTemplate.setDataSources(std::move(sources));

  std::ostringstream out;
  OrvaneAgiEmulator emulator(out);
  OrvaneAgiPlayer player;
  // A template without a "main" block: the player only takes the call and
  // the template, then waits for lookups.
  player.execute(&emulator, &agiTemplate);
  player.setVariable("r", "api");
  for (size_t line = 0; line < input.head().size() && line < kVariables; ++line) {
    const std::string& assignment = input.head()[line];
    const std::string::size_type equals = assignment.find('=');
    if (equals == std::string::npos) continue;
    player.setVariable(assignment.substr(0, equals).c_str(), assignment.substr(equals + 1).c_str());
  }

  for (ReferenceResolver::Mode mode :
       {ReferenceResolver::PLAIN, ReferenceResolver::URL, ReferenceResolver::URL_QUERY,
        ReferenceResolver::SQL_POSTGRESQL, ReferenceResolver::SQL_MYSQL, ReferenceResolver::SQL_MSSQL}) {
    std::string resolved;
    ReferenceResolver::resolve(&player, input.body().c_str(), resolved, mode);
    out.str(std::string());
  }
  return 0;
}
