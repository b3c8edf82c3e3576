/*
 * Builds the plugin module's state from its JSON configuration and the call's AGI variables, and
 * provides the small helpers the call flow uses. loadConfiguration must run first. It sets the
 * endpoints' companions (base URI, token, escape code), the feature switches, the HTTP client and
 * the profile. play and run depend on features_ and http_ existing. loadEnv fills caller id,
 * protocol and channel, and loadMark fills the mark set that profile lookups of audio and
 * destinations are resolved against. prompt and read wrap the AGI playback and input calls with
 * profile audio paths.
 */
#include "isp/Plugin.h"

#include <json/json.h>

#include <cstdlib>

#include "module/JsonTools.h"
#include "module/ModuleConfiguration.h"

namespace {

const char* const kModuleName = "plugin";

}  // namespace

// The profile starts as not required, and loadConfiguration sets this again just before loading
// it.
Plugin::Plugin() : IModuleIvr(kModuleName), moduleName_(kModuleName) {
  profile_.setProfileRequired(false);
}

Plugin::~Plugin() = default;

// ---------------------------------------------------------------------------
// Runner operations and configuration

void Plugin::setDestination(OrvaneAgiImpl&, const char* destination) {
  // A null destination clears it, and run only sends the "trace" event when this is non-empty.
  destination_ = destination != nullptr ? destination : "";
}

void Plugin::onReadArgument(const char* argument) { marks_.readArgument(argument); }

void Plugin::rename(const char* name) {
  // A null name falls back to the default module name here, while the base class receives the raw
  // pointer.
  moduleName_ = name != nullptr ? name : kModuleName;
  IModuleIvr::rename(name);
}

void Plugin::loadConfiguration(OrvaneAgiImpl& agi, const char* path) {
  Json::Value root;
  // When loading fails, nothing below runs, so features_ and http_ stay unset and run later throws
  // its endpoints error.
  if (!ModuleConfiguration::load(agi, path, root)) return;

  // Text keys only overwrite their field when present. Flag keys take the given default, so a
  // missing key resets that flag to false on each load.
  ignoreEmptyBarCode_ = ModuleConfiguration::flag(root, "ignoreEmptyBarCode", false);
  if (const char* orvane = ModuleConfiguration::text(root, "orvane")) baseUri_ = orvane;
  if (const char* token = ModuleConfiguration::text(root, "token")) accessToken_ = token;
  if (const char* escapeCode = ModuleConfiguration::text(root, "escapeCode")) escapeCode_ = escapeCode;
  // A plain setting of the AGI object; of the channel keys only "language"
  // sends a command.
  agi.setCheckIsDigitDocument(ModuleConfiguration::flag(root, "checkIsDigitDocument", false));
  ModuleConfiguration::applyChannelKeys(agi, root);
  const Json::Value& plugin = JsonTools::member(root, "plugin");
  if (plugin.isObject()) {
    if (const char* driver = ModuleConfiguration::text(plugin, "driver")) pluginDriver_ = driver;
    if (const char* id = ModuleConfiguration::text(plugin, "id")) pluginId_ = id;
    // The hook receives the "plugin" object by value, after driver and id have been taken from it.
    onLoadPlugin(agi, plugin);
  }

  // A fresh PluginFeatures each load means switches from an earlier load never carry over. Keys
  // absent from "feature" keep the new object's defaults.
  features_.reset(new PluginFeatures());
  const Json::Value& feature = JsonTools::member(root, "feature");
  if (feature.isObject()) {
    const struct {
      const char* key;
      bool PluginFeatures::*member;
    } switches[] = {
        {"findClientByPhone", &PluginFeatures::findClientByPhone},
        {"findClientByDocument", &PluginFeatures::findClientByDocument},
        {"signatureUnlock", &PluginFeatures::signatureUnlock},
        {"sendInvoice", &PluginFeatures::sendInvoice},
        {"sendProtocol", &PluginFeatures::sendProtocol},
        {"recall", &PluginFeatures::recall},
        {"informProtocol", &PluginFeatures::informProtocol},
        {"externalProtocol", &PluginFeatures::externalProtocol},
        {"selfUpdateClientPhoneNumber", &PluginFeatures::selfUpdateClientPhoneNumber},
        {"eventManager", &PluginFeatures::eventManager},
        {"underMaintenance", &PluginFeatures::underMaintenance},
    };
    // Each table entry pairs a JSON key with a pointer to a bool member, so one loop assigns every
    // switch.
    for (const auto& entry : switches) {
      (*features_).*entry.member = ModuleConfiguration::flag(feature, entry.key, (*features_).*entry.member);
    }
  }

  // The HTTP client is recreated on each load and is given this plugin.
  http_.reset(new HttpClient(this));
  profile_.setProfileRequired(false);
  // A profile that fails to load is only logged, and the call goes on with whatever the profile
  // holds.
  if (!profile_.load(agi, path)) agi.verbose("failure on load profile");
}

// This hook does nothing here.
void Plugin::onLoadPlugin(OrvaneAgiImpl&, Json::Value) {}

// ---------------------------------------------------------------------------
// Configuration view and accessors

