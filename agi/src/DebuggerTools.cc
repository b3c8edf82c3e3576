#include "agi/DebuggerTools.h"

#include <cstdarg>
#include <string>

#include "agi/StringTools.h"

DebuggerToolsImpl* DebuggerTools::impl = nullptr;

void DebuggerTools::setImpl(DebuggerToolsImpl* receiver) { impl = receiver; }

DebuggerToolsImpl* DebuggerTools::getImpl() { return impl; }

void DebuggerTools::notice(const char* format, ...) {
  if (format == nullptr || impl == nullptr) return;
  va_list args;
  va_start(args, format);
  const std::string text = StringTools::vformat(format, args);
  va_end(args);
  impl->notice(text.c_str());
}
