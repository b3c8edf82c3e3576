// The call from answer to the contract-state menus: greeting,
// identification, contract choice, protocol, maintenance notice, recall and
// the contract's own forwards.
#include <stdexcept>
#include <string>

#include "agi/NumberTools.h"
#include "isp/Plugin.h"

namespace {

const char* const kBeep = "beep";
const char* const kEndpointsRequired =
    "endpoints find client by document, invoice send and client unlock are required";
// The text logged for a failure that carries none.
const char* const kUnknownFailure = "unknown exception";
const int kAttempts = 3;

// The leading number of an answer, as atoi reads it but saturating; no
// answer reads -1.
int numberOf(const OwnedText& answer) {
  // Callers use -1 to tell "no answer" apart from a typed 0.
  return answer.isNull() ? -1 : NumberTools::toInt(answer.get());
}

}  // namespace

// Marks load before the environment, and both load before run, so profile lookups during the call
// see this call's marks. Every exception, of any type, stops here and is only logged.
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
  // A null or empty message is replaced, so the log line is never blank.
  const char* text = message != nullptr && message[0] != '\0' ? message : kUnknownFailure;
  try {
    // The debug logger gets the text only when one is set, and the verbose channel always gets it.
    if (agi.getDebugLogger() != nullptr) IModuleIvr::logger(agi, agi.getDebugLogger(), "%s", text);
    agi.verbose("%s", text);
  } catch (...) {
    // The channel itself failed; the call ends either way.
  }
}

void Plugin::run(OrvaneAgiImpl& agi) {
  // These checks run before answering, so a module whose configuration failed or lacks a required
  // endpoint never picks up the call.
  if (endpointFindClientByDocument_.empty() || endpointFindInvoiceSend_.empty() ||
      endpointFindClientUnlock_.empty() || !http_ || !features_) {
    throw std::runtime_error(kEndpointsRequired);
  }
  agi.answer();
  // Server readiness is checked once and reused for the whole identification.
  const bool ready = http_->isReady(agi);
  callEvent(agi, "authenticated");
  if (!destination_.empty()) callEvent(agi, "trace", destination_.c_str());
  agi.verbose("phone detected: %s", callerId_.c_str());

  // The greeting is picked by where the current time falls. From 05:00:00 to 11:59:59 it plays
  // "-01", from 12:00:00 to 17:59:59 it plays "-02", and any other time keeps "-03".
  const int now = IModuleIvr::time2Int("now");
  const char* greeting = "Dorvik-u4-03";
  if (now >= IModuleIvr::time2Int("05:00:00") && now <= IModuleIvr::time2Int("11:59:59")) {
    greeting = "Dorvik-u4-01";
  } else if (now >= IModuleIvr::time2Int("12:00:00") && now <= IModuleIvr::time2Int("17:59:59")) {
    greeting = "Dorvik-u4-02";
  }
  prompt(agi, greeting);

  std::string document;
  // Each step returns false once it has already forwarded the call, and run then stops without
  // playing anything more.
  if (!identify(agi, ready, document)) return;
  adoptClient(agi, document);
  if (!chooseContract(agi, document)) return;
  if (!checkContract(agi, document)) return;
  stateMenus(agi, document);
}