const std::string& Plugin::getEndpointSaveIdentification() const { return endpointSaveIdentification_; }
const std::string& Plugin::getEndpointSendProtocol() const { return endpointSendProtocol_; }
const std::string& Plugin::getEndpointFindClientByDocument() const { return endpointFindClientByDocument_; }
const std::string& Plugin::getEndpointFindClientByPhone() const { return endpointFindClientByPhone_; }
const std::string& Plugin::getEndpointFindClientUnlock() const { return endpointFindClientUnlock_; }
const std::string& Plugin::getEndpointFindInvoiceSend() const { return endpointFindInvoiceSend_; }
const std::string& Plugin::getEndpointExternalProtocol() const { return endpointExternalProtocol_; }
const std::string& Plugin::getBaseUri() const { return baseUri_; }
const std::string& Plugin::getAccessToken() const { return accessToken_; }
const std::string& Plugin::getCallerId() const { return callerId_; }
const std::string& Plugin::getProtocol() const { return protocol_; }
const std::string& Plugin::getChannel() const { return channel_; }
const std::string& Plugin::getModuleName() const { return moduleName_; }
const std::string& Plugin::getPluginId() const { return pluginId_; }
const std::string& Plugin::getPluginDriver() const { return pluginDriver_; }
const char* Plugin::getMark(std::string name) { return marks_.getMark(name.c_str()); }

void Plugin::setEndpointFindClientByDocument(const std::string& e) { endpointFindClientByDocument_ = e; }
void Plugin::setEndpointFindClientByPhone(const std::string& e) { endpointFindClientByPhone_ = e; }
void Plugin::setEndpointFindClientUnlock(const std::string& e) { endpointFindClientUnlock_ = e; }
void Plugin::setEndpointFindInvoiceSend(const std::string& e) { endpointFindInvoiceSend_ = e; }
void Plugin::setEndpointSendProtocol(const std::string& e) { endpointSendProtocol_ = e; }
void Plugin::setEndpointSaveIdentification(const std::string& e) { endpointSaveIdentification_ = e; }
void Plugin::setEndpointExternalProtocol(const std::string& e) { endpointExternalProtocol_ = e; }

void Plugin::loadMark(OrvaneAgiImpl& agi) { marks_.loadMark(agi, *this); }

void Plugin::setMark(const std::string& name, const std::string& value) { marks_.setMark(name, value); }

// Each variable that AGI does not return leaves the earlier value in place rather than clearing
// it.
void Plugin::loadEnv(OrvaneAgiImpl& agi) {
  const char* value = agi.getAsteriskVariable("agi_callerid");
  if (value != nullptr) callerId_ = value;
  value = agi.getAsteriskVariable("agi_uniqueid");
  if (value != nullptr) protocol_ = value;
  value = agi.getAsteriskVariable("agi_channel");
  if (value != nullptr) channel_ = value;
}

HttpClient* Plugin::getHttp() const { return http_.get(); }
const PluginFeatures* Plugin::getFeatures() const { return features_.get(); }
const std::string& Plugin::getEscapeCode() const { return escapeCode_; }
const ISPClient* Plugin::getClient() const { return client_.get(); }

std::string Plugin::getProfileAudio(const std::string& name) const {
  // An empty name returns the default audio directory instead of asking the profile.
  if (name.empty()) return Profile::DEFAULT_AUDIO_DIR;
  return profile_.audioPathOf(marks_.getMarks(), name.c_str());
}

// Keeps only the leading run of digits. For example, "12B" gives "12", and "A12" or "" gives an
// empty string.
std::string Plugin::extractOnlyNumber(const std::string& text) {
  std::string::size_type end = 0;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  return text.substr(0, end);
}

// Fields come from the local time zone. 'i' is minutes, 'm' is 1-based (March gives 3) and 'y' is
// the full year. A leap second of 60 reads as 0. An unknown letter or a localtime_r failure gives
// -1.
int Plugin::getDatePart(char part, time_t time) {
  struct tm local;
  if (localtime_r(&time, &local) == nullptr) return -1;
  switch (part) {
    case 'H':
      return local.tm_hour;
    case 'd':
      return local.tm_mday;
    case 'i':
      return local.tm_min;
    case 'm':
      return local.tm_mon + 1;
    case 's':
      return local.tm_sec == 60 ? 0 : local.tm_sec;
    case 'y':
      return local.tm_year + 1900;
    default:
      return -1;
  }
}

// ---------------------------------------------------------------------------
// Prompts and reads

void Plugin::prompt(OrvaneAgiImpl& agi, const char* name) { agi.background(getProfileAudio(name).c_str()); }

// The buffer returned by agi.input is released with std::free when this returns, after the
// OwnedText has been built from it. A null buffer is also handed on, and std::free accepts it.
OwnedText Plugin::read(OrvaneAgiImpl& agi, const char* name, int maximum, int seconds,
                       const std::string& prompt, int mode) {
  std::unique_ptr<char, void (*)(void*)> answer(agi.input(name, maximum, seconds, prompt.c_str(), mode),
                                                std::free);
  return OwnedText(answer.get());
}
