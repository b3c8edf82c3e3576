/*
 * Holds the dorvik module's settings and the helpers its call flow shares. loadConfiguration reads
 * a JSON file into the base URI, token and key, and into the AGI session's language, default
 * context and debug logger, then loads the profile from the same path. Prompt names and
 * destination keys are resolved through that profile with the call marks. forward turns a caught
 * OrvaneAgiException into a redirect, which reports a forward event and jumps the call to the
 * resolved extension.
 */
#include "dorvik/DorvikIvr.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include "dorvik/DorvikLogger.h"
#include "dorvik/ServiceJson.h"

DorvikIvr::DorvikIvr() : IModuleIvr("dorvik") {}

DorvikIvr::~DorvikIvr() = default;

void DorvikIvr::setDestination(OrvaneAgiImpl&, const char*) {}

// Passes each argument to the call marks, whose readArgument decides what it sets.
void DorvikIvr::onReadArgument(const char* argument) { marks_.readArgument(argument); }

void DorvikIvr::onLoadPlugin(OrvaneAgiImpl&, Json::Value) {}

// A NULL path, a file that cannot be opened, or text that does not parse leaves every setting as
// it was; the last two also write a verbose message. A member is applied only when it has the
// expected type, a string or, for plugin, an object, so an absent or mistyped member keeps the
// current value.
void DorvikIvr::loadConfiguration(OrvaneAgiImpl& agi, const char* path) {
  if (path == nullptr) return;
  std::ifstream file(path);
  if (!file.is_open()) {
    agi.verbose("configuration file %s not exists", path);
    return;
  }
  // The extra parentheses make this a string built from the whole file rather than a function
  // declaration.
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  Json::Value root;
  if (!ServiceJson::parse(text.c_str(), root)) {
    agi.verbose("failure on load json configuration from file %s", path);
    return;
  }
  const Json::Value& orvane = ServiceJson::member(root, "orvane");
  if (orvane.isString()) setBaseUri(orvane.asCString());
  const Json::Value& token = ServiceJson::member(root, "token");
  if (token.isString()) setToken(token.asCString());
  const Json::Value& key = ServiceJson::member(root, "key");
  if (key.isString()) setKey(key.asCString());
  const Json::Value& language = ServiceJson::member(root, "language");
  if (language.isString()) agi.setLanguage(language.asCString());
  const Json::Value& context = ServiceJson::member(root, "defaultContext");
  if (context.isString()) agi.setDefaultContext(context.asCString());
  const Json::Value& debug = ServiceJson::member(root, "debug");
  if (debug.isString()) agi.setDebugLogger(debug.asCString());
  const Json::Value& plugin = ServiceJson::member(root, "plugin");
  if (plugin.isObject()) onLoadPlugin(agi, plugin);

  // The profile reads the file itself and is loaded only once the JSON has parsed; its failure is
  // reported, but the settings already applied stay.
  if (!profile_.load(agi, path)) agi.verbose("failure on load profile");
}

const char* DorvikIvr::getToken() const { return token_.get(); }
void DorvikIvr::setToken(const char* token) { token_.set(token); }
const char* DorvikIvr::getKey() const { return key_.get(); }
void DorvikIvr::setKey(const char* key) { key_.set(key); }
const char* DorvikIvr::getBaseUri() const { return baseUri_.get(); }
void DorvikIvr::setBaseUri(const char* baseUri) { baseUri_.set(baseUri); }
const char* DorvikIvr::getEndpointSearchClientByPhone() const { return endpointSearchClientByPhone_.get(); }
void DorvikIvr::setEndpointSearchClientByPhone(const char* endpoint) { endpointSearchClientByPhone_.set(endpoint); }
const char* DorvikIvr::getEndpointSearchClientByDocument() const { return endpointSearchClientByDocument_.get(); }
void DorvikIvr::setEndpointSearchClientByDocument(const char* endpoint) {
  endpointSearchClientByDocument_.set(endpoint);
}
const char* DorvikIvr::getEndpointSendEmailAndSms() const { return endpointSendEmailAndSms_.get(); }
void DorvikIvr::setEndpointSendEmailAndSms(const char* endpoint) { endpointSendEmailAndSms_.set(endpoint); }
const char* DorvikIvr::getEndpointUnblock() const { return endpointUnblock_.get(); }
void DorvikIvr::setEndpointUnblock(const char* endpoint) { endpointUnblock_.set(endpoint); }

const char* DorvikIvr::getMark(const char* name) const { return marks_.getMark(name); }
void DorvikIvr::setMark(const char* name, const char* value) { marks_.setMark(name, value); }
const CallMarks& DorvikIvr::getMarks() const { return marks_; }
Profile& DorvikIvr::getProfile() { return profile_; }

// The profile resolves the name together with the call marks as they stand at this moment.
std::string DorvikIvr::getProfileAudio(const char* name) const {
  return profile_.audioPathOf(marks_.getMarks(), name);
}

std::string DorvikIvr::getProfileDestination(const char* key) const {
  return profile_.destinationOf(marks_.getMarks(), key);
}

// Reports a "forward" event carrying the resolved target, then jumps to priority "1" of that
// extension.
void DorvikIvr::redirect(OrvaneAgiImpl& agi, const char* key) {
  const std::string target = getProfileDestination(key);
  DorvikLogger::getInstance().logger(agi, target.c_str(), "forward");
  // Without a configured context the jump goes where `jump` would go.
  const char* context =
      agi.getDefaultContext() != nullptr ? agi.getDefaultContext() : OrvaneAgiImpl::DEFAULT_CONTEXT;
  agi.goTo(context, target.c_str(), "1");
}

// The message goes to the debug logger when one is set, and always to verbose. The destination key
// is the exception's extra text, or its code in decimal when extra is NULL or empty: an exception
// with code 403 and no extra redirects with key "403".
void DorvikIvr::forward(OrvaneAgiImpl& agi, const OrvaneAgiException& exception) {
  if (agi.getDebugLogger() != nullptr) IModuleIvr::logger(agi, agi.getDebugLogger(), "%s", exception.what());
  agi.verbose("%s", exception.what());
  const char* extra = exception.getExtra();
  const std::string destination =
      extra != nullptr && extra[0] != '\0' ? std::string(extra) : std::to_string(exception.getCode());
  redirect(agi, destination.c_str());
}

void DorvikIvr::background(OrvaneAgiImpl& agi, const char* prompt) {
  agi.background(getProfileAudio(prompt).c_str());
}

// The buffer returned by agi.input is released with std::free after copying, on every path. A NULL
// result becomes an empty string, so callers compare entries without null checks.
std::string DorvikIvr::readInput(OrvaneAgiImpl& agi, const char* name, int maximum, int timeout,
                                 const char* prompt, int mode) {
  std::unique_ptr<char, decltype(&std::free)> entry(agi.input(name, maximum, timeout, prompt, mode), &std::free);
  return entry != nullptr ? std::string(entry.get()) : std::string();
}
