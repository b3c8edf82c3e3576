#include "data/OrvaneAgiRESTFul.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "CurlLibrary.h"
#include "ResolvedHosts.h"
#include "TransferLimits.h"
#include "UrlOrigin.h"
#include "agi/DebuggerTools.h"
#include "agi/StringTools.h"
#include "data/OrvaneAgiDataSourceResult.h"

namespace {

const int kLineSize = 4096;
const int kMaximumRedirects = 10;

struct EasyDeleter {
  const CurlLibrary* curl;
  void operator()(CURL* handle) const { curl->easy_cleanup(handle); }
};
struct ListDeleter {
  const CurlLibrary* curl;
  void operator()(curl_slist* list) const { curl->slist_free_all(list); }
};
struct CurlTextDeleter {
  const CurlLibrary* curl;
  void operator()(char* text) const { curl->free(text); }
};
typedef std::unique_ptr<char, CurlTextDeleter> CurlText;

// Texts that would let outside input add header lines or change the request
// line: carriage return, line feed and NUL.
bool holdsLineBreak(const std::string& text) {
  return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

std::string escape(const CurlLibrary& curl, CURL* handle, const std::string& text) {
  CurlText escaped(curl.easy_escape(handle, text.data(), static_cast<int>(text.size())),
                   CurlTextDeleter{&curl});
  return escaped ? std::string(escaped.get()) : std::string();
}

// "name=value" pairs in map order, names and values percent-encoded,
// joined with "&".
std::string parameterText(const CurlLibrary& curl, CURL* handle,
                          const OrvaneAgiRESTFul::Pairs& parameters) {
  std::string text;
  for (const auto& parameter : parameters) {
    if (!text.empty()) text += "&";
    text += escape(curl, handle, parameter.first);
    text += "=";
    text += escape(curl, handle, parameter.second);
  }
  return text;
}

// printf-style formatting into a line buffer, cut at 4095 bytes.
std::string cutLine(const char* first, const char* separator, const char* second) {
  char line[kLineSize];
  std::snprintf(line, sizeof(line), "%s%s%s", first, separator, second);
  return line;
}

// What one hop of a transfer sends.
struct Hop {
  int method;
  std::string url;
  bool sendsData = false;
  std::string data;
};

// Sets the options of one hop on a freshly reset handle.
void configure(const CurlLibrary& curl, CURL* handle, const Hop& hop, curl_slist* headerList,
               std::string* received) {
  curl.easy_setopt(handle, CURLOPT_URL, hop.url.c_str());
  // Redirects are followed by request() itself, hop by hop.
  curl.easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  if (headerList != nullptr) curl.easy_setopt(handle, CURLOPT_HTTPHEADER, headerList);
  switch (hop.method) {
    case RestGet:
      curl.easy_setopt(handle, CURLOPT_HTTPGET, 1L);
      break;
    case RestPost:
      curl.easy_setopt(handle, CURLOPT_POST, 1L);
      curl.easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "POST");
      // An empty POST still sends an empty form.
      curl.easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(hop.data.size()));
      curl.easy_setopt(handle, CURLOPT_POSTFIELDS, hop.data.c_str());
      break;
    case RestPut:
      curl.easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "PUT");
      if (hop.sendsData) {
        curl.easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(hop.data.size()));
        curl.easy_setopt(handle, CURLOPT_POSTFIELDS, hop.data.c_str());
      }
      break;
    case RestDelete:
      curl.easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "DELETE");
      break;
    default:
      break;
  }
  curl.easy_setopt(handle, CURLOPT_WRITEFUNCTION, OrvaneAgiRESTFul::callbackDataWrite);
  curl.easy_setopt(handle, CURLOPT_WRITEDATA, received);
}

// The hop that follows a redirect reply: 303, and 301 or 302 after a POST,
// turn into a GET without data; every other 3xx repeats the request.
Hop redirectedHop(const Hop& previous, long status, const char* location) {
  Hop next = previous;
  next.url = location;
  bool toGet = status == 303 || ((status == 301 || status == 302) && previous.method == RestPost);
  if (toGet) {
    next.method = RestGet;
    next.sendsData = false;
    next.data.clear();
  }
  return next;
}

