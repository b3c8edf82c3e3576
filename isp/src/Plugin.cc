#include "isp/Plugin.h"

#include <json/json.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "agi/NumberTools.h"
#include "module/JsonTools.h"
#include "module/ModuleConfiguration.h"

namespace {

const char* const kModuleName = "plugin";
const char* const kMain = "main";
const char* const kBeep = "beep";
const char* const kEndpointsRequired =
    "endpoints find client by document, invoice send and client unlock are required";
// The text logged for a failure that carries none.
const char* const kUnknownFailure = "unknown exception";
const int kAttempts = 3;

// The leading number of an answer, as atoi reads it but saturating; no
// answer reads -1.
int numberOf(const OwnedText& answer) {
  return answer.isNull() ? -1 : NumberTools::toInt(answer.get());
}

// An amount in whole cents, rounded first, so 10.57 is 10 and 57 and 9.999
// is 10 and 0. A price that is not finite, negative, or too large for its
// cents to fit an int reads as 0.
int centsOf(double price) {
  if (!std::isfinite(price) || price < 0) return 0;
  const double cents = std::round(price * 100);
  return cents <= INT_MAX ? static_cast<int>(cents) : 0;
}

}  // namespace

Plugin::Plugin() : IModuleIvr(kModuleName), moduleName_(kModuleName) {
  profile_.setProfileRequired(false);
}

Plugin::~Plugin() = default;

// ---------------------------------------------------------------------------
// Runner operations and configuration

void Plugin::setDestination(OrvaneAgiImpl&, const char* destination) {
  destination_ = destination != nullptr ? destination : "";
}

void Plugin::onReadArgument(const char* argument) { marks_.readArgument(argument); }

void Plugin::rename(const char* name) {
  moduleName_ = name != nullptr ? name : kModuleName;
  IModuleIvr::rename(name);
}

void Plugin::loadConfiguration(OrvaneAgiImpl& agi, const char* path) {
  Json::Value root;
  if (!ModuleConfiguration::load(agi, path, root)) return;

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
    onLoadPlugin(agi, plugin);
  }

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
    for (const auto& entry : switches) {
      (*features_).*entry.member = ModuleConfiguration::flag(feature, entry.key, (*features_).*entry.member);
    }
  }

  http_.reset(new HttpClient(this));
  profile_.setProfileRequired(false);
  if (!profile_.load(agi, path)) agi.verbose("failure on load profile");
}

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
  if (name.empty()) return Profile::DEFAULT_AUDIO_DIR;
  return profile_.audioPathOf(marks_.getMarks(), name.c_str());
}

std::string Plugin::getProfileDestination(const std::string& key) const {
  return profile_.destinationOf(marks_.getMarks(), key.c_str());
}

std::string Plugin::getDestinationValue(IvrDestination destination) {
  return std::to_string(50001 + static_cast<int>(destination));
}

std::string Plugin::extractOnlyNumber(const std::string& text) {
  std::string::size_type end = 0;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  return text.substr(0, end);
}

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
// Forwards, prompts, reads and events

void Plugin::redirect(OrvaneAgiImpl& agi, const std::string& key, const std::string& reason) {
  if (!reason.empty()) {
    if (agi.getDebugLogger() != nullptr) IModuleIvr::logger(agi, agi.getDebugLogger(), "%s", reason.c_str());
    agi.verbose("%s", reason.c_str());
  }
  const std::string target = getProfileDestination(key);
  if (eventsOn()) {
    http_->logger(agi, key, "forward", callerId_.c_str(), reason.c_str());
    http_->addEvent(agi, "forward", "ivr.dorvik", key);
  }
  const char* context = agi.getDefaultContext();
  agi.goTo(context != nullptr ? context : OrvaneAgiImpl::DEFAULT_CONTEXT, target.c_str(), "1");
}

void Plugin::forward(OrvaneAgiImpl& agi, IvrDestination destination, const std::string& reason) {
  redirect(agi, getDestinationValue(destination), reason);
}

void Plugin::prompt(OrvaneAgiImpl& agi, const char* name) { agi.background(getProfileAudio(name).c_str()); }

