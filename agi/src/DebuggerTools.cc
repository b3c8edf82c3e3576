/*
 * Sends notice messages to a single process-wide receiver set through setImpl; with no receiver or
 * no format, notice formats nothing and returns.
 */
#include "agi/DebuggerTools.h"

#include <cstdarg>
#include <string>

#include "agi/StringTools.h"

DebuggerToolsImpl* DebuggerTools::impl = nullptr;

void DebuggerTools::setImpl(DebuggerToolsImpl* receiver) { impl = receiver; }

DebuggerToolsImpl* DebuggerTools::getImpl() { return impl; }

void DebuggerTools::notice(const char* format, ...) {
  if (format == nullptr || impl == nullptr) return;
  ORVANE_FORMAT_ARGUMENTS(text, format);
  impl->notice(text.c_str());
}
