#include "TransferTimeLimits.h"

#include "CurlLibrary.h"

namespace {

const long kConnectSeconds = 5;
const std::chrono::seconds kIdleLimit(30);

}  // namespace

void TransferTimeLimits::install(const CurlLibrary& curl, CURL* handle) {
  lastMove_ = Clock::now();
  curl.easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  // libcurl calls the progress function about once a second while nothing
  // happens; the header function sees every header line.
  curl.easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl.easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &TransferTimeLimits::progress);
  curl.easy_setopt(handle, CURLOPT_XFERINFODATA, this);
  curl.easy_setopt(handle, CURLOPT_HEADERFUNCTION, &TransferTimeLimits::headerArrived);
  curl.easy_setopt(handle, CURLOPT_HEADERDATA, this);
}

void TransferTimeLimits::moved() { lastMove_ = Clock::now(); }

size_t TransferTimeLimits::headerArrived(char* /*data*/, size_t size, size_t count,
                                         void* limits) {
  static_cast<TransferTimeLimits*>(limits)->moved();
  return size * count;
}

int TransferTimeLimits::progress(void* limits, curl_off_t /*downloadTotal*/,
                                 curl_off_t downloaded, curl_off_t /*uploadTotal*/,
                                 curl_off_t uploaded) {
  TransferTimeLimits& self = *static_cast<TransferTimeLimits*>(limits);
  if (downloaded != self.downloaded_ || uploaded != self.uploaded_) {
    self.downloaded_ = downloaded;
    self.uploaded_ = uploaded;
    self.moved();
    return 0;
  }
  if (Clock::now() - self.lastMove_ < kIdleLimit) return 0;
  self.idleLimitReached_ = true;
  // Any value other than 0 ends the transfer.
  return 1;
}