OwnedText Plugin::read(OrvaneAgiImpl& agi, const char* name, int maximum, int seconds,
                       const std::string& prompt, int mode) {
  std::unique_ptr<char, void (*)(void*)> answer(agi.input(name, maximum, seconds, prompt.c_str(), mode),
                                                std::free);
  return OwnedText(answer.get());
}

bool Plugin::eventsOn() const { return features_ && features_->eventManager && http_; }

void Plugin::callEvent(OrvaneAgiImpl& agi, const char* type, const char* data1, const char* data2) {
  if (eventsOn()) http_->logger(agi, kMain, type, data1, data2);
}

// ---------------------------------------------------------------------------
// The call

void Plugin::play(OrvaneAgiImpl& agi) {
  try {
    loadMark(agi);
    loadEnv(agi);
    run(agi);
  } catch (const std::exception& e) {
    fail(agi, e.what());
  } catch (...) {
    fail(agi, nullptr);
  }
}

void Plugin::fail(OrvaneAgiImpl& agi, const char* message) {
  const char* text = message != nullptr && message[0] != '\0' ? message : kUnknownFailure;
  try {
    if (agi.getDebugLogger() != nullptr) IModuleIvr::logger(agi, agi.getDebugLogger(), "%s", text);
    agi.verbose("%s", text);
  } catch (...) {
    // The channel itself failed; the call ends either way.
  }
}

void Plugin::run(OrvaneAgiImpl& agi) {
  if (endpointFindClientByDocument_.empty() || endpointFindInvoiceSend_.empty() ||
      endpointFindClientUnlock_.empty() || !http_ || !features_) {
    throw std::runtime_error(kEndpointsRequired);
  }
  agi.answer();
  const bool ready = http_->isReady(agi);
  callEvent(agi, "authenticated");
  if (!destination_.empty()) callEvent(agi, "trace", destination_.c_str());
  agi.verbose("phone detected: %s", callerId_.c_str());

  const int now = IModuleIvr::time2Int("now");
  const char* greeting = "Dorvik-u4-03";
  if (now >= IModuleIvr::time2Int("05:00:00") && now <= IModuleIvr::time2Int("11:59:59")) {
    greeting = "Dorvik-u4-01";
  } else if (now >= IModuleIvr::time2Int("12:00:00") && now <= IModuleIvr::time2Int("17:59:59")) {
    greeting = "Dorvik-u4-02";
  }
  prompt(agi, greeting);

  std::string document;
  if (!identify(agi, ready, document)) return;
  adoptClient(agi, document);
  if (!chooseContract(agi, document)) return;
  if (!checkContract(agi, document)) return;
  stateMenus(agi, document);
}

bool Plugin::identify(OrvaneAgiImpl& agi, bool ready, std::string& document) {
  if (ready) {
    if (endpointFindClientByPhone_.empty()) {
      agi.verbose("search by phone is not supported");
    } else if (features_->findClientByPhone) {
      client_ = http_->getClientByPhone(agi, callerId_, protocol_);
      if (client_) {
        agi.verbose("client located by phone with document: %s", client_->getDocument().c_str());
        document = client_->getDocument();
        return true;
      }
    }
  }
  if (!askIsClient(agi, document)) return false;
  if (!ready) {
    forward(agi, DestinationServerNotReady, "is client, but server is not ready");
    return false;
  }

  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (attempt > 0 || document.empty()) {
      const char* name = attempt == 0 ? "Dorvik-u4-05" : !document.empty() ? "Dorvik-u4-06" : "Dorvik-u4-07";
      document = read(agi, "document", 14, 7, getProfileAudio(name), 3).str();
    }
    agi.verbose("requested document, attempt %d,  document: '%s'", attempt, document.c_str());
    if (document.empty()) continue;
    agi.verbose("typed cpf_ou_cnpj: '%s'", document.c_str());
    prompt(agi, "Dorvik-u4-57");
    if (!escapeCode_.empty() && escapeCode_ == document) {
      callEvent(agi, "forward-by-scape-code", document.c_str(), callerId_.c_str());
      forward(agi, DestinationEscapeCode, "typed document, but client not found");
      return false;
    }
    if (!features_->findClientByDocument) continue;
    client_ = http_->getClientByDocument(agi, document, callerId_, protocol_);
    if (client_) {
      agi.verbose("client found by document: '%s'", document.c_str());
      break;
    }
  }

  if (!endpointSaveIdentification_.empty() && features_->selfUpdateClientPhoneNumber) {
    http_->saveIdentification(agi, client_.get());
  }
  if (!client_) {
    callEvent(agi, "retry-limits-reached", document.c_str(), callerId_.c_str());
    prompt(agi, "Dorvik-u4-08");
    forward(agi, DestinationClientNotFound, "typed document, but client not found");
    return false;
  }
  return true;
}

