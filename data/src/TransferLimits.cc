#include "TransferLimits.h"

#include <chrono>

#include "CurlLibrary.h"
#include "data/OrvaneAgiRESTFul.h"

namespace {

const std::chrono::seconds kConnectLimit(5);
const std::chrono::seconds kTimeLimit(30);

}  // namespace

const char TransferLimits::kTimeLimitReason[] =
    "the request did not end within its time limit of 30 seconds";

TransferLimits::TransferLimits() : deadline_(Deadline::in(kTimeLimit)) {}

Deadline TransferLimits::connectDeadline() const {
  return Deadline::in(kConnectLimit).earlier(deadline_);
}

bool TransferLimits::timeLimitReached() const { return deadline_.passed(); }

void TransferLimits::install(const CurlLibrary& curl, CURL* handle, const Deadline& connecting) {
  // What is left of the bounds, rounded up so that libcurl's limit never
  // comes before the deadline; 0 would mean no limit at all.
  const long connectMilliseconds = static_cast<long>(connecting.left(kConnectLimit).count()) + 1;
  const long milliseconds = static_cast<long>(deadline_.left(kTimeLimit).count()) + 1;
  curl.easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, connectMilliseconds);
  curl.easy_setopt(handle, CURLOPT_TIMEOUT_MS, milliseconds);
  // libcurl calls the progress function at least about once a second while
  // the hop runs, in every state of the transfer; the header function sees
  // every header and trailer line.
  curl.easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl.easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &TransferLimits::progress);
  curl.easy_setopt(handle, CURLOPT_XFERINFODATA, this);
  curl.easy_setopt(handle, CURLOPT_HEADERFUNCTION, &TransferLimits::headerArrived);
  curl.easy_setopt(handle, CURLOPT_HEADERDATA, this);
}

size_t TransferLimits::headerArrived(char* /*data*/, size_t size, size_t count, void* limits) {
  TransferLimits& self = *static_cast<TransferLimits*>(limits);
  if (count != 0 && size > OrvaneAgiRESTFul::kMaximumHeaders / count) return 0;
  const size_t length = size * count;
  if (length > OrvaneAgiRESTFul::kMaximumHeaders - self.headerBytes_) return 0;
  self.headerBytes_ += length;
  return length;
}

int TransferLimits::progress(void* limits, curl_off_t /*downloadTotal*/,
                             curl_off_t /*downloaded*/, curl_off_t /*uploadTotal*/,
                             curl_off_t /*uploaded*/) {
  // Any value other than 0 ends the transfer.
  return static_cast<TransferLimits*>(limits)->timeLimitReached() ? 1 : 0;
}
