/*
 * Registers a notice receiver for a scope: it is set on construction and cleared on destruction,
 * but only if no other receiver replaced it meanwhile.
 */
#include "agi/NoticeReceiverGuard.h"

#include "agi/DebuggerTools.h"

NoticeReceiverGuard::NoticeReceiverGuard(DebuggerToolsImpl* receiver) : receiver_(receiver) {
  DebuggerTools::setImpl(receiver);
}

NoticeReceiverGuard::~NoticeReceiverGuard() {
  if (DebuggerTools::getImpl() == receiver_) DebuggerTools::setImpl(nullptr);
}