bool Plugin::askIsClient(OrvaneAgiImpl& agi, std::string& document) {
  const bool digitDocument = agi.getCheckIsDigitDocument();
  const char* isClientPrompt = "Dorvik-u4-04";
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const OwnedText answer = digitDocument ? read(agi, "is_client", 14, 5, getProfileAudio(isClientPrompt), 3)
                                           : read(agi, "is_client", 1, 5, getProfileAudio("Dorvik-u4-04"), 3);
    const std::string& text = answer.str();
    if (text == "1") {
      forward(agi, DestinationKnowPlans, "quer conhecer os planos");
      return false;
    }
    if (!digitDocument) {
      if (text == "2") return true;
      continue;
    }
    if (text.empty()) {
      isClientPrompt = "Dorvik-u4-56";
    } else if (text.size() == 1) {
      isClientPrompt = "Dorvik-u4-55";
    } else {
      document = text;
      return true;
    }
  }
  prompt(agi, "Dorvik-u4-54");
  forward(agi, DestinationClientAttemptLimit, "did not inform if it is a client, attempt limit");
  return false;
}

void Plugin::adoptClient(OrvaneAgiImpl& agi, const std::string& document) {
  if (eventsOn()) http_->addEvent(agi, "DORVIK_IVR_DOCUMENT", "orvane-addon", document);
  if (document.size() == 11) {
    setMark("type", "pf");
  } else if (document.size() > 11) {
    setMark("type", "pj");
  }
  agi.setVariable("VEXORN_API_ID", document.c_str());
  for (const auto& mark : client_->getMarks()) {
    setMark(mark.first, mark.second);
    agi.verbose("found new mark: '%s'->'%s'", mark.first.c_str(), mark.second.c_str());
  }
}

// ---------------------------------------------------------------------------
// Contract choice, protocol, maintenance and recall

bool Plugin::chooseContract(OrvaneAgiImpl& agi, const std::string& document) {
  const ISPClient::Signatures& contracts = client_->getSignatures();
  if (contracts.empty()) {
    forward(agi, DestinationWithoutSignatures, "client without signatures");
    return false;
  }
  if (client_->getStandard() == nullptr && contracts.size() == 1) client_->setStandard(contracts[0].get());

  for (int attempt = 0; client_->getStandard() == nullptr && contracts.size() >= 2 && attempt < kAttempts;
       ++attempt) {
    prompt(agi, "Dorvik-u4-09");
    for (size_t k = 1; k <= contracts.size(); ++k) {
      const std::string digits = extractOnlyNumber(contracts[k - 1]->getAddressNumber());
      if (!digits.empty()) {
        agi.sayNumber(digits.c_str());
      } else {
        prompt(agi, "Dorvik-u4-29");
      }
      prompt(agi, "Dorvik-u4-10");
      agi.sayNumber(static_cast<int>(k));
      agi.verbose("option %d to address  %s", static_cast<int>(k), digits.c_str());
      if (k < contracts.size()) {
        agi.verbose("has other signatures");
        prompt(agi, "Dorvik-u4-11");
      }
    }
    agi.verbose("waiting for a choice");
    const int choice = numberOf(read(agi, "endereco_de_atendimento", 1, 5, kBeep, 3));
    if (choice >= 1 && static_cast<size_t>(choice) <= contracts.size()) {
      client_->setStandard(contracts[choice - 1].get());
    } else {
      agi.verbose("invalid option when select the signature: '%d'", choice);
    }
  }
  if (client_->getStandard() == nullptr) {
    agi.verbose("selected the first contract for the default, because invalid options");
    prompt(agi, "Dorvik-u4-12");
    client_->setStandard(contracts[0].get());
    // Only digits can be spoken as a number.
    const std::string digits = extractOnlyNumber(contracts[0]->getAddressNumber());
    if (!digits.empty()) agi.sayNumber(digits.c_str());
  }

  const ISPSignature& contract = *client_->getStandard();
  agi.verbose("client was found, address used in this call %s", contract.getAddressNumber().c_str());
  callEvent(agi, "found", document.c_str(), callerId_.c_str());
  return true;
}

