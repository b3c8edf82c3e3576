/*
 * Serves a scripted Asterisk Manager Interface peer on a loopback port. Each connection gets the
 * greeting, and every frame ending in a blank line is answered by answer(), whose replies and
 * follow-up behaviour depend on the Mode chosen at construction. The per-connection State that
 * answer() sets tells handle() when to stream events or an endless line and when to shut its
 * writing side. When a connection ends, handle() records the bytes received and whether the client
 * reset the connection under the mutex, then wakes waitForSessions.
 */
#include "AmiStandIn.h"

#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <sstream>

const char* const AmiStandIn::GREETING = "Asterisk Call Manager/12.0.0\r\n";

namespace {

// A connection that says nothing for this long is given up.
const int kIdleMs = 10000;
// Pause between two events of a stream, or two pieces of an endless line.
const int kStreamMs = 20;

// Sent after a successful login whenever events are on.
const char kFullyBooted[] =
    "Event: FullyBooted\r\nPrivilege: system,all\r\nUptime: 1234\r\nLastReload: 1234\r\n"
    "Status: Fully Booted\r\n\r\n";
// An event that holds a "Response:" header of its own.
const char kEvent[] =
    "Event: OriginateResponse\r\nPrivilege: call,all\r\nResponse: Failure\r\nChannel: SIP/9999\r\n"
    "Context: from-vexorn-orvane-click2call\r\nExten: 50\r\nReason: 0\r\nUniqueid: <unknown>\r\n\r\n";

// An event longer, in lines and in one line's length, than a reply may be.
std::string longEvent() {
  // The Value line alone is over 8192 characters long, and 75 numbered lines follow, Line5 to
  // Line79.
  std::string event = "Event: VarSet\r\nPrivilege: dialplan,all\r\nChannel: SIP/9999\r\n";
  event += "Variable: LONG\r\nValue: " + std::string(8192, 'v') + "\r\n";
  for (int line = 5; line < 80; ++line) event += "Line" + std::to_string(line) + ": value\r\n";
  return event + "\r\n";
}

// Sends `text` while the client keeps reading: when the socket's buffer
// is full the text is dropped (true); false when the connection is gone.
bool offerText(int connection, const std::string& text) {
  // MSG_DONTWAIT turns a full buffer into EAGAIN, which counts as success so streaming goes on.
  // Once part of the text is accepted, the rest goes through the blocking sendAll so no partial
  // piece is left. MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
  ssize_t n;
  do {
    n = ::send(connection, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  if (n < 0 && errno == EAGAIN) return true;
  if (n <= 0) return false;
  return LoopbackServer::sendAll(connection, text.substr(static_cast<size_t>(n)));
}

// The value of header `name` (compared ignoring case) in a frame, or "".
std::string header(const std::string& frame, const std::string& name) {
  // A trailing \r is dropped from each line, and the name must be followed directly by a colon, so
  // "Action:" matches while "ActionID:" does not. Spaces before the value are skipped.
  std::istringstream lines(frame);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > name.size() + 1 && strncasecmp(line.c_str(), name.c_str(), name.size()) == 0 &&
        line[name.size()] == ':') {
      size_t start = name.size() + 1;
      while (start < line.size() && line[start] == ' ') ++start;
      return line.substr(start);
    }
  }
  return "";
}

}  // namespace

AmiStandIn::AmiStandIn(std::string user, std::string secret, Mode mode, std::string greeting)
    : user_(std::move(user)), secret_(std::move(secret)), mode_(mode), greeting_(std::move(greeting)) {
  // handle stops when its wake descriptor becomes readable.
  server_.reset(new LoopbackServer("127.0.0.1", [this](int connection, int wake) { handle(connection, wake); }));
}

AmiStandIn::~AmiStandIn() = default;

std::vector<std::string> AmiStandIn::sessions() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sessions_;
}

std::vector<bool> AmiStandIn::resets() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return resets_;
}

// Returns true once at least `count` connections have ended, or false when the time runs out
// first.
bool AmiStandIn::waitForSessions(size_t count, int seconds) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return ended_.wait_for(lock, std::chrono::seconds(seconds),
                         [&] { return sessions_.size() >= count; });
}

