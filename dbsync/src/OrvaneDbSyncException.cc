/*
 * Builds the message from a printf-style format and its arguments, and keeps the numeric code.
 */
#include "dbsync/OrvaneDbSyncException.h"

#include <cstdarg>
#include <utility>

#include "agi/StringTools.h"

OrvaneDbSyncException::OrvaneDbSyncException(int code, const char* format, ...) : code_(code) {
  ORVANE_FORMAT_ARGUMENTS(text, format);
  message_ = std::move(text);
}