bool Plugin::identify(OrvaneAgiImpl& agi, bool ready, std::string& document) {
  // The phone lookup runs only when the server is ready, the phone endpoint is set and the feature
  // is on. A hit skips every question.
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
  // The caller is asked next in every other case, including a failed phone lookup. In digit mode,
  // askIsClient may already fill the document.
  if (!askIsClient(agi, document)) return false;
  // A caller who says they are a client while the server is not ready is forwarded only after
  // answering.
  if (!ready) {
    forward(agi, DestinationServerNotReady, "is client, but server is not ready");
    return false;
  }

  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // The first attempt reuses a document typed in askIsClient. The prompt is "-05" when asking on
    // the first attempt. On retries it is "-06" after a non-empty but unmatched document, or "-07"
    // after an empty one.
    if (attempt > 0 || document.empty()) {
      const char* name = attempt == 0 ? "Dorvik-u4-05" : !document.empty() ? "Dorvik-u4-06" : "Dorvik-u4-07";
      document = read(agi, "document", 14, 7, getProfileAudio(name), 3).str();
    }
    agi.verbose("requested document, attempt %d,  document: '%s'", attempt, document.c_str());
    // An empty entry still uses up one of the three attempts.
    if (document.empty()) continue;
    agi.verbose("typed cpf_ou_cnpj: '%s'", document.c_str());
    prompt(agi, "Dorvik-u4-57");
    // The escape code is matched against the typed document before any lookup, and it forwards
    // even when a client could have been found.
    if (!escapeCode_.empty() && escapeCode_ == document) {
      callEvent(agi, "forward-by-scape-code", document.c_str(), callerId_.c_str());
      forward(agi, DestinationEscapeCode, "typed document, but client not found");
      return false;
    }
    // With document search off, every attempt ends here, so the loop finishes without a client and
    // the call is forwarded as not found.
    if (!features_->findClientByDocument) continue;
    client_ = http_->getClientByDocument(agi, document, callerId_, protocol_);
    if (client_) {
      agi.verbose("client found by document: '%s'", document.c_str());
      break;
    }
  }

  // This is called with client_.get(), which is null when no attempt found a client.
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
    // Digit mode reads up to 14 digits, so the document can be typed straight away. Otherwise a
    // single digit is read. In both modes "1" means the caller wants to hear the plans.
    const OwnedText answer = digitDocument ? read(agi, "is_client", 14, 5, getProfileAudio(isClientPrompt), 3)
                                           : read(agi, "is_client", 1, 5, getProfileAudio("Dorvik-u4-04"), 3);
    const std::string& text = answer.str();
    if (text == "1") {
      forward(agi, DestinationKnowPlans, "quer conhecer os planos");
      return false;
    }
    // Outside digit mode only "2" is accepted, with the document left empty. Anything else repeats
    // the same prompt.
    if (!digitDocument) {
      if (text == "2") return true;
      continue;
    }
    // In digit mode, no input re-prompts with "-56" and a single digit other than "1" re-prompts
    // with "-55". For example, "2" is not accepted. Two or more digits are taken as the document.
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
  // Runs only after identify returned true, which happens only with client_ set. The document's
  // length sets the "type" mark: 11 gives "pf", longer gives "pj", and shorter sets none.
  if (eventsOn()) http_->addEvent(agi, "DORVIK_IVR_DOCUMENT", "orvane-addon", document);
  if (document.size() == 11) {
    setMark("type", "pf");
  } else if (document.size() > 11) {
    setMark("type", "pj");
  }
  agi.setVariable("VEXORN_API_ID", document.c_str());
  // Marks from the client are applied after "type", so a client mark with that name overrides it.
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
  // A single contract is chosen without asking when no standard is set yet.
  if (client_->getStandard() == nullptr && contracts.size() == 1) client_->setStandard(contracts[0].get());

  // The menu runs only with two or more contracts and no standard. It stops as soon as a valid
  // choice sets one, or after three attempts.
  for (int attempt = 0; client_->getStandard() == nullptr && contracts.size() >= 2 && attempt < kAttempts;
       ++attempt) {
    prompt(agi, "Dorvik-u4-09");
    // Options are numbered from 1. Each address number is spoken by its leading digits, or "-29"
    // plays when it has none.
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
    // A single digit is read after a beep. With three contracts, "2" picks contracts[1], while
    // "0", "4" or no answer (-1) count as invalid.
    const int choice = numberOf(read(agi, "endereco_de_atendimento", 1, 5, kBeep, 3));
    if (choice >= 1 && static_cast<size_t>(choice) <= contracts.size()) {
      client_->setStandard(contracts[choice - 1].get());
    } else {
      agi.verbose("invalid option when select the signature: '%d'", choice);
    }
  }
  // Reached only after three invalid choices. The first contract becomes the standard, and its
  // address number is announced.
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
  // The external protocol is fetched even when informProtocol is off. An empty protocol or the
  // switch being off ends the step silently.
  const std::string protocol = http_->getExternalProtocol(agi, client_.get(), contract);
  if (protocol.empty() || !features_->informProtocol) return;
  prompt(agi, "Dorvik-u4-38");
  prompt(agi, "Dorvik-u4-39");
  prompt(agi, "Dorvik-u4-40");
  int last = 0;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // The digits are spoken on the first pass and again after "1". After an invalid choice only
    // the question repeats.
    if (attempt == 0 || last == 1) {
      prompt(agi, "Dorvik-u4-41");
      // Each character is spoken on its own so the protocol is read digit by digit.
      for (char c : protocol) agi.sayDigits(std::string(1, c).c_str());
      agi.verbose("protocol is: %s", protocol.c_str());
    }
    prompt(agi, "Dorvik-u4-42");
    prompt(agi, "Dorvik-u4-43");
    const OwnedText answer = read(agi, "repetir_protocolo", 1, 5, kBeep, 3);
    // No answer ends the step without sending anything.
    if (answer.empty()) return;
    last = numberOf(answer);
    if (last == 1) continue;
    if (last == 2) {
      // "2" always plays the confirmation, but the HTTP send only happens when sendProtocol is on.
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
  // Reads the end time from at most 31 characters. "01:30" gives 1 hour and 30 minutes, and says
  // 1, the singular "-47", "-16", then 30 with the plural "-50". Text without a colon is read as
  // minutes only, so "45" gives 45 minutes. Zero hours are not spoken.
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
  // The order matters: protocol, maintenance notice, recall, the "selected" event, custom
  // forwarding, then the bar-code check. A recall or a custom forwarding ends the call before the
  // bar-code check.
  if (!endpointSendProtocol_.empty() && features_->externalProtocol) protocolStep(agi);
  if (contract.isUnderMaintenance() && features_->underMaintenance) maintenanceNotice(agi, contract);
  if (features_->recall) {
    // The caller is added to the recall list before the check, so this same call can already be
    // reported as a recall.
    http_->addToRecall(agi, document, callerId_, protocol_);
    if (http_->isRecall(agi, document)) {
      forward(agi, DestinationRecall, "sent for priority treatment");
      return false;
    }
  }
  callEvent(agi, "selected", document.c_str(), contract.getId().c_str());
  if (contract.hasForwarding()) {
    // A custom forwarding is passed to redirect as a profile key rather than through a numbered
    // destination.
    redirect(agi, contract.getForwarding(), "transfer to custom forwarding");
    return false;
  }
  // A contract counts as expired when one of its overdue invoices has no bar code, and this
  // setting can switch the check off.
  if (!ignoreEmptyBarCode_ && contract.hasInvoiceExpired()) {
    prompt(agi, "Dorvik-u4-34");
    callEvent(agi, "empty-barcode", document.c_str());
    forward(agi, DestinationInvoiceWithoutBarcode, "invoice without barcode");
    return false;
  }
  return true;
}
