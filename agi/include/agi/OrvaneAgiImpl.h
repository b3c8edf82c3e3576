#ifndef ORVANE_AGI_ORVANEAGIIMPL_H
#define ORVANE_AGI_ORVANEAGIIMPL_H

#include <string>
#include <vector>

#include "agi/Format.h"
#include "agi/OwnedText.h"

// The AGI object through which every program acts on its call: twenty
// telephony operations and a little call state. Texts returned by
// getVariable and input are malloc'ed and belong to the caller; texts
// returned by getAsteriskVariable and getArgument stay with the object.
class OrvaneAgiImpl {
 public:
  OrvaneAgiImpl();
  virtual ~OrvaneAgiImpl() = default;
  OrvaneAgiImpl(const OrvaneAgiImpl&) = delete;
  OrvaneAgiImpl& operator=(const OrvaneAgiImpl&) = delete;

  virtual bool setLanguage(const char* language) = 0;
  virtual void verbose(const char* format, ...) ORVANE_PRINTF(2, 3) = 0;
  virtual void hangup() = 0;
  virtual bool answer() = 0;
  virtual bool sayDigits(const char* digits) = 0;
  virtual bool sayNumber(const char* number) = 0;
  virtual bool dial(const char* dialString) = 0;
  virtual bool sayTime(const char* time) = 0;
  virtual char* getVariable(const char* name) = 0;
  virtual bool setVariable(const char* name, const char* value) = 0;
  virtual bool transfer(const char* destination) = 0;
  virtual bool getDtmf(std::string& out, int maximum, int timeout, char terminator) = 0;
  virtual char* input(const char* name, int maximum, int timeout, const char* prompt, int mode) = 0;
  virtual void noop(const char* format, ...) ORVANE_PRINTF(2, 3) = 0;
  virtual int getAsteriskVersion() = 0;
  virtual const char* getAsteriskVariable(const char* name) = 0;
  virtual bool playback(const char* file) = 0;
  virtual bool background(const char* file) = 0;
  virtual bool jump(const char* label) = 0;
  virtual bool goTo(const char* context, const char* extension, const char* priority) = 0;

  bool isTerminated() const;
  void setTerminated(bool terminated);
  const char* getDefaultContext() const;
  void setDefaultContext(const char* context);
  const char* getDebugLogger() const;
  void setDebugLogger(const char* path);
  bool getCheckIsDigitDocument() const;
  void setCheckIsDigitDocument(bool check);
  void appendArgument(const char* argument);
  const char* getArgument(int number) const;
  bool sayNumber(int number);

  // Dialplan context of a jump without a configured default context.
  static const char* const DEFAULT_CONTEXT;

 protected:
  // The check both goTo implementations make first: true when goTo may
  // jump to that context and extension; false, after one verbose line, when
  // either holds ',' or '|', the separators of the Goto application, which
  // would let the text choose another target or priority. NULL holds
  // neither.
  bool checkGotoTarget(const char* context, const char* extension);

 private:
  bool terminated_ = false;
  std::vector<std::string> arguments_;
  OwnedText defaultContext_;
  bool checkIsDigitDocument_ = false;
  OwnedText debugLogger_;
};

#endif
