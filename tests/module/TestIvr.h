#ifndef ORVANE_TESTS_MODULE_TESTIVR_H
#define ORVANE_TESTS_MODULE_TESTIVR_H

#include <string>
#include <vector>

#include "module/CallMarks.h"
#include "module/IModuleIvr.h"
#include "module/Profile.h"

// A module of the tests' own, shaped like the real ones: it keeps the
// call's marks and a routing profile. Its further arguments (and "var"
// entries) script the call:
//   mark::NAME:VALUE      a mark
//   audio:NAME            play the prompt NAME from the profile's directory
//   forward:KEY           log "forward <target>" and jump to KEY's target
//   throw:PHASE:KIND      throw in PHASE (argument, destination,
//                         configuration, play) an exception of KIND (agi,
//                         json, std, other)
class TestIvr final : public IModuleIvr {
 public:
  TestIvr();

  void play(OrvaneAgiImpl& agi) override;
  void setDestination(OrvaneAgiImpl& agi, const char* destination) override;
  void loadConfiguration(OrvaneAgiImpl& agi, const char* path) override;
  void onReadArgument(const char* argument) override;

  CallMarks& getMarks() { return marks_; }
  Profile& getProfile() { return profile_; }
  const std::vector<std::string>& getArguments() const { return arguments_; }

  // Address of the last AGI object the module was handed.
  static const void* lastAgi;

 private:
  void raiseIn(const std::string& phase);
  void see(OrvaneAgiImpl& agi);

  CallMarks marks_;
  Profile profile_;
  std::vector<std::string> arguments_;
};

#endif
