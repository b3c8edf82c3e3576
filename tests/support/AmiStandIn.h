#ifndef ORVANE_TESTS_AMISTANDIN_H
#define ORVANE_TESTS_AMISTANDIN_H

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "LoopbackServer.h"

// Loopback stand-in of the Asterisk Manager Interface, answering as a real
// Asterisk does: the greeting line "Asterisk Call Manager/12.0.0", then one
// reply per frame (a frame ends with an empty line):
//   Login with the configured user and secret: "Response: Success" and
//     "Message: Authentication accepted"; then, unless the frame says
//     "Events: off", "Event: FullyBooted" and from then on a stream of
//     events (an OriginateResponse of some other call every few
//     milliseconds). Any other login: "Response: Error", "Message:
//     Authentication failed", and the connection is closed;
//   Originate: "Response: Success", "Message: Originate successfully queued";
//   Logoff: "Response: Goodbye", "Message: Thanks for all the fish.", close.
// It serves one connection at a time on a background thread and records
// every byte each connection sent, and whether the client reset the
// connection instead of closing it after reading all there was. Where it
// closes, it closes its writing side and waits for the client's close.
//
//   AmiStandIn ami("admin", "secret");
//   ... run the program against 127.0.0.1:ami.port() ...
//   ASSERT_TRUE(ami.waitForSessions(1));
//   EXPECT_EQ(ami.sessions().at(0), "Action: Login\r\n...");
class AmiStandIn {
 public:
  enum Mode {
    Normal,
    // Sends the greeting and closes the connection.
    CloseAfterGreeting,
    // Answers a login only with "Message: Authentication accepted".
    MessageOnly,
    // Refuses an Originate: "Response: Error", "Message: Permission denied".
    RefuseOriginate,
    // Refuses an Originate with a reply whose later line says
    // "Response: Success": "Response: Error", "Message: x",
    // "Response: Success".
    RefuseWithSuccessLine,
    // Streams events after a login whatever the Login frame says, and
    // sends one right before every later reply.
    IgnoreEventsOff,
    // Sends an event of 80 lines, one of them 8 KiB long, right before
    // every reply after the login.
    LongEventFirst,
    // Accepts the connection and never sends a byte.
    Silent,
    // After the login reply streams events without end and answers nothing.
    EndlessEvents,
    // Answers the login with a line that never ends.
    EndlessLine,
  };

  static const char* const GREETING;

  // `greeting` replaces the greeting line (with its line end), for a peer
  // that is no Manager Interface but answers like one all the same.
  AmiStandIn(std::string user, std::string secret, Mode mode = Normal, std::string greeting = GREETING);
  ~AmiStandIn();
  AmiStandIn(const AmiStandIn&) = delete;
  AmiStandIn& operator=(const AmiStandIn&) = delete;

  int port() const { return server_->port(); }
  // The bytes each ended connection sent, in the order they were accepted.
  std::vector<std::string> sessions() const;
  // For each ended connection, whether the client reset it.
  std::vector<bool> resets() const;
  // Waits up to `seconds` until `count` connections have ended.
  bool waitForSessions(size_t count, int seconds = 10) const;

 private:
  // What one connection is doing.
  struct State {
    bool events = false;
    bool endlessLine = false;
    bool answering = true;
    bool closing = false;
  };

  void handle(int connection, int wake);
  std::string answer(const std::string& frame, State& state) const;

  std::string user_;
  std::string secret_;
  Mode mode_;
  std::string greeting_;
  mutable std::mutex mutex_;
  mutable std::condition_variable ended_;
  std::vector<std::string> sessions_;
  std::vector<bool> resets_;
  // Last, so that its thread ends before the members it serves go away.
  std::unique_ptr<LoopbackServer> server_;
};

#endif
