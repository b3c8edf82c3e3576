#include "StatementDeadline.h"

#include <sys/socket.h>

#include <chrono>
#include <utility>

namespace {

const std::chrono::seconds kStatementTime(30);
// How long the watcher lets the cancel at the server try before it shuts
// the socket down.
const std::chrono::milliseconds kCancelWait(1500);

// What the cancel's own thread and the watcher share; the cancel's thread
// may outlive the watcher.
struct CancelRun {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
};

}  // namespace

const char StatementDeadline::kReason[] = "the statement did not end within its time limit of 30 seconds";

StatementDeadline::StatementDeadline(int socket, std::function<void()> cancel)
    : socket_(socket),
      deadline_(std::chrono::steady_clock::now() + kStatementTime),
      cancel_(std::move(cancel)),
      watcher_([this] { watch(); }) {}

StatementDeadline::~StatementDeadline() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
  }
  ended_.notify_all();
  watcher_.join();
}

bool StatementDeadline::passed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return passed_ || std::chrono::steady_clock::now() >= deadline_;
}

void StatementDeadline::watch() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (ended_.wait_until(lock, deadline_, [this] { return done_; })) return;
  passed_ = true;
  if (cancel_) {
    auto run = std::make_shared<CancelRun>();
    std::thread([run, cancel = std::move(cancel_)] {
      cancel();
      std::lock_guard<std::mutex> done(run->mutex);
      run->done = true;
      run->finished.notify_all();
    }).detach();
    lock.unlock();
    {
      std::unique_lock<std::mutex> waiting(run->mutex);
      run->finished.wait_for(waiting, kCancelWait, [&run] { return run->done; });
    }
    lock.lock();
    // A server that took the cancel has ended the statement by now.
    if (done_) return;
  }
  if (socket_ >= 0) ::shutdown(socket_, SHUT_RDWR);
}
