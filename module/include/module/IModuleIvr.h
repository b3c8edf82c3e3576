#ifndef ORVANE_MODULE_IMODULEIVR_H
#define ORVANE_MODULE_IMODULEIVR_H

#include <string>

#include "agi/Format.h"
#include "agi/OrvaneAgiImpl.h"
#include "agi/OwnedText.h"

// Base class of every native IVR module. The runner (ModuleIvr) hands the
// module its further command-line arguments, then calls setDestination,
// loadConfiguration and play with the AGI object it owns; a module only
// borrows that object.
class IModuleIvr {
 public:
  // Keeps a copy of the name; NULL keeps none.
  explicit IModuleIvr(const char* name);
  virtual ~IModuleIvr() = default;
  IModuleIvr(const IModuleIvr&) = delete;
  IModuleIvr& operator=(const IModuleIvr&) = delete;

  // The module's whole call flow.
  virtual void play(OrvaneAgiImpl& agi) = 0;
  virtual void setDestination(OrvaneAgiImpl& agi, const char* destination) = 0;
  virtual void loadConfiguration(OrvaneAgiImpl& agi, const char* path) = 0;
  // One further command-line argument; the base ignores it.
  virtual void onReadArgument(const char* argument);
  // Replaces the name, as setName.
  virtual void rename(const char* name);

  const char* getName() const;
  // Keeps a copy of the text; NULL clears the name.
  void setName(const char* name);

  // printf-style text into `out` (cut at 4095 characters); a NULL format
  // leaves `out` unchanged.
  static void urlFormat(std::string& out, const char* format, ...) ORVANE_PRINTF(2, 3);
  // Appends one formatted entry, without line end or time stamp, to the file
  // at `path`; failures are reported on the AGI verbose channel. A NULL path
  // or format does nothing.
  static void logger(OrvaneAgiImpl& agi, const char* path, const char* format, ...)
      ORVANE_PRINTF(3, 4);
  // Seconds since midnight of "H:M:S" (no range test) or of "now" in any
  // case (the current local time); 0 for NULL and any other text.
  static int time2Int(const char* text);

 private:
  OwnedText name_;
};

#endif
