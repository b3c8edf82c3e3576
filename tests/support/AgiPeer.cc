/*
 * Runs a program as a child on two pipes and plays the AGI peer. run() writes the configured
 * environment block, then reads the child's output line by line. It answers each line with the
 * reply of the next matching script entry or with the default reply, and collects everything in an
 * AgiCall. The builder methods only set fields that run() reads, so they take effect only when
 * called before it. Standard error, and on request the GNU time peak figure, go to temporary files
 * that run() reads back and removes.
 */
#include "AgiPeer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// GNU time: the program's own resource use, read by a small parent.
const char* const kTimeProgram = "/usr/bin/time";

// Loops because write may accept only part of the text; EINTR retries, and any other error returns
// false. Because run() ignores SIGPIPE, writing to a child that has closed its input gives an
// error here instead of ending the test process.
bool writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// Keeps the order of the lines and drops only those isLogLine classifies as logging.
std::vector<std::string> AgiCall::commands() const {
  std::vector<std::string> result;
  for (const std::string& line : lines) {
    if (!AgiPeer::isLogLine(line)) result.push_back(line);
  }
  return result;
}

// Takes the text between the prefix and the last three characters, so VERBOSE "hello" 1 gives
// hello. The size check keeps the length passed to substr from underflowing.
std::vector<std::string> AgiCall::verboseTexts() const {
  std::vector<std::string> result;
  const std::string prefix = "VERBOSE \"";
  const std::string suffix = "\" 1";
  for (const std::string& line : lines) {
    if (line.compare(0, prefix.size(), prefix) == 0 && line.size() >= prefix.size() + suffix.size()) {
      result.push_back(line.substr(prefix.size(), line.size() - prefix.size() - suffix.size()));
    }
  }
  return result;
}

// Compares whole lines; a matching prefix alone gives false.
bool AgiCall::wrote(const std::string& line) const {
  for (const std::string& l : lines) {
    if (l == line) return true;
  }
  return false;
}

AgiPeer::AgiPeer(std::vector<std::string> argv) : argv_(std::move(argv)) {}

// Appends "name: value" lines in call order.
AgiPeer& AgiPeer::environment(const std::string& name, const std::string& value) {
  environment_.push_back(name + ": " + value);
  return *this;
}

AgiPeer& AgiPeer::environmentLines(std::vector<std::string> lines) {
  for (std::string& line : lines) environment_.push_back(std::move(line));
  return *this;
}

// Appends to the existing table, so successive calls extend the script.
AgiPeer& AgiPeer::script(std::vector<AgiExchange> exchanges) {
  for (AgiExchange& exchange : exchanges) script_.push_back(std::move(exchange));
  return *this;
}

// Only one prefix is kept; a later call replaces the earlier one.
AgiPeer& AgiPeer::hangUpOn(std::string prefix) {
  hangUpOn_ = std::move(prefix);
  return *this;
}

AgiPeer& AgiPeer::defaultReply(std::string reply) {
  defaultReply_ = std::move(reply);
  return *this;
}

AgiPeer& AgiPeer::closeAfter(int replies) {
  closeAfter_ = replies;
  return *this;
}

AgiPeer& AgiPeer::endEnvironmentWithEof() {
  environmentEof_ = true;
  return *this;
}

AgiPeer& AgiPeer::workingDirectory(std::string directory) {
  workingDirectory_ = std::move(directory);
  return *this;
}

AgiPeer& AgiPeer::measurePeak() {
  measurePeak_ = true;
  return *this;
}

AgiPeer& AgiPeer::timeoutSeconds(int seconds) {
  timeoutSeconds_ = seconds;
  return *this;
}

// A line shorter than the prefix compares unequal, so short lines are classified without a length
// check.
bool AgiPeer::isLogLine(const std::string& line) {
  return line.compare(0, 8, "VERBOSE ") == 0 || line.compare(0, 10, "EXEC NoOp ") == 0;
}

