#include "agi/DebuggerTools.h"

#include <cstdarg>
#include <cstdio>

DebuggerToolsImpl* DebuggerTools::impl = nullptr;

void DebuggerTools::setImpl(DebuggerToolsImpl* receiver) { impl = receiver; }

DebuggerToolsImpl* DebuggerTools::getImpl() { return impl; }

void DebuggerTools::notice(const char* format, ...) {
  if (format == nullptr || impl == nullptr) return;
  char buffer[4096] = {0};
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  impl->notice(buffer);
}
