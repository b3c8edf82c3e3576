#include "dbsync/OrvaneDbSyncException.h"

#include <cstdarg>

#include "agi/StringTools.h"

OrvaneDbSyncException::OrvaneDbSyncException(int code, const char* format, ...) : code_(code) {
  va_list args;
  va_start(args, format);
  message_ = StringTools::vformat(format, args);
  va_end(args);
}
