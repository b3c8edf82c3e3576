#ifndef ORVANE_AGI_NOTICERECEIVERGUARD_H
#define ORVANE_AGI_NOTICERECEIVERGUARD_H

#include "agi/DebuggerToolsImpl.h"

// Installs a receiver of the process-wide notice hook for the guard's
// lifetime, so the hook never points at a receiver that is gone.
class NoticeReceiverGuard final {
 public:
  explicit NoticeReceiverGuard(DebuggerToolsImpl* receiver);
  // Uninstalls the receiver unless another one has replaced it since.
  ~NoticeReceiverGuard();
  NoticeReceiverGuard(const NoticeReceiverGuard&) = delete;
  NoticeReceiverGuard& operator=(const NoticeReceiverGuard&) = delete;

 private:
  DebuggerToolsImpl* receiver_;
};

#endif
