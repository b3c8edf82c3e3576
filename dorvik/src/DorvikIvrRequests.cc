// The module's eight service requests.

#include <cstdio>

#include <string>

#include "agi/StringTools.h"
#include "data/OrvaneAgiDataSourceResult.h"
#include "data/OrvaneAgiRESTFul.h"
#include "data/RestMethod.h"
#include "dorvik/DorvikIvr.h"
#include "dorvik/DorvikLogger.h"
#include "module/JsonTools.h"

namespace {

// Texts that may be absent are written as the empty text.
const char* shown(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

// Builds and executes one request. The URL is the base URI followed by the path, and the header
// carries the bearer credential from key_. Addon-Varnick is added only when the call has the mark
// "header-varnick", and the body is the compacted JSON when one is given. The caller owns the
// returned result, and every caller treats a null result as a transfer failure.
std::unique_ptr<OrvaneAgiDataSourceResult> DorvikIvr::send(int method, const char* path,
                                                            const Json::Value* body) {
  OrvaneAgiRESTFul request;
  request.setMethod(method);
  std::string url;
  // A null base or path contributes empty text. With no base, the URL is just the path.
  urlFormat(url, "%s%s", shown(baseUri_.get()), shown(path));
  request.setUrl(url.c_str());
  request.setHeader("PreAuthorization", ("Bearer " + key_.str()).c_str());
  const char* varnick = getMark("header-varnick");
  if (varnick != nullptr) request.setHeader("Addon-Varnick", varnick);
  // Only requests with a body get the empty Content-Type. The readiness GET sends neither a body
  // nor the header.
  if (body != nullptr) {
    request.setBody(JsonTools::compact(*body).c_str());
    // These requests name no content type: an empty header keeps the
    // transfer from adding its form type.
    request.setHeader("Content-Type", "");
  }
  return std::unique_ptr<OrvaneAgiDataSourceResult>(request.execute());
}

// Returns true only when a credential is set and GET /service/v1/ready replies with JSON whose
// "state" is a string equal to "ready" ignoring case. For example, "READY" gives true and "busy"
// gives false. Failures are written on the verbose channel and give false.
bool DorvikIvr::oAuth2(OrvaneAgiImpl& agi) {
  if (key_.isNull()) return false;
  const char* varnick = getMark("header-varnick");
  // Logged on every check, shown as "undefined" when the call has no such mark.
  agi.verbose("Varnick ID: %s", varnick != nullptr ? varnick : "undefined");
  try {
    std::unique_ptr<OrvaneAgiDataSourceResult> result = send(RestGet, "/service/v1/ready", nullptr);
    Json::Value reply;
    // A null result and an unparsable reply give the same failure message.
    if (!result || !JsonTools::parse(result->getText(), reply)) {
      throw OrvaneAgiException(500, "Falha ao autenticar no orvane via oauth2");
    }
    const Json::Value& state = JsonTools::member(reply, "state");
    if (!state.isString()) {
      throw OrvaneAgiException(500, "Falha ao autenticar state nao foi recebido ou nao e uma string");
    }
    return StringTools::equalsIgnoreCase(state.asString(), "ready");
  } catch (const OrvaneAgiException& e) {
    agi.verbose("%s", e.what());
    return false;
  }
}

// Posts {"number": phone} to the configured lookup endpoint and copies the reply's "document"
// string into document. Document is cleared only after the input check passes. On that early
// failure the caller's previous value stays, while on later failures it is left empty.
bool DorvikIvr::getClientByPhone(OrvaneAgiImpl& agi, std::string& document, const char* phone) {
  try {
    if (phone == nullptr || key_.isNull() || endpointSearchClientByPhone_.isNull()) {
      throw OrvaneAgiException(500, "telefone, chave ou endpoint de pesquisa de cliente está vazio");
    }
    document.clear();
    Json::Value body(Json::objectValue);
    body["number"] = phone;
    std::unique_ptr<OrvaneAgiDataSourceResult> result =
        send(RestPost, endpointSearchClientByPhone_.get(), &body);
    if (!result) throw OrvaneAgiException(500, "Falha ao recuperar cliente no orvane pelo telefone: %s", phone);
    Json::Value reply;
    if (!JsonTools::parse(result->getText(), reply)) {
      throw OrvaneAgiException(500, "Falha no formato de retorno do cliente");
    }
    // A document that arrives as a number or null counts as not found.
    const Json::Value& found = JsonTools::member(reply, "document");
    if (!found.isString()) throw OrvaneAgiException(500, "Documento nao foi encontrado");
    document = found.asString();
    return true;
  } catch (const OrvaneAgiException& e) {
    agi.verbose("%s", e.what());
    return false;
  }
}

// Posts the document, plus the phone when given, and parses the reply straight into client.
// Success needs an integer "localizado", whose value is not examined, so 0 still returns true. A
// null document or a missing credential returns false without writing anything on the verbose
// channel.
bool DorvikIvr::getClientByDocument(OrvaneAgiImpl& agi, const char* document, const char* phone,
                                    Json::Value& client) {
  if (document == nullptr || key_.isNull()) return false;
  try {
    Json::Value body(Json::objectValue);
    body["document"] = document;
    if (phone != nullptr) body["phone"] = phone;
    std::unique_ptr<OrvaneAgiDataSourceResult> result =
        send(RestPost, endpointSearchClientByDocument_.get(), &body);
    if (!result) throw OrvaneAgiException(500, "Falha ao recuperar cliente no orvane pelo cpf: %s", document);
    if (!JsonTools::parse(result->getText(), client)) {
      throw OrvaneAgiException(500, "Falha no formato de retorno do cliente");
    }
    if (!JsonTools::member(client, "localizado").isInt()) {
      throw OrvaneAgiException(500, "Falha ao autenticar localizado nao foi recebido ou nao e um inteiro");
    }
    const Json::Value& classification = JsonTools::member(client, "classificacao");
    // An integer classification is stored as the call mark "class" in decimal, e.g. 3 becomes "3".
    // Any other type leaves the mark unchanged.
    if (classification.isInt()) setMark("class", std::to_string(classification.asInt()).c_str());
    return true;
  } catch (const OrvaneAgiException& e) {
    agi.verbose("%s", e.what());
    return false;
  }
}

// Succeeds only when the service answers HTTP 202. Any other code, e.g. 200, counts as failure,
// and the reply body is never read.
bool DorvikIvr::registerRecallHistoryLog(OrvaneAgiImpl& agi, const char* document, const char* phone,
                                         const char* uniqueId) {
  agi.noop("saving recall history: document=> %s, phone=> %s, uniqueId=> %s", shown(document), shown(phone),
           shown(uniqueId));
  // When both are null the call returns false quietly. When only one is null it goes through the
  // exception path and is written on the verbose channel.
  if (document == nullptr && phone == nullptr) return false;
  try {
    if (document == nullptr || phone == nullptr || uniqueId == nullptr || key_.isNull()) {
      throw OrvaneAgiException(500, "Falha ao armazerar log de integracao campos invalidos");
    }
    Json::Value body(Json::objectValue);
    body["module"] = "orvane-addon";
    body["uniqueId"] = uniqueId;
    body["e164"] = phone;
    body["destination"] = "dorvik.ivr";
    body["document"] = document;
    std::unique_ptr<OrvaneAgiDataSourceResult> result = send(RestPost, "/service/v1/recall/meta/register", &body);
    if (!result || result->getCode() != 202) {
      throw OrvaneAgiException(500, "Falha ao registrar historico de recall do documento: %s", document);
    }
    agi.noop("saved recall history: document=> %s, phone=> %s, uniqueId=> %s", document, phone, uniqueId);
    return true;
  } catch (const OrvaneAgiException& e) {
    agi.verbose("%s", e.what());
    agi.noop("failure integration log: document=> %s, phone=> %s, uniqueId=> %s", shown(document), shown(phone),
             shown(uniqueId));
    return false;
  }
}

// Returns true only when the reply has an integer "attempt". That number is stored as the channel
// variable RECALL_ATTEMPT, e.g. 2 becomes "2". A reply without an integer attempt returns false
// without writing anything on the verbose channel.
bool DorvikIvr::isRecall(OrvaneAgiImpl& agi, const char* document) {
  if (document == nullptr) return false;
  try {
    // The credential is guarded as in every other request of the module.
    if (key_.isNull()) {
      throw OrvaneAgiException(500, "Falha ao consultar rechamada, chave vazia para o cpf: %s", document);
    }
    agi.noop("checking if is recall to document: %s in dorvik.ivr", document);
    Json::Value body(Json::objectValue);
    body["document"] = document;
    body["destination"] = "dorvik.ivr";
    std::unique_ptr<OrvaneAgiDataSourceResult> result = send(RestPost, "/service/v1/recall/meta/search", &body);
    if (!result) throw OrvaneAgiException(500, "Falha ao informacoes de rechamada do orvane cpf: %s", document);
    Json::Value reply;
    if (!JsonTools::parse(result->getText(), reply)) {
      throw OrvaneAgiException(500, "Falha no formato de retorno da consulta de rechamada");
    }
    const Json::Value& attempt = JsonTools::member(reply, "attempt");
    if (!attempt.isInt()) return false;
    const int number = attempt.asInt();
    // 32 bytes hold the decimal text of any int with its sign and terminator.
    char text[32];
    std::snprintf(text, sizeof(text), "%d", number);
    agi.setVariable("RECALL_ATTEMPT", text);
    agi.noop("[result recall] document: %s in dorvik.ivr is %d attempt", document, number);
    return true;
  } catch (const OrvaneAgiException& e) {
    agi.verbose("%s", e.what());
    return false;
  }
}

// Posts a DORVIK_IVR_DOCUMENT event with the document as its data. Any non-null result counts as
// success and sets the channel variables DORVIK_IVR_DOCUMENT and DORVIK_IVR_PHONE, since neither
// the status code nor the reply is checked.
bool DorvikIvr::saveIntegrationLog(OrvaneAgiImpl& agi, const char* document, const char* phone,
                                   const char* uniqueId) {
  agi.noop("saving integration log: document=> %s, phone=> %s, uniqueId=> %s", shown(document), shown(phone),
           shown(uniqueId));
  try {
    if (document == nullptr || phone == nullptr || uniqueId == nullptr || key_.isNull()) {
      throw OrvaneAgiException(500, "Falha ao armazerar log de integracao campos invalidos");
    }
    Json::Value body(Json::objectValue);
    body["uniqueId"] = uniqueId;
    body["source"] = phone;
    body["module"] = "orvane-addon";
    body["event"] = "DORVIK_IVR_DOCUMENT";
    body["data"] = document;
    std::unique_ptr<OrvaneAgiDataSourceResult> result = send(RestPost, "/service/v1/integration/log", &body);
    if (!result) throw OrvaneAgiException(500, "Falha ao armazerar log de integracao cpf: %s", document);
    // Whatever the service answered.
    agi.setVariable("DORVIK_IVR_DOCUMENT", document);
    agi.setVariable("DORVIK_IVR_PHONE", phone);
    agi.noop("saved integration log: document=> %s, phone=> %s, uniqueId=> %s", document, phone, uniqueId);
    return true;
  } catch (const OrvaneAgiException& e) {
    agi.verbose("%s", e.what());
    agi.noop("failure integration log: document=> %s, phone=> %s, uniqueId=> %s", shown(document), shown(phone),
             shown(uniqueId));
    return false;
  }
}

// Posts the client's "chaveBase" and the contract's "idContrato" to the unblock endpoint. The
// reply only has to parse and its contents are not examined. The unnamed third argument is not
// used.
bool DorvikIvr::release(OrvaneAgiImpl& agi, const Json::Value& client, const Json::Value& contract,
                        const char*, const char* document) {
  if (key_.isNull()) return false;
  // Read before the try block so that both failure messages can include the base and the contract.
  const std::string base = JsonTools::stringOf(client, "chaveBase");
  const int contractId = JsonTools::intOf(contract, "idContrato");
  try {
    Json::Value body(Json::objectValue);
    body["key"] = base;
    body["contractId"] = contractId;
    std::unique_ptr<OrvaneAgiDataSourceResult> result = send(RestPost, endpointUnblock_.get(), &body);
    if (!result) {
      throw OrvaneAgiException(500,
                               "Falha ao realizar a liberacao em confianca para cpf ou cnpj: %s, base: %s, contrato: %d",
                               shown(document), base.c_str(), contractId);
    }
    Json::Value reply;
    if (!JsonTools::parse(result->getText(), reply)) {
      throw OrvaneAgiException(500,
                               "Falha ao no retorno da liberacao em confianca para cpf ou cnpj: %s, base: %s, contrato: %d",
                               shown(document), base.c_str(), contractId);
    }
    return true;
  } catch (const OrvaneAgiException& e) {
    agi.verbose("%s", e.what());
    return false;
  }
}

// Records a "send-notification" event through DorvikLogger before the request, so the event is
// sent even when the request then fails. The parsed reply replaces the caller's client. No outcome
// is returned, and failures show only on the verbose channel.
void DorvikIvr::sendEmailAndSms(OrvaneAgiImpl& agi, Json::Value& client, const Json::Value& contract,
                                const char* phone, const char* document) {
  if (key_.isNull()) return;
  DorvikLogger::getInstance().logger(agi, "main", "send-notification", document);
  // Empty when the contract has no string "enderecoNumero". Unlike document and phone, it is
  // always sent.
  const std::string number = JsonTools::stringOf(contract, "enderecoNumero");
  try {
    Json::Value body(Json::objectValue);
    if (document != nullptr) body["document"] = document;
    body["number"] = number;
    if (phone != nullptr) body["phone"] = phone;
    std::unique_ptr<OrvaneAgiDataSourceResult> result = send(RestPost, endpointSendEmailAndSms_.get(), &body);
    if (!result) {
      throw OrvaneAgiException(500, "Falha ao enviar email ou sms: %s, cpf ou cnpj: %s, numero da instalacao: %s",
                               shown(phone), shown(document), number.c_str());
    }
    if (!JsonTools::parse(result->getText(), client)) {
      throw OrvaneAgiException(
          500, "Falha no formato do retorno do envio de email ou sms: %s, cpf ou cnpj: %s, numero da instalacao: %s",
          shown(phone), shown(document), number.c_str());
    }
  } catch (const OrvaneAgiException& e) {
    agi.verbose("%s", e.what());
  }
}
