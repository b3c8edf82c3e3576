#ifndef ORVANE_TESTS_AGIPEER_H
#define ORVANE_TESTS_AGIPEER_H

#include <string>
#include <utility>
#include <vector>

// Plays Asterisk's side of an AGI call for a program of the suite started on
// pipes: writes the environment block, then answers every command line.
//
// The script is a table of expected command (a prefix of the line) and the
// reply lines to send. Each received line is matched against the next
// unused entry; a line that does not match it gets the default reply
// ("200 result=1") and, unless it is a VERBOSE or NoOp line, is recorded
// as unexpected.
struct AgiExchange {
  std::string expect;
  std::vector<std::string> reply;
  AgiExchange(std::string e, std::string r) : expect(std::move(e)), reply{std::move(r)} {}
  AgiExchange(std::string e, std::vector<std::string> r) : expect(std::move(e)), reply(std::move(r)) {}
};

struct AgiCall {
  int exitStatus = -1;           // exit code, or 128 + signal
  std::vector<std::string> lines;       // every line the program wrote
  std::vector<std::string> unexpected;  // lines that matched no script entry
  size_t unusedExchanges = 0;           // script entries never reached
  std::string errorOutput;              // the program's standard error
  bool timedOut = false;
  // The program's peak resident size in kilobytes with measurePeak(), else -1.
  long peakKilobytes = -1;

  // All script entries used and no unexpected command.
  bool complete() const { return unusedExchanges == 0 && unexpected.empty() && !timedOut; }
  // Lines that are neither VERBOSE nor NoOp.
  std::vector<std::string> commands() const;
  // Texts of the VERBOSE lines, unquoted.
  std::vector<std::string> verboseTexts() const;
  // Whether a line equal to `line` was written.
  bool wrote(const std::string& line) const;
};

class AgiPeer {
 public:
  explicit AgiPeer(std::vector<std::string> argv);

  AgiPeer& environment(const std::string& name, const std::string& value);
  // Raw environment lines, written as given (without the closing empty line).
  AgiPeer& environmentLines(std::vector<std::string> lines);
  AgiPeer& script(std::vector<AgiExchange> exchanges);
  AgiPeer& defaultReply(std::string reply);
  // After this many replies the peer closes its end: the program then reads
  // end of input. -1 (the default) keeps it open.
  AgiPeer& closeAfter(int replies);
  // At the first line starting with `prefix` the peer sends the program
  // SIGHUP in place of a reply, as Asterisk does when the caller hangs up,
  // and keeps its end open.
  AgiPeer& hangUpOn(std::string prefix);
  // Closes the input right after the environment block, with no closing
  // empty line.
  AgiPeer& endEnvironmentWithEof();
  AgiPeer& workingDirectory(std::string directory);
  AgiPeer& timeoutSeconds(int seconds);
  // Runs the program under GNU time, which reports the program's own peak
  // resident size from its rusage. (A program forked from the test itself
  // would report at least the test's resident size at the fork: the kernel
  // starts a child's peak from its parent's pages.)
  AgiPeer& measurePeak();

  AgiCall run();

  static bool isLogLine(const std::string& line);

 private:
  std::vector<std::string> argv_;
  std::vector<std::string> environment_;
  std::vector<AgiExchange> script_;
  std::string defaultReply_ = "200 result=1";
  int closeAfter_ = -1;
  std::string hangUpOn_;
  bool environmentEof_ = false;
  std::string workingDirectory_;
  int timeoutSeconds_ = 60;
  bool measurePeak_ = false;
};

#endif