bool isRedirect(long status) { return status >= 300 && status <= 399; }

// A failed hop's line on standard error: the time limit once the request's
// time ran out, however the hop ended, else libcurl's text for `code`.
void reportFailure(const CurlLibrary& curl, CURLcode code, const TransferLimits& limits) {
  const char* reason =
      limits.timeLimitReached() ? TransferLimits::kTimeLimitReason : curl.easy_strerror(code);
  std::fprintf(stderr, "curl_easy_perform() failed: %s\n", StringTools::oneLine(reason).c_str());
}

}  // namespace

int OrvaneAgiRESTFul::getMethod() const { return method_; }

void OrvaneAgiRESTFul::setMethod(int method) { method_ = method; }

void OrvaneAgiRESTFul::setMethod(const char* method) {
  if (method == nullptr || strcasecmp(method, "get") == 0) {
    method_ = RestGet;
  } else if (strcasecmp(method, "post") == 0) {
    method_ = RestPost;
  } else if (strcasecmp(method, "put") == 0) {
    method_ = RestPut;
  } else if (strcasecmp(method, "delete") == 0) {
    method_ = RestDelete;
  }
}

const char* OrvaneAgiRESTFul::getUrl() const { return url_.get(); }
void OrvaneAgiRESTFul::setUrl(const char* url) { url_.set(url); }
const char* OrvaneAgiRESTFul::getBody() const { return body_.get(); }
void OrvaneAgiRESTFul::setBody(const char* body) { body_.set(body); }

OrvaneAgiRESTFul::Pairs& OrvaneAgiRESTFul::getHeaders() { return headers_; }
OrvaneAgiRESTFul::Pairs& OrvaneAgiRESTFul::getParameters() { return parameters_; }

bool OrvaneAgiRESTFul::setHeader(const char* name, const char* value) {
  if (name == nullptr || value == nullptr) return false;
  return headers_.emplace(name, value).second;
}

bool OrvaneAgiRESTFul::setParameter(const char* name, const char* value) {
  if (name == nullptr || value == nullptr) return false;
  return parameters_.emplace(name, value).second;
}

OrvaneAgiDataSourceResult* OrvaneAgiRESTFul::execute() {
  return request(method_, url_.get(), headers_, parameters_, body_.get());
}

size_t OrvaneAgiRESTFul::callbackDataWrite(void* contents, size_t size, size_t count,
                                           void* userdata) {
  // Nothing may unwind through libcurl's frames: a failure, like a body
  // beyond the bound, ends the transfer as a write error.
  try {
    std::string* received = static_cast<std::string*>(userdata);
    if (count != 0 && size > kMaximumBody / count) return 0;
    const size_t length = size * count;
    if (length > kMaximumBody - received->size()) return 0;
    received->append(static_cast<const char*>(contents), length);
    return length;
  } catch (...) {
    return 0;
  }
}