void AmiStandIn::handle(int connection, int wake) {
  std::string received;
  bool reset = false;
  State state;
  if (mode_ != Silent) LoopbackServer::sendAll(connection, greeting_);
  // The write side is shut right after the greeting, and `closing` stops any frame from being
  // answered.
  if (mode_ == CloseAfterGreeting) {
    ::shutdown(connection, SHUT_WR);
    state.closing = true;
  }
  // `received` keeps every byte for the session record, so frames are located by offset instead of
  // being erased.
  size_t frameStart = 0;
  for (;;) {
    pollfd entries[2] = {{connection, POLLIN, 0}, {wake, POLLIN, 0}};
    const bool streaming = (state.events || state.endlessLine) && !state.closing;
    // While streaming, a 20 ms timeout is the tick for the next event or the next piece of the
    // endless line; otherwise 10 s of silence ends the session.
    const int ready = ::poll(entries, 2, streaming ? kStreamMs : kIdleMs);
    if (ready < 0 && errno == EINTR) continue;
    // A readable wake descriptor, or a poll error, ends the session.
    if (ready < 0 || (entries[1].revents & POLLIN) != 0) break;
    if (ready == 0) {
      if (!streaming) break;
      if (!offerText(connection, state.endlessLine ? std::string(1024, 'x') : kEvent)) {
        // A failed send counts as a reset only for ECONNRESET or EPIPE.
        reset = errno == ECONNRESET || errno == EPIPE;
        break;
      }
      continue;
    }
    char chunk[4096];
    const ssize_t n = ::read(connection, chunk, sizeof(chunk));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) reset = errno == ECONNRESET;
    if (n <= 0) break;
    received.append(chunk, static_cast<size_t>(n));
    size_t end;
    while (!state.closing && (end = received.find("\r\n\r\n", frameStart)) != std::string::npos) {
      // The frame keeps its last CRLF so that header() sees the final line. For example, with
      // frameStart 0 and the blank line found at 20, the frame is bytes 0 to 21 and the next one
      // starts at 24.
      const std::string frame = received.substr(frameStart, end + 2 - frameStart);
      frameStart = end + 4;
      LoopbackServer::sendAll(connection, answer(frame, state));
      if (state.closing) ::shutdown(connection, SHUT_WR);
    }
  }
  // Recorded under the mutex because the tests read sessions_ and resets_ from their own thread.
  std::lock_guard<std::mutex> lock(mutex_);
  sessions_.push_back(received);
  resets_.push_back(reset);
  ended_.notify_all();
}

// Returns the bytes to send for one frame and updates `state`; an empty string sends nothing.
std::string AmiStandIn::answer(const std::string& frame, State& state) const {
  if (mode_ == Silent || !state.answering) return "";
  const std::string action = header(frame, "Action");
  // Events already on their way come before the reply.
  std::string before;
  // Login replies never carry `before`; every other reply gets the queued event once events are on
  // in IgnoreEventsOff mode, or the long event in LongEventFirst mode.
  if (mode_ == IgnoreEventsOff && state.events) before = kEvent;
  if (mode_ == LongEventFirst) before = longEvent();
  if (strcasecmp(action.c_str(), "Login") == 0) {
    if (mode_ == MessageOnly) return "Message: Authentication accepted\r\n\r\n";
    // Replies with an unterminated "Response: " and then streams 1024-byte runs of x with no line
    // end.
    if (mode_ == EndlessLine) {
      state.endlessLine = true;
      return "Response: ";
    }
    if (header(frame, "UserName") == user_ && header(frame, "Secret") == secret_) {
      std::string reply = "Response: Success\r\nMessage: Authentication accepted\r\n\r\n";
      // Events stay on unless the login asks for Events: off; the IgnoreEventsOff and
      // EndlessEvents modes turn them on even then.
      state.events = strcasecmp(header(frame, "Events").c_str(), "off") != 0 || mode_ == IgnoreEventsOff ||
                     mode_ == EndlessEvents;
      // In EndlessEvents mode, frames after the login get no reply, leaving only the event stream.
      state.answering = mode_ != EndlessEvents;
      if (state.events) reply += kFullyBooted;
      return reply;
    }
    // Wrong credentials mark the session as closing, so the write side is shut after this reply.
    state.closing = true;
    return "Response: Error\r\nMessage: Authentication failed\r\n\r\n";
  }
  if (strcasecmp(action.c_str(), "Originate") == 0) {
    if (mode_ == RefuseOriginate) return before + "Response: Error\r\nMessage: Permission denied\r\n\r\n";
    if (mode_ == RefuseWithSuccessLine) {
      // One reply that holds an Error response line and then a Success response line.
      return before + "Response: Error\r\nMessage: x\r\nResponse: Success\r\n\r\n";
    }
    return before + "Response: Success\r\nMessage: Originate successfully queued\r\n\r\n";
  }
  if (strcasecmp(action.c_str(), "Logoff") == 0) {
    state.closing = true;
    return before + "Response: Goodbye\r\nMessage: Thanks for all the fish.\r\n\r\n";
  }
  return before + "Response: Error\r\nMessage: Invalid/unknown command\r\n\r\n";
}
