// The CGI request reader: the head lines of the input are the environment
// ("NAME=value"), the rest is the body on standard input.
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "FuzzInput.h"
#include "web/HttpRequest.h"

namespace {

// At most this many head lines become environment entries; later ones are ignored.
const size_t kLines = 32;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzInput input(data, size);
  std::map<std::string, std::string> environment;
  for (size_t line = 0; line < input.head().size() && line < kLines; ++line) {
    const std::string& entry = input.head()[line];
    const std::string::size_type equals = entry.find('=');
    // Splits at the first '=', so "QUERY_STRING=a=b" gives the value "a=b"; emplace keeps the
    // first of duplicate names, and a line without '=' is dropped.
    if (equals != std::string::npos) environment.emplace(entry.substr(0, equals), entry.substr(equals + 1));
  }
  std::string body = input.body();
  // An empty body reads from /dev/null, so standard input is an empty stream rather than a
  // zero-length memory stream; fmemopen reads `body` in place, which must outlive `in`.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(
      body.empty() ? std::fopen("/dev/null", "rb") : fmemopen(&body[0], body.size(), "rb"), std::fclose);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen("/dev/null", "wb"), std::fclose);
  HttpRequest request(
      [&environment](const char* name) -> const char* {
        auto entry = environment.find(name);
        return entry == environment.end() ? nullptr : entry->second.c_str();
      },
      in.get(), out.get(), out.get());
  // Each name is looked up both as a query and as a form variable.
  for (const char* name : {"key", "source", "destination", "meta", "id", "action", "target"}) {
    request.getVariable(name);
    request.postVariable(name);
  }
  HttpRequest::urlDecode(input.body());
  return 0;
}
