#ifndef ORVANE_AGI_ORVANEAGI_H
#define ORVANE_AGI_ORVANEAGI_H

#include "agi/AGI.h"
#include "agi/OrvaneAgiImpl.h"
#include "agi/OrvaneAgiResponse.h"

// The real AGI object: speaks the AGI protocol over the channel.
class OrvaneAgi final : public nanoagi::AGI, public OrvaneAgiImpl {
 public:
  OrvaneAgi();
  OrvaneAgi(std::istream& in, std::ostream& out);
  ~OrvaneAgi() override;

  using OrvaneAgiImpl::sayNumber;

  bool setLanguage(const char* language) override;
  void verbose(const char* format, ...) override ORVANE_PRINTF(2, 3);
  void hangup() override;
  bool answer() override;
  bool sayDigits(const char* digits) override;
  bool sayNumber(const char* number) override;
  bool dial(const char* dialString) override;
  bool sayTime(const char* time) override;
  char* getVariable(const char* name) override;
  bool setVariable(const char* name, const char* value) override;
  bool transfer(const char* destination) override;
  bool getDtmf(std::string& out, int maximum, int timeout, char terminator) override;
  char* input(const char* name, int maximum, int timeout, const char* prompt, int mode) override;
  void noop(const char* format, ...) override ORVANE_PRINTF(2, 3);
  int getAsteriskVersion() override;
  const char* getAsteriskVariable(const char* name) override;
  bool playback(const char* file) override;
  bool background(const char* file) override;
  bool jump(const char* label) override;
  bool goTo(const char* context, const char* extension, const char* priority) override;

  // One command whose only outcome is whether the reply signalled success.
  bool exec(const char* format, ...) ORVANE_PRINTF(2, 3);
  // One data command and the evaluation of its reply; NULL when nothing was
  // sent or the reply cannot be evaluated. The caller owns the response.
  OrvaneAgiResponse* evaluate(const char* format, ...) ORVANE_PRINTF(2, 3);

  // The evaluation of a reply's result text; throws OrvaneAgiException (400)
  // for the replies it cannot evaluate.
  static void evaluateText(const std::string& text, OrvaneAgiResponse& response);
  // The command line `prefix "text"suffix`, with '"' and '\' of the text
  // escaped for a double-quoted AGI argument. A text too long for one line
  // is cut before escaping, so the line keeps its closing quote and suffix
  // within 4095 characters.
  static std::string quotedCommand(const char* prefix, const std::string& text, const char* suffix);
  // The command line `prefix argument suffix` for one argument taken from
  // outside: an argument holding a blank, a line break, '"' or '\' goes
  // out quoted as quotedCommand() quotes it, any other as it is.
  static std::string argumentCommand(const char* prefix, const std::string& argument, const std::string& suffix);

 private:
  // One data command: performs the exchange, keeps the reply's result text
  // in `text` and writes it on the verbose channel. False when nothing
  // answered (end of input); `success` tells whether the reply signalled
  // success.
  bool receive(const std::string& command, std::string& text, bool& success);
  // The value of a channel variable in the result text of its reply: what
  // the parentheses hold, whole, or else the evaluated data. False when the
  // text cannot be evaluated.
  static bool variableValue(const std::string& text, std::string& value);
  // One decimal number of a version text, as strtol reads it; false when
  // there is none or it lies beyond an int's range. `end` is set to the
  // first character after what was read.
  static bool readVersionNumber(const char* text, int& number, const char*& end);
  // Whether an argument must be quoted to reach Asterisk as one argument.
  static bool needsQuotes(const std::string& argument);
};

#endif
