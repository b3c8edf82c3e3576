#ifndef ORVANE_PLAYER_ORVANEAGIPLAYERMAPPERIMPL_H
#define ORVANE_PLAYER_ORVANEAGIPLAYERMAPPERIMPL_H

#include <string>

#include "agi/Format.h"

class OrvaneAgiDataSource;

// What template steps and menu options may do: act on the call, read and
// store variables, reach the data sources. Texts returned by the two
// getVariableValue operations stay with the implementation; the text
// returned by input belongs to the caller (free it).
class OrvaneAgiPlayerMapperImpl {
 public:
  virtual void setCurrentAttempt(int attempt) = 0;
  virtual bool exportVariable(const char* name, const char* value) = 0;
  virtual bool setVariable(const char* name, bool value) = 0;
  virtual bool setVariable(const char* name, long value) = 0;
  virtual bool setVariable(const char* name, int value) = 0;
  virtual bool setVariable(const char* name, const char* value) = 0;
  virtual bool logger(const char* output, const char* content) = 0;
  virtual const char* getDefaultContextJump() = 0;
  virtual const char* getVariableValue(const char* name) = 0;
  virtual const char* getVariableValue(const char* group, const char* field) = 0;
  // Whether the whole value behind getVariableValue(group, field) holds a
  // NUL byte, at which its C text ends early.
  virtual bool holdsNul(const char* group, const char* field) = 0;
  virtual const char* getSoundDir() = 0;
  virtual bool playback(const char* file) = 0;
  virtual bool background(const char* file) = 0;
  virtual bool dial(const char* dialString) = 0;
  virtual bool jump(const char* label) = 0;
  virtual void redirect(const char* id) = 0;
  virtual bool goTo(const char* context, const char* extension, const char* priority) = 0;
  virtual bool transfer(const char* target) = 0;
  virtual void hangup() = 0;
  virtual bool answer() = 0;
  virtual void terminate() = 0;
  virtual bool sayDigits(const char* digits) = 0;
  virtual bool sayNumber(const char* number) = 0;
  virtual bool sayTime(const char* time) = 0;
  virtual OrvaneAgiDataSource* getDataSources(const char* alias) = 0;
  // Substitutes the _${group.field} references of `text` into `out`.
  virtual bool resolveVariable(const char* text, std::string& out) = 0;
  virtual char* input(const char* name, int maximum, int timeout, const char* prompt,
                      int attempts) = 0;
  virtual bool getDtmf(std::string& out, int maximum, int timeout, char terminator) = 0;
  virtual void verbose(const char* format, ...) ORVANE_PRINTF(2, 3) = 0;

 protected:
  // Never deleted through this interface.
  ~OrvaneAgiPlayerMapperImpl() = default;
};

#endif
