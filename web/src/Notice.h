#ifndef ORVANE_WEB_NOTICE_H
#define ORVANE_WEB_NOTICE_H

#include "agi/DebuggerToolsImpl.h"

// Receives the database notices of the call-information program and writes
// them on standard error as they are.
class Notice final : public DebuggerToolsImpl {
 public:
  void notice(const char* text) override;
};

#endif
