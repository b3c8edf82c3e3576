/*
 * Implements the service side of the mobile-line module: settings, the caller-document lookup, the
 * contract search, SIM activation, ticket and SMS requests. Every request goes through `send`,
 * which puts the configured base URI before the path and sends the key as the credential, so
 * settings must be loaded before any request. `agi_` must be set before any method that writes
 * lines or events. `loadDocument` fills the document that the search and the activation put in
 * their bodies, and the contract set by the menu is read by `activate`, `openTicket` and
 * `sendSms`. In `loadDocument`, `getRemoteContract` and `activate`, failures are raised as
 * OrvaneAgiException inside the method and turned into one verbose line plus a result.
 */
#include "mvno/DorvikMVNO.h"

#include <cstdio>
#include <string>

#include "agi/OrvaneAgiException.h"
#include "data/OrvaneAgiDataSourceResult.h"
#include "data/OrvaneAgiRESTFul.h"
#include "data/PathSegment.h"
#include "data/RestMethod.h"
#include "dorvik/DorvikLogger.h"
#include "module/JsonTools.h"
#include "module/ModuleConfiguration.h"

namespace {

// Turns a missing text into an empty one, so it can be given to %s formats and JSON fields.
const char* shown(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

DorvikMVNO::DorvikMVNO() : IModuleIvr("dorvik-mvno") {}

DorvikMVNO::~DorvikMVNO() = default;

void DorvikMVNO::setDestination(OrvaneAgiImpl&, const char*) {}

void DorvikMVNO::loadConfiguration(OrvaneAgiImpl& agi, const char* path) {
  // Set before loading, so the AGI pointer is in place even when the file cannot be read.
  agi_ = &agi;
  Json::Value root;
  // On a failed load no setting is applied; the base URI stays unset and every later request is
  // sent to an empty URL.
  if (!ModuleConfiguration::load(agi, path, root)) return;
  if (const char* orvane = ModuleConfiguration::text(root, "orvane")) setBaseUri(orvane);
  if (const char* token = ModuleConfiguration::text(root, "token")) setToken(token);
  if (const char* key = ModuleConfiguration::text(root, "key")) setKey(key);
  ModuleConfiguration::applyChannelKeys(agi, root);
}

const char* DorvikMVNO::getDocument() const { return document_.get(); }
void DorvikMVNO::setDocument(const char* document) { document_.set(document); }
const char* DorvikMVNO::getContract() const { return contract_.get(); }
void DorvikMVNO::setContract(const char* contract) { contract_.set(contract); }
const char* DorvikMVNO::getToken() const { return token_.get(); }
void DorvikMVNO::setToken(const char* token) { token_.set(token); }
const char* DorvikMVNO::getKey() const { return key_.get(); }
void DorvikMVNO::setKey(const char* key) { key_.set(key); }
const char* DorvikMVNO::getBaseUri() const { return baseUri_.get(); }
void DorvikMVNO::setBaseUri(const char* baseUri) { baseUri_.set(baseUri); }

std::unique_ptr<OrvaneAgiDataSourceResult> DorvikMVNO::send(int method, const std::string& path,
                                                             const Json::Value* body) {
  OrvaneAgiRESTFul request;
  request.setMethod(method);
  // Without a base URI the URL is empty and the transfer fails.
  request.setUrl(baseUri_.isNull() ? "" : (baseUri_.str() + path).c_str());
  // The key, not the token, is sent as the bearer credential; `send` never reads the stored token.
  request.setHeader("PreAuthorization", ("Bearer " + key_.str()).c_str());
  request.setHeader("Content-Type", "application/json");
  // GET calls pass no body; for the others the JSON is serialized in compact form.
  if (body != nullptr) request.setBody(JsonTools::compact(*body).c_str());
  // Takes ownership of the execute result; a NULL result reaches callers as a failed transfer.
  return std::unique_ptr<OrvaneAgiDataSourceResult>(request.execute());
}

// Every failure throws inside the try, so all of them end in a single verbose line and false. Only
// a non-empty string under "value" is accepted as the document.
bool DorvikMVNO::loadDocument(const char* callerId) {
  try {
    if (callerId == nullptr) {
      throw OrvaneAgiException(500, "Falha ao tentar recuperar o cpf ou cnpj do orvane-rest, callerId nao identificado");
    }
    std::unique_ptr<OrvaneAgiDataSourceResult> result =
        send(RestGet, "/service/v1/pabx/asterisk/variable/" + PathSegment::encode(callerId) + "/DORVIK_IVR_DOCUMENT",
             nullptr);
    if (!result) throw OrvaneAgiException(500, "Falha ao tentar recuperar o cpf ou cnpj do orvane-rest");
    Json::Value reply;
    if (!JsonTools::parse(result->getText(), reply)) {
      throw OrvaneAgiException(500, "Retorno da funcao para recuperar o cpf ou cnpj do orvane-restnao e um jon valido");
    }
    const Json::Value& value = JsonTools::member(reply, "value");
    if (value.isString()) {
      // An empty document is refused rather than stored, so the search is never given an empty
      // document from here.
      if (value.asString().empty()) throw OrvaneAgiException(500, "CPF or CNPJ in orvane-rest is empty");
      setDocument(value.asCString());
      return true;
    }
    // With no usable value, a scalar "message" becomes the error text; a missing, array or object
    // message gives the generic text.
    const Json::Value& message = JsonTools::member(reply, "message");
    if (message.isNull() || message.isArray() || message.isObject()) {
      throw OrvaneAgiException(500, "Undefined orvane-rest error");
    }
    // The service text goes in as an argument to %s, so a percent sign in it is never read as a
    // format directive.
    throw OrvaneAgiException(500, "%s", message.asString().c_str());
  } catch (const OrvaneAgiException& e) {
    agi_->verbose("%s", e.what());
    return false;
  }
}

ContractSearchResult DorvikMVNO::getRemoteContract(std::string& number) {
  // Cleared first, so `number` is empty for every result other than ContractFound.
  number.clear();
  // Shows as empty when no document was stored.
  const char* document = shown(document_.get());
  agi_->verbose("Pesquisar contrato referente ao documento: %s", document);
  DorvikLogger& events = DorvikLogger::getInstance();
  events.logger(*agi_, "mvno", "contract.search", document);
  try {
    Json::Value body(Json::objectValue);
    body["document"] = document;
    agi_->verbose("Persquisar contrato no servidor da MVNO");
    std::unique_ptr<OrvaneAgiDataSourceResult> result = send(RestPost, "/service/v1/mvno/document", &body);
    if (!result) throw OrvaneAgiException(500, "Falha ao consultar contrato mvno para o cpf ou cnpj: %s", document);
    Json::Value reply;
    if (!JsonTools::parse(result->getText(), reply)) {
      throw OrvaneAgiException(500, "Retorno da consulta do contrato mvno para o cpf ou cnpj: %s nao e um jon valido",
                               document);
    }
    // A missing "retorno" or "codigo", or a code that is not an integer, counts as SearchFailed,
    // just as a non-zero code does.
    const Json::Value& code = JsonTools::member(JsonTools::member(reply, "retorno"), "codigo");
    if (!code.isInt() || code.asInt() != 0) {
      agi_->verbose("Consulta de contrato de cliente com documento %s teve retorno diferente de 0", document);
      return SearchFailed;
    }
    const Json::Value& contracts = JsonTools::member(reply, "contratos");
    // An absent, non-array or empty "contratos" gives NoContract.
    if (!contracts.isArray() || contracts.empty()) {
      agi_->verbose("Consulta de contrato de cliente com documento %s sem nenhum contrato", document);
      return NoContract;
    }
    const Json::Value* chosen = nullptr;
    // Picks the first contract whose "chip_icid" is an empty string, that is, one with no SIM
    // card. A null, missing or non-string chip_icid does not qualify.
    for (const Json::Value& element : contracts) {
      const Json::Value& chip = JsonTools::member(element, "chip_icid");
      if (chip.isString() && chip.asString().empty()) {
        chosen = &element;
        break;
      }
    }
    // A contract number that is no 32-bit integer (or null) names no
    // contract that could be activated.
    const Json::Value& contract =
        chosen != nullptr ? JsonTools::member(*chosen, "numero_contrato") : Json::Value::nullSingleton();
    const bool hasNumber = chosen != nullptr && chosen->isMember("numero_contrato") &&
                           (contract.isNull() || contract.isInt());
    // Also reached when every contract already has a chip, because then no contract was chosen.
    if (!hasNumber) {
      agi_->verbose("cliente mvno identificado, nao existe contrato para ser ativado para o cpf ou cnpj");
      return NothingToActivate;
    }
    // A null contract number becomes "0"; 4711 becomes "4711".
    number = std::to_string(contract.isNull() ? 0 : contract.asInt());
    events.logger(*agi_, "mvno", "contract.found", document, number.c_str());
    return ContractFound;
  } catch (const OrvaneAgiException& e) {
    agi_->verbose("%s", e.what());
    return SearchFailed;
  }
}

// Refused carries the service message, Activated also carries the phone, and Failed leaves only a
// verbose line. The contract sent is the one the menu stored.
DorvikMVNO::Activation DorvikMVNO::activate(const std::string& digits, std::string& phone, std::string& message) {
  const char* document = shown(document_.get());
  const char* contract = shown(contract_.get());
  try {
    Json::Value body(Json::objectValue);
    body["number"] = digits;
    body["contractId"] = contract;
    std::unique_ptr<OrvaneAgiDataSourceResult> result = send(RestPost, "/service/v1/mvno/active", &body);
    if (!result) {
      throw OrvaneAgiException(500, "Falha ao ativar sim card para o cpf ou cnpj: %s, contrato: %s", document,
                               contract);
    }
    Json::Value reply;
    if (!JsonTools::parse(result->getText(), reply)) {
      throw OrvaneAgiException(500,
                               "Retorno da ativacao do simCard do contrato mvno %s para o cpf ou cnpj: %s nao e um "
                               "jon valido",
                               contract, document);
    }
    const Json::Value& outcome = JsonTools::member(reply, "retorno");
    const Json::Value& code = JsonTools::member(outcome, "codigo");
    // Read before the code is checked, so a refusal still carries the service's message.
    message = JsonTools::stringOf(outcome, "mensagem");
    // A non-integer or non-zero code is a refusal; the phone is read only on success.
    if (!code.isInt() || code.asInt() != 0) return Refused;
    phone = JsonTools::stringOf(reply, "NROtelefone");
    return Activated;
  } catch (const OrvaneAgiException& e) {
    agi_->verbose("%s", e.what());
    return Failed;
  }
}

void DorvikMVNO::openTicket(const char* simNumber) {
  // A missing SIM number skips both the event and the ticket.
  if (simNumber == nullptr) return;
  DorvikLogger::getInstance().logger(*agi_, "mvno", "ticket.opened", shown(document_.get()),
                                     shown(contract_.get()), simNumber);
  Json::Value body(Json::objectValue);
  body["contractId"] = shown(contract_.get());
  // The reply is not inspected: any returned result counts as an opened ticket, and a failed
  // request is only logged, never retried.
  if (!send(RestPost, "/service/v1/mvno/ticket", &body)) {
    agi_->verbose("Falha ao abrir chamado para o contrato %s, simCard %s", shown(contract_.get()), simNumber);
  }
}

// Only the phone goes in the body; the sms.send event is written only after a request that
// returned a result.
void DorvikMVNO::sendSms(const char* simNumber, const char* phone) {
  if (phone == nullptr) {
    agi_->verbose("failure on send sms, phone is empty");
    return;
  }
  Json::Value body(Json::objectValue);
  body["phone"] = phone;
  if (!send(RestPost, "/service/v1/mvno/send-sms-email", &body)) {
    agi_->verbose("failure on send sms to %s, no reply from orvane-rest", phone);
    return;
  }
  DorvikLogger::getInstance().logger(*agi_, "mvno", "sms.send", shown(document_.get()), shown(contract_.get()),
                                     simNumber, phone);
}

void DorvikMVNO::redirect(const char* target) {
  // The event names the target where the other events name the module.
  DorvikLogger::getInstance().logger(*agi_, target, "forward");
  // Falls back to the library's default context when none was configured.
  const char* context =
      agi_->getDefaultContext() != nullptr ? agi_->getDefaultContext() : OrvaneAgiImpl::DEFAULT_CONTEXT;
  agi_->goTo(context, target, "1");
}
