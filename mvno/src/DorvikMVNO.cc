#include "mvno/DorvikMVNO.h"

#include <cstdio>
#include <fstream>
#include <string>

#include "agi/OrvaneAgiException.h"
#include "data/OrvaneAgiDataSourceResult.h"
#include "data/OrvaneAgiRESTFul.h"
#include "data/RestMethod.h"
#include "dorvik/DorvikLogger.h"
#include "dorvik/ServiceJson.h"

namespace {

const char* shown(const char* text) { return text != nullptr ? text : ""; }

// One path segment: every byte but the unreserved ones as %XX.
std::string pathSegment(const char* text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string segment;
  for (const char* c = text; *c != '\0'; ++c) {
    const unsigned char byte = static_cast<unsigned char>(*c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
        byte == '-' || byte == '.' || byte == '_' || byte == '~') {
      segment += *c;
    } else {
      segment += '%';
      segment += kHex[byte >> 4];
      segment += kHex[byte & 0x0F];
    }
  }
  return segment;
}

}  // namespace

DorvikMVNO::DorvikMVNO() : IModuleIvr("dorvik-mvno") {}

DorvikMVNO::~DorvikMVNO() = default;

void DorvikMVNO::setDestination(OrvaneAgiImpl&, const char*) {}

void DorvikMVNO::loadConfiguration(OrvaneAgiImpl& agi, const char* path) {
  agi_ = &agi;
  if (path == nullptr) return;
  std::ifstream file(path);
  if (!file.is_open()) {
    agi.verbose("configuration file %s not exists", path);
    return;
  }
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
  request.setHeader("PreAuthorization", ("Bearer " + key_.str()).c_str());
  request.setHeader("Content-Type", "application/json");
  if (body != nullptr) request.setBody(ServiceJson::compact(*body).c_str());
  return std::unique_ptr<OrvaneAgiDataSourceResult>(request.execute());
}

bool DorvikMVNO::loadDocument(const char* callerId) {
  try {
    if (callerId == nullptr) {
      throw OrvaneAgiException(500, "Falha ao tentar recuperar o cpf ou cnpj do orvane-rest, callerId nao identificado");
    }
    std::unique_ptr<OrvaneAgiDataSourceResult> result =
        send(RestGet, "/service/v1/pabx/asterisk/variable/" + pathSegment(callerId) + "/DORVIK_IVR_DOCUMENT",
             nullptr);
    if (!result) throw OrvaneAgiException(500, "Falha ao tentar recuperar o cpf ou cnpj do orvane-rest");
    Json::Value reply;
    if (!ServiceJson::parse(result->getText(), reply)) {
      throw OrvaneAgiException(500, "Retorno da funcao para recuperar o cpf ou cnpj do orvane-restnao e um jon valido");
    }
    const Json::Value& value = ServiceJson::member(reply, "value");
    if (value.isString()) {
      if (value.asString().empty()) throw OrvaneAgiException(500, "CPF or CNPJ in orvane-rest is empty");
      setDocument(value.asCString());
      return true;
    }
    const Json::Value& message = ServiceJson::member(reply, "message");
    if (message.isNull() || message.isArray() || message.isObject()) {
      throw OrvaneAgiException(500, "Undefined orvane-rest error");
    }
    throw OrvaneAgiException(500, "%s", message.asString().c_str());
  } catch (const OrvaneAgiException& e) {
    agi_->verbose("%s", e.what());
    return false;
  }
}

ContractSearchResult DorvikMVNO::getRemoteContract(std::string& number) {
  number.clear();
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
    if (!ServiceJson::parse(result->getText(), reply)) {
      throw OrvaneAgiException(500, "Retorno da consulta do contrato mvno para o cpf ou cnpj: %s nao e um jon valido",
                               document);
    }
    const Json::Value& code = ServiceJson::member(ServiceJson::member(reply, "retorno"), "codigo");
    if (!code.isInt() || code.asInt() != 0) {
      agi_->verbose("Consulta de contrato de cliente com documento %s teve retorno diferente de 0", document);
      return SearchFailed;
    }
    const Json::Value& contracts = ServiceJson::member(reply, "contratos");
    if (!contracts.isArray() || contracts.empty()) {
      agi_->verbose("Consulta de contrato de cliente com documento %s sem nenhum contrato", document);
      return NoContract;
    }
    const Json::Value* chosen = nullptr;
    for (const Json::Value& element : contracts) {
      const Json::Value& chip = ServiceJson::member(element, "chip_icid");
      if (chip.isString() && chip.asString().empty()) {
        chosen = &element;
        break;
      }
    }
    // A contract number that is no 32-bit integer (or null) names no
    // contract that could be activated.
    const Json::Value& contract =
        chosen != nullptr ? ServiceJson::member(*chosen, "numero_contrato") : Json::Value::nullSingleton();
    const bool hasNumber = chosen != nullptr && chosen->isMember("numero_contrato") &&
                           (contract.isNull() || contract.isInt());
    if (!hasNumber) {
      agi_->verbose("cliente mvno identificado, nao existe contrato para ser ativado para o cpf ou cnpj");
      return NothingToActivate;
    }
    number = std::to_string(contract.isNull() ? 0 : contract.asInt());
    events.logger(*agi_, "mvno", "contract.found", document, number.c_str());
    return ContractFound;
  } catch (const OrvaneAgiException& e) {
    agi_->verbose("%s", e.what());
    return SearchFailed;
  }
}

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
    if (!ServiceJson::parse(result->getText(), reply)) {
      throw OrvaneAgiException(500,
                               "Retorno da ativacao do simCard do contrato mvno %s para o cpf ou cnpj: %s nao e um "
                               "jon valido",
                               contract, document);
    }
    const Json::Value& outcome = ServiceJson::member(reply, "retorno");
    const Json::Value& code = ServiceJson::member(outcome, "codigo");
    message = ServiceJson::stringOf(outcome, "mensagem");
    if (!code.isInt() || code.asInt() != 0) return Refused;
    phone = ServiceJson::stringOf(reply, "NROtelefone");
    return Activated;
  } catch (const OrvaneAgiException& e) {
    agi_->verbose("%s", e.what());
    return Failed;
  }
}

void DorvikMVNO::openTicket(const char* simNumber) {
  if (simNumber == nullptr) return;
  DorvikLogger::getInstance().logger(*agi_, "mvno", "ticket.opened", shown(document_.get()),
                                     shown(contract_.get()), simNumber);
  Json::Value body(Json::objectValue);
  body["contractId"] = shown(contract_.get());
  if (!send(RestPost, "/service/v1/mvno/ticket", &body)) {
    agi_->verbose("Falha ao abrir chamado para o contrato %s, simCard %s", shown(contract_.get()), simNumber);
  }
}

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
  DorvikLogger::getInstance().logger(*agi_, target, "forward");
  const char* context =
      agi_->getDefaultContext() != nullptr ? agi_->getDefaultContext() : OrvaneAgiImpl::DEFAULT_CONTEXT;
  agi_->goTo(context, target, "1");
}
