// Forwards, destination keys and call events.
#include <string>

#include "isp/Plugin.h"

namespace {

const char* const kMain = "main";

}  // namespace

// The profile resolves the key against the current marks, so marks set during the call can change
// the destination.
std::string Plugin::getProfileDestination(const std::string& key) const {
  return profile_.destinationOf(marks_.getMarks(), key.c_str());
}

std::string Plugin::getDestinationValue(IvrDestination destination) {
  // Destinations become numeric keys starting at 50001. The enumerator with value 0 gives "50001",
  // and value 3 gives "50004".
  return std::to_string(50001 + static_cast<int>(destination));
}

void Plugin::redirect(OrvaneAgiImpl& agi, const std::string& key, const std::string& reason) {
  // An empty reason skips both logs, which is how the debt menu forwards quietly.
  if (!reason.empty()) {
    if (agi.getDebugLogger() != nullptr) IModuleIvr::logger(agi, agi.getDebugLogger(), "%s", reason.c_str());
    agi.verbose("%s", reason.c_str());
  }
  const std::string target = getProfileDestination(key);
  // Events for a forward are sent before the jump, since goTo hands the channel over.
  if (eventsOn()) {
    http_->logger(agi, key, "forward", callerId_.c_str(), reason.c_str());
    http_->addEvent(agi, "forward", "ivr.dorvik", key);
  }
  const char* context = agi.getDefaultContext();
  // Jumps to priority "1" of the resolved target. When AGI has no default context, the library's
  // DEFAULT_CONTEXT is used.
  agi.goTo(context != nullptr ? context : OrvaneAgiImpl::DEFAULT_CONTEXT, target.c_str(), "1");
}

void Plugin::forward(OrvaneAgiImpl& agi, IvrDestination destination, const std::string& reason) {
  redirect(agi, getDestinationValue(destination), reason);
}

// Needs the feature switch and both objects, so event calls made before a successful configuration
// are skipped rather than dereferencing null.
bool Plugin::eventsOn() const { return features_ && features_->eventManager && http_; }

// Every call event is logged under the "main" key. Missing data arguments are passed on as given.
void Plugin::callEvent(OrvaneAgiImpl& agi, const char* type, const char* data1, const char* data2) {
  if (eventsOn()) http_->logger(agi, kMain, type, data1, data2);
}