AgiCall AgiPeer::run() {
  AgiCall call;
  int toChild[2];
  int fromChild[2];
  // If a pipe cannot be made, the empty AgiCall, with exit status -1, is returned and nothing is
  // started.
  if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return call;
  char errorPath[] = "/tmp/agipeer-stderr-XXXXXX";
  int errorFd = ::mkstemp(errorPath);
  char peakPath[] = "/tmp/agipeer-peak-XXXXXX";
  // Without measurePeak, peakFd stays -1 and no peak file is created.
  int peakFd = measurePeak_ ? ::mkstemp(peakPath) : -1;
  std::vector<std::string> argv = argv_;
  if (peakFd >= 0) {
    // Prepending GNU time makes it the executable: "-f %M" selects the peak resident size in
    // kilobytes, and "-o" writes it to the temporary file rather than to standard error.
    argv.insert(argv.begin(), {kTimeProgram, "-f", "%M", "-o", peakPath});
  }

  ::signal(SIGPIPE, SIG_IGN);
  pid_t pid = ::fork();
  // The child maps the pipe ends onto standard input and output and closes all four originals.
  // Because the child keeps none of the original pipe descriptors, the parent reads end of file
  // once the program exits.
  if (pid == 0) {
    ::dup2(toChild[0], 0);
    ::dup2(fromChild[1], 1);
    if (errorFd >= 0) ::dup2(errorFd, 2);
    ::close(toChild[0]);
    ::close(toChild[1]);
    ::close(fromChild[0]);
    ::close(fromChild[1]);
    // Exit status 126 marks a failed chdir and 127 a failed exec.
    if (!workingDirectory_.empty() && ::chdir(workingDirectory_.c_str()) != 0) ::_exit(126);
    std::vector<char*> args;
    // execv needs mutable char pointers; these point into the local copy `argv`, which lives until
    // exec.
    for (std::string& arg : argv) args.push_back(&arg[0]);
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(toChild[0]);
  ::close(fromChild[1]);
  int input = toChild[1];

  std::string block;
  for (const std::string& line : environment_) block += line + "\n";
  // With endEnvironmentWithEof the closing empty line is left out and the input is closed instead.
  if (!environmentEof_) block += "\n";
  writeAll(input, block);
  // closeAfter(0) also closes the input right after the environment, so the program gets no reply.
  if (environmentEof_ || closeAfter_ == 0) {
    ::close(input);
    input = -1;
  }

  size_t next = 0;
  int replies = 0;
  std::string pending;
  // One deadline covers the whole conversation, not each read.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds_);
  char buffer[4096];
  bool open = true;
  while (open) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Past the deadline the child is killed. waitpid below reaps it, and exitStatus becomes 128 +
    // 9.
    if (left.count() <= 0) {
      call.timedOut = true;
      ::kill(pid, SIGKILL);
      break;
    }
    pollfd fd{fromChild[0], POLLIN, 0};
    int ready = ::poll(&fd, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    // A poll timeout loops back so the deadline check decides whether to stop; a poll error loops
    // back the same way.
    if (ready <= 0) continue;
    ssize_t n = ::read(fromChild[0], buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    // End of file or a read error ends the conversation.
    if (n <= 0) break;
    pending.append(buffer, static_cast<size_t>(n));
    std::string::size_type end;
    // Output may arrive in pieces, so only complete lines are handled and any partial tail waits
    // in `pending`.
    while ((end = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      call.lines.push_back(line);
      // The hang-up prefix fires once: it is cleared, and the line gets no reply and is not
      // matched against the script.
      if (!hangUpOn_.empty() && line.compare(0, hangUpOn_.size(), hangUpOn_) == 0) {
        hangUpOn_.clear();
        ::kill(pid, SIGHUP);
        continue;
      }
      std::vector<std::string> reply{defaultReply_};
      // Only the next entry is tried, so entries must come in the order the program sends them. A
      // line that does not match leaves `next` unchanged and gets the default reply.
      if (next < script_.size() && line.compare(0, script_[next].expect.size(), script_[next].expect) == 0) {
        reply = script_[next].reply;
        ++next;
      } else if (!isLogLine(line)) {
        call.unexpected.push_back(line);
      }
      // After the input is closed, lines are still recorded and matched but get no reply.
      if (input >= 0) {
        std::string text;
        for (const std::string& r : reply) text += r + "\n";
        writeAll(input, text);
        ++replies;
        // With closeAfter(2), the second reply is written and then the input is closed.
        if (closeAfter_ >= 0 && replies >= closeAfter_) {
          ::close(input);
          input = -1;
        }
      }
    }
  }
  // A final line without a newline is recorded too.
  if (!pending.empty()) call.lines.push_back(pending);
  if (input >= 0) ::close(input);
  ::close(fromChild[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (peakFd >= 0) {
    // GNU time writes a line of its own before the figure when the program
    // ends with another status than 0: the figure is the last word.
    std::ifstream file(peakPath);
    std::string word;
    while (file >> word) call.peakKilobytes = std::atol(word.c_str());
    ::close(peakFd);
    ::unlink(peakPath);
  }
  // For example, a child ended by SIGHUP gives 129.
  call.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // Counts the entries that were never reached.
  call.unusedExchanges = script_.size() - next;
  if (errorFd >= 0) {
    std::ifstream file(errorPath);
    std::stringstream text;
    text << file.rdbuf();
    call.errorOutput = text.str();
    ::close(errorFd);
    ::unlink(errorPath);
  }
  return call;
}
