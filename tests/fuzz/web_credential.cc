// The web programs' reading of a request: the credential file, the access
// key check of CGI mode and click2call's meta values. The first head line
// of the input is the query string, the body is the credential file.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "TempDirectory.h"
#include "web/Click2CallController.h"
#include "web/WebProgram.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TempDirectory scratch;
  const FuzzInput input(data, size);
  const std::string path = scratch.write("credential.json", input.body());
  // The request of a CGI call, read from the process environment.
  setenv("GATEWAY_INTERFACE", "CGI/1.1", 1);
  setenv("REQUEST_METHOD", "GET", 1);
  setenv("QUERY_STRING", input.head().empty() ? "" : input.head()[0].c_str(), 1);

  WebProgram program;
  // Each failure ends a program's run with its error answer.
  try {
    program.manager().load(path.c_str());
    program.checkKey();
  } catch (const std::exception&) {
  }
  try {
    if (const char* meta = program.parameter("meta")) {
      std::vector<std::string> values;
      const Json::Value parsed = Click2CallController::readMeta(meta, values);
      // A number with a fraction reaches its variable as a text that reads
      // back as the same number.
      size_t at = 0;
      for (const Json::Value& element : parsed) {
        if (element.isNull() || element.isArray() || element.isObject()) continue;
        const std::string& text = values.at(at++);
        const double number = element.type() == Json::realValue ? element.asDouble() : 0;
        if (std::isfinite(number) && number != std::floor(number) &&
            std::strtod(text.c_str(), nullptr) != number) {
          std::abort();
        }
      }
      Click2CallController::toVariable(values);
    }
  } catch (const std::exception&) {
  }
  return 0;
}
