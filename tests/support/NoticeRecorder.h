/*
 * Collects notices for tests: while a recorder lives it is the DebuggerTools implementation and
 * keeps each notice text in notices.
 */
#ifndef ORVANE_TESTS_SUPPORT_NOTICERECORDER_H
#define ORVANE_TESTS_SUPPORT_NOTICERECORDER_H

#include <string>
#include <vector>

#include "agi/DebuggerTools.h"
#include "agi/DebuggerToolsImpl.h"

// Installs itself as the notice receiver and keeps every notice.
class NoticeRecorder final : public DebuggerToolsImpl {
 public:
  NoticeRecorder() { DebuggerTools::setImpl(this); }
  // Resets the implementation to null even if another one was installed after this recorder.
  ~NoticeRecorder() { DebuggerTools::setImpl(nullptr); }
  NoticeRecorder(const NoticeRecorder&) = delete;
  NoticeRecorder& operator=(const NoticeRecorder&) = delete;
  void notice(const char* text) override { notices.emplace_back(text); }
  std::vector<std::string> notices;
};

#endif
