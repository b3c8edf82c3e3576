#ifndef ORVANE_AGI_AGISTARTUP_H
#define ORVANE_AGI_AGISTARTUP_H

#include <memory>
#include <string>
#include <vector>

#include "agi/OrvaneAgiImpl.h"

// The start-up that every AGI program shares: its options -e (--emulator),
// -r NAME (--robot, the emulator's robot file) and -v (--version), its
// version banner and the choice between the AGI channel of standard input
// and output and the console emulator.
//
// Options come first: the first argument that is no option ends them, so a
// later argument starting with '-' (a negative number from the dialplan) is
// an argument. The first "--" among the arguments is dropped.
class AgiStartup final {
 public:
  // `usage` writes the program's own banner with the version it is given.
  explicit AgiStartup(void (*usage)(const char* version));

  // Reads the options. False when the program ends at once, with
  // exitStatus(): 0 after -v (the banner), 1 after an unknown option or -r
  // without its name (after getopt's own diagnostic, "Unknown option:
  // `%c'" on standard error).
  bool readOptions(int argc, char** argv);
  int exitStatus() const;

  bool isEmulator() const;
  // The arguments after the options, in order.
  const std::vector<std::string>& getArguments() const;

  // In emulator mode a console emulator that answers from the robot file of
  // -r (a robot that cannot be loaded leaves it empty); otherwise the AGI
  // object of the channel, whose creation reads the AGI environment.
  std::unique_ptr<OrvaneAgiImpl> createAgi() const;

  // The three banner lines on standard error; `mode` ends the third.
  static void printBanner(const char* version, const char* mode);

 private:
  void (*usage_)(const char* version);
  int exitStatus_ = 0;
  bool emulator_ = false;
  bool hasRobot_ = false;
  std::string robot_;
  std::vector<std::string> arguments_;
};

#endif
