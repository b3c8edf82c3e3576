/*
 * Declares the OrvaneAgiImpl that AgiStartup::createAgi builds in emulator mode, so an AGI program
 * can run from a console. Fill robot_ through loadRobot before any data operation should answer
 * from the file.
 */
#ifndef ORVANE_AGI_ORVANEAGIEMULATOR_H
#define ORVANE_AGI_ORVANEAGIEMULATOR_H

#include <iostream>

#include "agi/OrvaneAgiImpl.h"
#include "agi/OrvaneRobot.h"

// Console emulator of the AGI object: prints one line per telephony
// operation and answers data operations from its robot.
class OrvaneAgiEmulator : public OrvaneAgiImpl {
 public:
  OrvaneAgiEmulator();
  // out_ keeps a reference to this stream, so the stream must outlive the emulator.
  explicit OrvaneAgiEmulator(std::ostream& out);
  ~OrvaneAgiEmulator() override;

  using OrvaneAgiImpl::sayNumber;

  // Reads the robot file `name` into robot_ through OrvaneRobot::load and passes on its outcome.
  bool loadRobot(const char* name);

  bool setLanguage(const char* language) override;
  void verbose(const char* format, ...) override ORVANE_PRINTF(2, 3);
  void hangup() override;
  bool answer() override;
  bool sayDigits(const char* digits) override;
  bool sayNumber(const char* number) override;
  bool dial(const char* dialString) override;
  bool sayTime(const char* time) override;
  // The returned text is malloc'ed and the caller frees it, as with every OrvaneAgiImpl.
  char* getVariable(const char* name) override;
  bool setVariable(const char* name, const char* value) override;
  bool transfer(const char* destination) override;
  bool getDtmf(std::string& out, int maximum, int timeout, char terminator) override;
  char* input(const char* name, int maximum, int timeout, const char* prompt, int mode) override;
  void noop(const char* format, ...) override ORVANE_PRINTF(2, 3);
  int getAsteriskVersion() override;
  // The text stays owned by the emulator; do not free it.
  const char* getAsteriskVariable(const char* name) override;
  bool playback(const char* file) override;
  bool background(const char* file) override;
  bool jump(const char* label) override;
  bool goTo(const char* context, const char* extension, const char* priority) override;

 private:
  bool line(const char* operation, const char* text);

  std::ostream& out_;
  OrvaneRobot robot_;
};

#endif
