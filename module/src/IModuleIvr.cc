/*
 * Base module behaviour: the owned name plus static helpers for formatting text, appending log
 * entries and converting a time of day to seconds.
 */
#include "module/IModuleIvr.h"

#include <strings.h>

#include <cstdarg>
#include <ctime>

#include "agi/LogFileTools.h"
#include "agi/NumberTools.h"
#include "agi/StringTools.h"

IModuleIvr::IModuleIvr(const char* name) { setName(name); }

void IModuleIvr::onReadArgument(const char*) {}

void IModuleIvr::rename(const char* name) { setName(name); }

const char* IModuleIvr::getName() const { return name_.get(); }

void IModuleIvr::setName(const char* name) { name_.set(name); }

void IModuleIvr::urlFormat(std::string& out, const char* format, ...) {
  if (format == nullptr) return;
  ORVANE_FORMAT_ARGUMENTS(text, format);
  out = text;
}

void IModuleIvr::logger(OrvaneAgiImpl& agi, const char* path, const char* format, ...) {
  if (path == nullptr || format == nullptr) return;
  ORVANE_FORMAT_ARGUMENTS(entry, format);
  LogFileTools::append(&agi, path, entry.c_str());
}

int IModuleIvr::time2Int(const char* text) {
  if (text == nullptr) return 0;
  // "NOW" and "Now" also count as "now". A failed local-time conversion gives 0.
  if (strcasecmp(text, "now") == 0) {
    const time_t now = std::time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local) == nullptr) return 0;
    // For example, 13:05:10 gives 13*3600 + 5*60 + 10 = 47110.
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  }
  int seconds = 0;
  // A text that cannot be read gives 0, the same as midnight.
  return NumberTools::hmsToSeconds(text, &seconds) ? seconds : 0;
}