OrvaneAgiDataSourceResult* OrvaneAgiRESTFul::request(int method, const char* url,
                                                     const Pairs& headers, const Pairs& parameters,
                                                     const char* body) {
  // The request's time runs from here.
  TransferLimits limits;
  const CurlLibrary* curl = CurlLibrary::get();
  if (curl == nullptr) return nullptr;
  std::unique_ptr<CURL, EasyDeleter> handle(curl->easy_init(), EasyDeleter{curl});
  if (!handle) return nullptr;

  // Line breaks or NUL in the URL or a header would let a value add header
  // lines or requests of its own: such a request is refused unsent.
  bool refused = url != nullptr && holdsLineBreak(url);
  for (const auto& header : headers) {
    refused = refused || holdsLineBreak(header.first) || holdsLineBreak(header.second);
  }
  if (refused) {
    std::fprintf(stderr, "Request refused: a header or the url holds a line break or NUL\n");
    return nullptr;
  }

  std::unique_ptr<curl_slist, ListDeleter> headerList(nullptr, ListDeleter{curl});
  for (const auto& header : headers) {
    std::string line = cutLine(header.first.c_str(), ": ", header.second.c_str());
    curl_slist* extended = curl->slist_append(headerList.get(), line.c_str());
    if (extended == nullptr) return nullptr;
    headerList.release();
    headerList.reset(extended);
  }

  std::string parameterPairs = parameterText(*curl, handle.get(), parameters);
  const char* base = url != nullptr ? url : "";

  Hop hop;
  hop.method = method;
  hop.url = base;
  switch (method) {
    case RestGet:
    case RestDelete:
      hop.url = cutLine(base, parameterPairs.empty() ? "" : "?", parameterPairs.c_str());
      break;
    case RestPost:
    case RestPut:
      if (body != nullptr) {
        hop.sendsData = true;
        hop.data = body;
      } else if (!parameterPairs.empty()) {
        hop.sendsData = true;
        hop.data = parameterPairs;
      }
      break;
    default:
      break;
  }

  UrlOrigin origin;
  bool knownOrigin = origin.read(*curl, hop.url.c_str());
  std::string received;
  bool withText = true;
  long status = 0;
  ResolvedHosts hosts;
  for (int redirects = 0;; ++redirects) {
    if (limits.timeLimitReached()) {
      reportFailure(*curl, CURLE_OPERATION_TIMEDOUT, limits);
      return nullptr;
    }
    // The host is looked up here, within the hop's connect bound, and the
    // transfer connects to the addresses found.
    const Deadline connecting = limits.connectDeadline();
    std::string pinned;
    if (knownOrigin && !hosts.entry(origin, connecting, pinned)) {
      reportFailure(*curl, CURLE_COULDNT_RESOLVE_HOST, limits);
      return nullptr;
    }
    std::unique_ptr<curl_slist, ListDeleter> pinnedList(nullptr, ListDeleter{curl});
    if (!pinned.empty()) {
      pinnedList.reset(curl->slist_append(nullptr, pinned.c_str()));
      if (!pinnedList) return nullptr;
    }
    curl->easy_reset(handle.get());
    received.clear();
    configure(*curl, handle.get(), hop, headerList.get(), &received);
    if (pinnedList) curl->easy_setopt(handle.get(), CURLOPT_RESOLVE, pinnedList.get());
    limits.install(*curl, handle.get(), connecting);
    CURLcode code = curl->easy_perform(handle.get());
    if (code != CURLE_OK && code != CURLE_HTTP_RETURNED_ERROR) {
      reportFailure(*curl, code, limits);
      return nullptr;
    }
    curl->easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status);
    if (code == CURLE_HTTP_RETURNED_ERROR) {
      withText = false;
      break;
    }
    if (!isRedirect(status)) break;
    char* location = nullptr;
    curl->easy_getinfo(handle.get(), CURLINFO_REDIRECT_URL, &location);
    // A 3xx reply answers nothing itself: without a Location to follow the
    // request fails.
    if (location == nullptr || location[0] == '\0') {
      DebuggerTools::notice("redirect %ld without a usable location not followed", status);
      return nullptr;
    }

    UrlOrigin target;
    if (!target.read(*curl, location) || !target.isWeb()) {
      reportFailure(*curl, CURLE_UNSUPPORTED_PROTOCOL, limits);
      return nullptr;
    }
    // The request's own headers (the service's credential travels in one)
    // never go to another origin. The reply it was sent to is elsewhere, so
    // the request fails rather than take the redirect for an answer.
    if (!headers.empty() && !(knownOrigin && origin.admitsHeadersTo(target))) {
      DebuggerTools::notice("redirect to another origin not followed: %s", location);
      return nullptr;
    }
    if (redirects == kMaximumRedirects) {
      reportFailure(*curl, CURLE_TOO_MANY_REDIRECTS, limits);
      return nullptr;
    }
    hop = redirectedHop(hop, status, location);
    origin = target;
    knownOrigin = true;
  }

  // The caller owns the result it is handed.
  std::unique_ptr<OrvaneAgiDataSourceResult> result(new OrvaneAgiDataSourceResult());
  result->setCode(static_cast<int>(status));
  if (withText) result->setText(received);
  return result.release();
}
