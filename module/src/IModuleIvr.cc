#include "module/IModuleIvr.h"

#include <regex.h>
#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "agi/LogFileTools.h"
#include "agi/StringTools.h"

IModuleIvr::IModuleIvr(const char* name) { setName(name); }

void IModuleIvr::onReadArgument(const char*) {}

void IModuleIvr::rename(const char* name) { setName(name); }

const char* IModuleIvr::getName() const { return name_.get(); }

void IModuleIvr::setName(const char* name) { name_.set(name); }

void IModuleIvr::urlFormat(std::string& out, const char* format, ...) {
  if (format == nullptr) return;
  va_list args;
  va_start(args, format);
  out = StringTools::vformat(format, args);
  va_end(args);
}

void IModuleIvr::logger(OrvaneAgiImpl& agi, const char* path, const char* format, ...) {
  if (path == nullptr || format == nullptr) return;
  va_list args;
  va_start(args, format);
  const std::string entry = StringTools::vformat(format, args);
  va_end(args);
  LogFileTools::append(&agi, path, entry.c_str());
}

namespace {

// One decimal field of a time of day; larger values than an int holds are
// kept at INT_MAX so that the sum below cannot overflow.
long long field(const char* text, char** end) {
  unsigned long long value = std::strtoull(text, end, 10);
  return value > static_cast<unsigned long long>(INT_MAX) ? INT_MAX : static_cast<long long>(value);
}

}  // namespace

int IModuleIvr::time2Int(const char* text) {
  if (text == nullptr) return 0;
  if (strcasecmp(text, "now") == 0) {
    const time_t now = std::time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local) == nullptr) return 0;
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  }
  regex_t expression;
  if (regcomp(&expression, "^[0-9]+:[0-9]+:[0-9]+$", REG_EXTENDED) != 0) return 0;
  const bool matches = regexec(&expression, text, 0, nullptr, 0) == 0;
  regfree(&expression);
  if (!matches) return 0;

  char* end = nullptr;
  const long long hours = field(text, &end);
  const long long minutes = field(end + 1, &end);
  const long long seconds = field(end + 1, &end);
  const long long total = hours * 3600 + minutes * 60 + seconds;
  return total > INT_MAX ? INT_MAX : static_cast<int>(total);
}
