#ifndef ORVANE_AGI_DEBUGGERTOOLSIMPL_H
#define ORVANE_AGI_DEBUGGERTOOLSIMPL_H

// Receiver of the process-wide notice hook. The text belongs to the hook and
// is valid only during the call.
class DebuggerToolsImpl {
 public:
  virtual void notice(const char* text) = 0;

 protected:
  // The hook never owns its receiver.
  ~DebuggerToolsImpl() = default;
};

#endif