void Plugin::protocolStep(OrvaneAgiImpl& agi) {
  ISPSignature* contract = client_->getStandard();
  const std::string protocol = http_->getExternalProtocol(agi, client_.get(), contract);
  if (protocol.empty() || !features_->informProtocol) return;
  prompt(agi, "Dorvik-u4-38");
  prompt(agi, "Dorvik-u4-39");
  prompt(agi, "Dorvik-u4-40");
  int last = 0;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (attempt == 0 || last == 1) {
      prompt(agi, "Dorvik-u4-41");
      for (char c : protocol) agi.sayDigits(std::string(1, c).c_str());
      agi.verbose("protocol is: %s", protocol.c_str());
    }
    prompt(agi, "Dorvik-u4-42");
    prompt(agi, "Dorvik-u4-43");
    const OwnedText answer = read(agi, "repetir_protocolo", 1, 5, kBeep, 3);
    if (answer.empty()) return;
    last = numberOf(answer);
    if (last == 1) continue;
    if (last == 2) {
      if (features_->sendProtocol) http_->informProtocol(agi, client_.get(), contract, protocol);
      prompt(agi, "Dorvik-u4-44");
      agi.verbose("protocol sent: '%s'", protocol.c_str());
      return;
    }
    if (last == -1) return;
    agi.verbose("invalid option to retry protocol: '%d'", last);
    prompt(agi, "Dorvik-u4-53");
  }
}

void Plugin::maintenanceNotice(OrvaneAgiImpl& agi, const ISPSignature& contract) {
  const std::string end = contract.getEndOfMaintenance().substr(0, 31);
  const std::string::size_type colon = end.find(':');
  int hours = 0;
  int minutes = 0;
  if (colon != std::string::npos) {
    hours = NumberTools::toInt(end.substr(0, colon).c_str());
    minutes = NumberTools::toInt(end.substr(colon + 1).c_str());
  } else {
    minutes = NumberTools::toInt(end.c_str());
  }
  agi.verbose("under maintenance, return at: '%d':'%d'", hours, minutes);
  prompt(agi, "Dorvik-u4-45");
  prompt(agi, "Dorvik-u4-46");
  if (hours > 0) {
    agi.sayNumber(hours);
    prompt(agi, hours == 1 ? "Dorvik-u4-47" : "Dorvik-u4-48");
    prompt(agi, "Dorvik-u4-16");
  }
  agi.sayNumber(minutes);
  prompt(agi, minutes == 1 ? "Dorvik-u4-49" : "Dorvik-u4-50");
  prompt(agi, "Dorvik-u4-51");
  prompt(agi, "Dorvik-u4-52");
}

