#ifndef ORVANE_AGI_DEBUGGERTOOLS_H
#define ORVANE_AGI_DEBUGGERTOOLS_H

#include "agi/DebuggerToolsImpl.h"
#include "agi/Format.h"

// Process-wide notice hook: formats a notice and hands it to the one
// installed receiver, which it never owns.
class DebuggerTools final {
 public:
  static void setImpl(DebuggerToolsImpl* impl);
  static DebuggerToolsImpl* getImpl();
  static void notice(const char* format, ...) ORVANE_PRINTF(1, 2);

 private:
  static DebuggerToolsImpl* impl;
};

#endif
