#ifndef ORVANE_MODULE_MODULEIVR_H
#define ORVANE_MODULE_MODULEIVR_H

#include <memory>

#include "agi/DebuggerToolsImpl.h"
#include "agi/OrvaneAgiImpl.h"
#include "module/IModuleIvr.h"

// The runner of every native IVR program: `main` creates its module and a
// runner, and returns what execute returns.
class ModuleIvr final : public DebuggerToolsImpl {
 public:
  ModuleIvr();
  virtual ~ModuleIvr();
  ModuleIvr(const ModuleIvr&) = delete;
  ModuleIvr& operator=(const ModuleIvr&) = delete;

  // Notices go to the verbose channel while the AGI object exists.
  void notice(const char* text) override;

  // Reads the options (AgiStartup), creates the AGI object, hands the
  // positional arguments to the module and runs it, installed as the notice
  // receiver meanwhile. The AGI object is deleted before returning. 0 when the module ran to its end, 1 after an
  // option error or a failure that escaped the module.
  int execute(int argc, char** argv, IModuleIvr& module);

  // The version banner, on standard error.
  static void usage(const char* version);

 private:
  int fail(const char* message);

  // Exists from its creation in execute until execute returns.
  std::unique_ptr<OrvaneAgiImpl> agi;
};

#endif