bool Plugin::checkContract(OrvaneAgiImpl& agi, const std::string& document) {
  const ISPSignature& contract = *client_->getStandard();
  if (!endpointSendProtocol_.empty() && features_->externalProtocol) protocolStep(agi);
  if (contract.isUnderMaintenance() && features_->underMaintenance) maintenanceNotice(agi, contract);
  if (features_->recall) {
    http_->addToRecall(agi, document, callerId_, protocol_);
    if (http_->isRecall(agi, document)) {
      forward(agi, DestinationRecall, "sent for priority treatment");
      return false;
    }
  }
  callEvent(agi, "selected", document.c_str(), contract.getId().c_str());
  if (contract.hasForwarding()) {
    redirect(agi, contract.getForwarding(), "transfer to custom forwarding");
    return false;
  }
  if (!ignoreEmptyBarCode_ && contract.hasInvoiceExpired()) {
    prompt(agi, "Dorvik-u4-34");
    callEvent(agi, "empty-barcode", document.c_str());
    forward(agi, DestinationInvoiceWithoutBarcode, "invoice without barcode");
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Menus of the contract's state

void Plugin::stateMenus(OrvaneAgiImpl& agi, const std::string& document) {
  const ISPSignature& contract = *client_->getStandard();
  const bool debt = contract.hasOverdueInvoices();
  switch (contract.getState()) {
    case ConnectionUnknown:
      if (debt) {
        forward(agi, DestinationUnknownWithDebt, "situação desconhecida com débito");
      } else {
        forward(agi, DestinationUnknownWithoutDebt, "situação desconhecida sem débito");
      }
      break;
    case ConnectionWithout:
      if (debt) {
        forward(agi, DestinationWithoutConnectionWithDebt, "sem conexão com débito");
      } else {
        prompt(agi, "Dorvik-u4-27");
        forward(agi, DestinationWithoutConnectionWithoutDebt, "sem conexão sem débito");
      }
      break;
    case ConnectionConnected:
      if (debt) {
        debtMenu(agi, document);
      } else {
        invoiceQuestion(agi, document);
      }
      break;
    case ConnectionPaused:
      forward(agi, DestinationPaused, debt ? "pausado com pendencias" : "pausado sem pendencias");
      break;
    case ConnectionBlocked:
      if (debt) {
        blockedMenu(agi, document);
      } else {
        forward(agi, DestinationBlockedWithoutInvoices, "contrato bloqueado sem informações de faturas");
      }
      break;
    case ConnectionCanceled:
      if (debt) {
        forward(agi, DestinationCanceledWithDebt, "cancelado com débito");
      } else {
        forward(agi, DestinationCanceledWithoutDebt, "cancelado sem débito");
      }
      break;
    default:
      forward(agi, DestinationUnknownState, "situação desconhecida");
      break;
  }
}

void Plugin::announceInvoice(OrvaneAgiImpl& agi, const ISPInvoice& invoice, const char* opening) {
  prompt(agi, opening);
  agi.sayNumber(getDatePart('d', invoice.getDueDate()));
  prompt(agi, "Dorvik-u4-37");
  agi.sayNumber(getDatePart('m', invoice.getDueDate()));
  prompt(agi, "Dorvik-u4-14");
  const int cents = centsOf(invoice.getPrice());
  agi.sayNumber(cents / 100);
  prompt(agi, "Dorvik-u4-15");
  prompt(agi, "Dorvik-u4-16");
  agi.sayNumber(cents % 100);
  prompt(agi, "Dorvik-u4-17");
}

void Plugin::sendInvoice(OrvaneAgiImpl& agi, const std::string& document) {
  if (features_->sendInvoice) http_->sendInvoice(agi, client_.get(), client_->getStandard(), callerId_);
  callEvent(agi, "send-notification", document.c_str());
  prompt(agi, ISPClient::isMobile(callerId_) ? "Dorvik-u4-19" : "Dorvik-u4-20");
}

void Plugin::invoiceQuestion(OrvaneAgiImpl& agi, const std::string& document) {
  const ISPSignature& contract = *client_->getStandard();
  if (contract.getInvoices().empty()) {
    forward(agi, DestinationNoInvoicePending, "document " + document + " without any invoice pending");
    return;
  }
  announceInvoice(agi, *contract.getInvoices()[0], "Dorvik-u4-36");
  const std::string answer =
      read(agi, "atendimento_referente_ao_boleto", 1, 5, getProfileAudio("Dorvik-u4-33"), 1).str();
  agi.verbose("asked if you want to receive the invoice, typed: '%s'", answer.c_str());
  if (answer == "1") {
    sendInvoice(agi, document);
    forward(agi, DestinationInvoiceSent, "document " + document + " sent new invoices");
  } else {
    forward(agi, DestinationNotAboutInvoice,
            "document " + document + " without any invoice pending, no is about invoice");
  }
}

void Plugin::debtMenu(OrvaneAgiImpl& agi, const std::string& document) {
  announceInvoice(agi, *client_->getStandard()->getOverdueInvoices()[0], "Dorvik-u4-13");
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::string answer =
        read(agi, "atendimento_referente_ao_debito", 14, 7, getProfileAudio("Dorvik-u4-18"), 3).str();
    agi.verbose("perguntou se o atendimento é referente ao débito, tentativa %d,  digitado: '%s'", attempt,
                answer.c_str());
    if (answer == "3") {
      forward(agi, DestinationDebtOptionThree, "");
      return;
    }
    if (answer == "2") {
      forward(agi, DestinationDebtOptionTwo, "");
      return;
    }
    if (answer == "1") {
      sendInvoice(agi, document);
      forward(agi, DestinationDebtInvoice, "");
      return;
    }
  }
  agi.verbose("não foi selecionada uma opção valida para atendimento referente ao débito");
  forward(agi, DestinationDebtNoOption, "");
}

void Plugin::blockedMenu(OrvaneAgiImpl& agi, const std::string& document) {
  const ISPInvoice& invoice = *client_->getStandard()->getOverdueInvoices()[0];
  prompt(agi, "Dorvik-u4-21");
  agi.sayNumber(getDatePart('d', invoice.getDueDate()));
  prompt(agi, "Dorvik-u4-22");
  agi.sayNumber(getDatePart('m', invoice.getDueDate()));
  std::string answer;
  bool chosen = false;
  for (int attempt = 0; attempt < kAttempts && !chosen; ++attempt) {
    answer = read(agi, "opcao_atendimento_inadimplente", 14, 5, getProfileAudio("Dorvik-u4-23"), 3).str();
    agi.verbose("apresentado opcoes de atendimento para inadimplente, tentativa %d,  digitado: '%s'", attempt,
                answer.c_str());
    chosen = answer == "1" || answer == "2" || answer == "3";
  }
  if (!chosen) {
    forward(agi, DestinationBlockedNoOption, "nenhuma opção valida selecionada");
  } else if (answer == "1") {
    sendInvoice(agi, document);
    forward(agi, DestinationBlockedInvoiceSent, "document " + document + " sent new invoices");
  } else if (answer == "3") {
    forward(agi, DestinationBillingQueue, "direcionado para a fila de cobrança");
  } else {
    trustUnlock(agi, document);
  }
}

void Plugin::trustUnlock(OrvaneAgiImpl& agi, const std::string& document) {
  ISPSignature* contract = client_->getStandard();
  callEvent(agi, "request-unlock", document.c_str());
  if (!contract->itCanUnlock()) {
    callEvent(agi, "deny-unlock", document.c_str());
    prompt(agi, "Dorvik-u4-24");
    forward(agi, DestinationUnlockNotAvailable,
            "servico de liberacao em confianca nao disponivel para o documento: " + document);
    return;
  }
  std::string answer;
  for (int attempt = 0; attempt < kAttempts && answer.empty(); ++attempt) {
    answer = read(agi, "deseja_liberar_em_confianca", 14, 5, getProfileAudio("Dorvik-u4-25"), 3).str();
  }
  if (answer != "1") {
    callEvent(agi, "reject-unlock-term", document.c_str());
    forward(agi, DestinationUnlockTermsRejected, "nao aceitou os termos de liberação em confiança");
    return;
  }
  const bool unlocked = features_->signatureUnlock && http_->unlock(agi, client_.get(), contract, callerId_);
  if (!unlocked) {
    prompt(agi, "Dorvik-u4-falha-desbloqueio");
    forward(agi, DestinationUnlockFailed, "falha na liberacao de confianca");
    return;
  }
  callEvent(agi, "accepted-unlock", document.c_str());
  prompt(agi, "Dorvik-u4-26");
  if (read(agi, "outras_opcoes_de_atendimento", 14, 5, kBeep, 3).str() == "1") {
    forward(agi, DestinationUnlockContinue, "continuar com o atendimento");
    return;
  }
  prompt(agi, "Dorvik-u4-28");
}
