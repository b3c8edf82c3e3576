#ifndef ORVANE_WEB_CLICK2CALLCONTROLLER_H
#define ORVANE_WEB_CLICK2CALLCONTROLLER_H

#include <json/value.h>

#include <memory>
#include <string>
#include <vector>

#include "agi/OwnedText.h"
#include "web/Manager.h"
#include "web/ManagerConnection.h"

// Client of the Asterisk Manager Interface: one connection, one login
// without events, one "Action: Originate" into the context
// from-vexorn-orvane-click2call whose reply decides the result, and an
// "Action: Logoff". The call's data travel as channel variables var1, var2,
// ... The connection ends when the controller is destroyed: after the
// Logoff it reads until Asterisk closes, and only then closes (the whole
// run within ManagerConnection's time).
//
// Every value is checked before anything is sent: a line break or NUL in a
// value, or a party number with a character a dial string does not take,
// throws OrvaneAgiException 400; more than MAX_VARIABLES variables throw
// OrvaneAgiException 411. Other failures return false.
class Click2CallController final {
 public:
  static const char* const CONTEXT;
  static const size_t MAX_VARIABLES = 32;
  // Longest channel text, and longest frame of a play request.
  static const size_t MAX_CHANNEL = 4095;
  static const size_t MAX_PLAY_FRAME = 4095;

  Click2CallController() = default;
  ~Click2CallController();
  Click2CallController(const Click2CallController&) = delete;
  Click2CallController& operator=(const Click2CallController&) = delete;

  // Connects and logs in; false with the last error set. A ready controller
  // does not log in again. Nothing is sent before the peer's first line has
  // shown a Manager Interface ("Asterisk Call Manager/..."); another
  // greeting fails with "Failure on greeting, not a Manager Interface: "
  // and the start of that line.
  bool open(const Manager* manager);
  // Operations are true when Asterisk accepted the Originate; a refusal
  // sets the last error "Failure on originate: " and Asterisk's message.
  //
  // Rings the source's phone and dials the destination (extension 50),
  // or with `reverse` rings the destination first (extension 48). Values:
  // source, destination, then the meta values.
  bool dial(const Manager* manager, bool reverse, const char* source, const char* destination,
            const std::vector<std::string>* meta);
  bool dial(const Manager* manager, bool reverse, const char* source, const char* destination);
  // Bridges source and destination on behalf of the branch (extension 47);
  // the variable count is checked before connecting.
  bool bridge(const Manager* manager, const char* source, const char* destination,
              const char* branch, const std::vector<std::string>* meta);
  // Plays the recording `file` to the phone `target` (extension 49). The
  // phones' channels are the Manager's technology, "/" and the number.
  bool play(const Manager* manager, const char* target, const char* file);

  bool isReady() const { return ready_; }
  const char* getLastError() const { return lastError_.get(); }
  void setLastError(const char* text) { lastError_.set(text); }

  // A number of at most seven characters once leading blanks, "*" and "0"
  // are stripped, or one that begins with "*".
  static bool isInternal(const char* number);
  // "var1=a|var2=b|..."; throws OrvaneAgiException 411 for more than
  // MAX_VARIABLES values.
  static std::string toVariable(const std::vector<std::string>& values);
  // Appends the texts of the elements of an object (members in name order)
  // or an array: strings as they are, booleans as 1 or 0, whole numbers
  // of 64-bit range in decimal, larger ones as a stream writes them
  // (1e+21), and numbers with a fraction in the shortest such text, of at
  // least six significant digits, that reads back as the same number;
  // null, arrays and objects add nothing.
  static void jsonToVector(Json::Value value, std::vector<std::string>& out);
  // A request's meta text parsed as JSON (comments not allowed), its
  // elements appended to `values` as jsonToVector does; returns the parsed
  // value. Throws OrvaneAgiException 409 for a text that is not JSON.
  static Json::Value readMeta(const char* meta, std::vector<std::string>& values);
  // The recording name a play request announces: the path without its
  // extension, then without its directories.
  static std::string recordingName(const char* file);

 private:
  static void checkCount(const std::vector<std::string>& values);
  static std::string localChannel(const Manager* manager, const char* destination);
  static std::string phoneChannel(const Manager* manager, const char* number);
  static std::string originate(const std::string& channel, const char* callerText,
                               const char* extension, const std::vector<std::string>& values);
  bool login(const Manager* manager);
  // Writes an Originate frame of at most `limit` bytes and reads its reply.
  bool originateRequest(const std::string& frame, size_t limit);
  bool refuseTooLong();
  // Logs off (or, before a login, closes the writing side) and closes.
  void disconnect();

  bool ready_ = false;
  std::unique_ptr<ManagerConnection> connection_;
  OwnedText lastError_;
};

#endif
