#include "isp/HttpClient.h"

#include <json/json.h>

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "data/OrvaneAgiDataSourceResult.h"
#include "data/OrvaneAgiRESTFul.h"
#include "data/RestMethod.h"

namespace {

const char* const kConfigurationEmpty = "configuration is empty";
const char* const kRecallDestination = "dorvik.ivr";

typedef std::unique_ptr<OrvaneAgiDataSourceResult> Result;

void require(bool condition, const char* message) {
  if (!condition) throw std::runtime_error(message);
}

// A value that ends a path, as one segment: everything but the unreserved
// characters (letters, digits, '-', '_', '~') is percent-encoded, the dot
// included, so the value can neither leave its segment nor name "." or "..".
std::string pathSegment(const std::string& value) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string segment;
  for (unsigned char c : value) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '~';
    if (plain) {
      segment += static_cast<char>(c);
    } else {
      segment += '%';
      segment += kHex[c >> 4];
      segment += kHex[c & 0x0F];
    }
  }
  return segment;
}

// The body form every request sends: compact, keys in order, one line feed.
std::string compact(const Json::Value& body) {
  Json::FastWriter writer;
  return writer.write(body);
}

Result perform(OrvaneAgiRESTFul& request) { return Result(request.execute()); }

bool parse(const OrvaneAgiDataSourceResult& result, Json::Value& root) {
  const char* text = result.getText();
  Json::Reader reader;
  return reader.parse(text != nullptr ? text : "", root);
}

bool hasString(const Json::Value& value, const char* name) {
  return value.isObject() && value.isMember(name) && value[name].isString();
}

bool hasBool(const Json::Value& value, const char* name) {
  return value.isMember(name) && value[name].isBool();
}

bool hasNumber(const Json::Value& value, const char* name) {
  return value.isMember(name) && value[name].isNumeric();
}

bool hasArray(const Json::Value& value, const char* name) {
  return value.isMember(name) && value[name].isArray();
}

// Local midnight of the date in the first 10 characters ("%Y-%m-%d"); the
// fields that were not read stay 0 and are normalised by mktime.
time_t dueDateOf(const std::string& text) {
  struct tm broken;
  std::memset(&broken, 0, sizeof(broken));
  const std::string date = text.substr(0, 10);
  strptime(date.c_str(), "%Y-%m-%d", &broken);
  broken.tm_isdst = 0;
  return mktime(&broken);
}

// The decimal text of an integer member.
std::string integerText(const Json::Value& value) {
  return value.type() == Json::uintValue ? std::to_string(value.asLargestUInt())
                                         : std::to_string(value.asLargestInt());
}

bool isInteger(const Json::Value& value) {
  return value.type() == Json::intValue || value.type() == Json::uintValue;
}

}  // namespace

HttpClient::HttpClient(Configuration* configuration) : configuration_(configuration) {}

Configuration& HttpClient::configuration() const {
  require(configuration_ != nullptr, kConfigurationEmpty);
  return *configuration_;
}

void HttpClient::setCommonHeaders(OrvaneAgiRESTFul& request) const {
  Configuration& view = *configuration_;
  request.setHeader("PreAuthorization", ("Bearer " + view.getAccessToken()).c_str());
  request.setHeader("x-ivr-plugin-id", view.getPluginId().c_str());
  request.setHeader("x-ivr-plugin-driver", view.getPluginDriver().c_str());
  const char* varnick = view.getMark("header-varnick");
  if (varnick != nullptr) request.setHeader("Addon-Varnick", varnick);
}

// ---------------------------------------------------------------------------
// Records

std::unique_ptr<ISPInvoice> HttpClient::getInvoiceFromJson(OrvaneAgiImpl& agi,
                                                           const Json::Value& value) {
  if (!value.isObject()) return nullptr;
  try {
    std::unique_ptr<ISPInvoice> invoice(new ISPInvoice());
    if (hasString(value, "id")) invoice->setId(value["id"].asString());
    if (hasString(value, "number")) invoice->setNumber(value["number"].asString());
    if (hasString(value, "pdf")) invoice->setPdf(value["pdf"].asString());
    if (hasString(value, "barCode")) invoice->setBarCode(value["barCode"].asString());
    if (hasNumber(value, "price")) invoice->setPrice(value["price"].asDouble());
    if (hasNumber(value, "originalPrice")) invoice->setOriginalPrice(value["originalPrice"].asDouble());
    if (hasString(value, "dueDate")) invoice->setDueDate(dueDateOf(value["dueDate"].asString()));
    return invoice;
  } catch (const std::exception& e) {
    agi.verbose("%s", e.what());
    return nullptr;
  }
}

std::unique_ptr<ISPSignature> HttpClient::getSignatureFromJson(OrvaneAgiImpl& agi,
                                                               const Json::Value& value) {
  if (!value.isObject()) return nullptr;
  try {
    std::unique_ptr<ISPSignature> signature(new ISPSignature());
    if (hasString(value, "id")) signature->setId(value["id"].asString());
    if (hasString(value, "forwarding")) signature->setForwarding(value["forwarding"].asString());
    if (hasString(value, "addressNumber")) signature->setAddressNumber(value["addressNumber"].asString());
    if (hasString(value, "state")) {
      signature->setState(ISPSignature::fromConnectionStateString(value["state"].asString()));
    }
    if (hasBool(value, "blocked")) signature->setBlocked(value["blocked"].asBool());
    if (hasBool(value, "canUnlock")) signature->setCanUnlock(value["canUnlock"].asBool());
    if (hasBool(value, "underMaintenance")) {
      signature->setUnderMaintenance(value["underMaintenance"].asBool());
    }
    if (hasString(value, "endOfMaintenance")) {
      signature->setEndOfMaintenance(value["endOfMaintenance"].asString());
    }
    if (hasArray(value, "overdueInvoices")) {
      for (const Json::Value& element : value["overdueInvoices"]) {
        if (element.isObject()) signature->putOverdueInvoice(getInvoiceFromJson(agi, element));
      }
    }
    if (hasArray(value, "invoices")) {
      for (const Json::Value& element : value["invoices"]) {
        if (element.isObject()) signature->putInvoice(getInvoiceFromJson(agi, element));
      }
    }
    return signature;
  } catch (const std::exception& e) {
    agi.verbose("%s", e.what());
    return nullptr;
  }
}

std::unique_ptr<ISPClient> HttpClient::getClientFromJson(OrvaneAgiImpl& agi, const Json::Value& value) {
  if (!value.isObject()) return nullptr;
  try {
    std::unique_ptr<ISPClient> client(new ISPClient());
    if (hasString(value, "id")) client->setId(value["id"].asString());
    if (hasString(value, "name")) client->setName(value["name"].asString());
    if (hasString(value, "document")) client->setDocument(value["document"].asString());
    if (hasArray(value, "emails")) {
      for (const Json::Value& element : value["emails"]) {
        if (element.isString()) client->putEmail(element.asString());
      }
    }
    if (hasArray(value, "phones")) {
      for (const Json::Value& element : value["phones"]) {
        if (element.isString()) client->putPhone(element.asString());
      }
    }
    if (value.isMember("marks") && value["marks"].isObject()) {
      ISPClient::Texts marks;
      const Json::Value& object = value["marks"];
      for (Json::Value::const_iterator it = object.begin(); it != object.end(); ++it) {
        if (it->isString()) marks[it.name()] = it->asString();
      }
      client->setMarks(marks);
    }
    if (hasArray(value, "signatures")) {
      for (const Json::Value& element : value["signatures"]) {
        if (element.isObject()) client->putSignature(getSignatureFromJson(agi, element));
      }
    }
    if (value.isMember("standard") && value["standard"].isObject()) {
      std::unique_ptr<ISPSignature> standard = getSignatureFromJson(agi, value["standard"]);
      if (standard) client->setStandard(std::move(standard));
    }
    return client;
  } catch (const std::exception& e) {
    agi.verbose("%s", e.what());
    return nullptr;
  }
}

// ---------------------------------------------------------------------------
// Requests on configured endpoints

std::unique_ptr<ISPClient> HttpClient::findClient(OrvaneAgiImpl& agi, const std::string& endpoint,
                                                  const std::string& value, const std::string& phone,
                                                  const std::string& protocol,
                                                  const std::string& transferFailure,
                                                  const char* parseFailure) {
  Configuration& view = *configuration_;
  OrvaneAgiRESTFul request;
  request.setMethod(RestGet);
  setCommonHeaders(request);
  request.setHeader("x-ivr-phone", phone.c_str());
  request.setHeader("x-ivr-protocol", protocol.c_str());
  request.setUrl((view.getBaseUri() + endpoint + pathSegment(value)).c_str());
  Result result = perform(request);
  if (!result) throw std::runtime_error(transferFailure);
  Json::Value root;
  if (!parse(*result, root)) throw std::runtime_error(parseFailure);
  if (!hasString(root, "document")) throw std::runtime_error("document not found in response");
  return getClientFromJson(agi, root);
}

std::unique_ptr<ISPClient> HttpClient::getClientByPhone(OrvaneAgiImpl& agi, const std::string& phone,
                                                        const std::string& protocol) {
  try {
    Configuration& view = configuration();
    require(!phone.empty() && !view.getAccessToken().empty() &&
                !view.getEndpointFindClientByPhone().empty(),
            "phone, access token or endpoint to find client by phone is empty");
    return findClient(agi, view.getEndpointFindClientByPhone(), phone, phone, protocol,
                      "failure on get client by phone: " + phone,
                      "failure on response, error on json parse (find by phone)");
  } catch (const std::exception& e) {
    agi.verbose("%s", e.what());
    return nullptr;
  }
}

std::unique_ptr<ISPClient> HttpClient::getClientByDocument(OrvaneAgiImpl& agi,
                                                           const std::string& document,
                                                           const std::string& phone,
                                                           const std::string& protocol) {
  try {
    Configuration& view = configuration();
    require(!document.empty() && !view.getAccessToken().empty() &&
                !view.getEndpointFindClientByDocument().empty(),
            "document, access token or endpoint to find client by document is empty");
    return findClient(agi, view.getEndpointFindClientByDocument(), document, phone, protocol,
                      "failure on get client by document: " + document,
                      "failure on response, error on json parse (find by document)");
  } catch (const std::exception& e) {
    agi.verbose("%s", e.what());
    return nullptr;
  }
}

bool HttpClient::informProtocol(OrvaneAgiImpl& agi, const ISPClient* client,
                                const ISPSignature* signature, const std::string& protocol) {
  try {
    require(client != nullptr && signature != nullptr && !client->getDocument().empty() &&
                !signature->getId().empty(),
            "client or signature is invalid");
    Configuration& view = configuration();
    require(!protocol.empty() && !view.getCallerId().empty() && !view.getAccessToken().empty() &&
                !view.getEndpointSendProtocol().empty(),
            "phone, access token or endpoint to find client by phone is empty");
    OrvaneAgiRESTFul request;
    request.setMethod(RestPost);
    setCommonHeaders(request);
    Json::Value body(Json::objectValue);
    body["document"] = client->getDocument();
    body["contract"] = signature->getId();
    body["protocol"] = protocol;
    body["phone"] = view.getCallerId();
    request.setBody(compact(body).c_str());
    request.setUrl((view.getBaseUri() + view.getEndpointSendProtocol()).c_str());
    Result result = perform(request);
    if (!result) throw std::runtime_error("failure on send protocol to: " + view.getCallerId());
    if (result->getCode() != 202) throw std::runtime_error("failure on response");
    return true;
  } catch (const std::exception& e) {
    agi.verbose("%s", e.what());
    return false;
  }
}

bool HttpClient::unlock(OrvaneAgiImpl& agi, const ISPClient* client, const ISPSignature* signature,
                        const std::string& phone) {
  try {
    require(client != nullptr && signature != nullptr, "client or signature is empty");
    Configuration& view = configuration();
    require(!phone.empty() && !view.getAccessToken().empty() &&
                !view.getEndpointFindClientUnlock().empty(),
            "phone, access token or endpoint to unlock client is empty");
    OrvaneAgiRESTFul request;
    request.setMethod(RestPut);
    setCommonHeaders(request);
    Json::Value body(Json::objectValue);
    body["document"] = client->getDocument();
    body["contract"] = signature->getId();
    request.setBody(compact(body).c_str());
    request.setUrl((view.getBaseUri() + view.getEndpointFindClientUnlock()).c_str());
    Result result = perform(request);
    if (!result) throw std::runtime_error("failure on unlock client: " + client->getDocument());
    return result->getCode() == 200 || result->getCode() == 202;
  } catch (const std::exception& e) {
    agi.verbose("%s", e.what());
    return false;
  }
}

bool HttpClient::sendInvoice(OrvaneAgiImpl& agi, const ISPClient* client,
                             const ISPSignature* signature, const std::string& phone) {
  try {
    require(client != nullptr && signature != nullptr, "client or signature is empty");
    Configuration& view = configuration();
    require(!phone.empty() && !view.getAccessToken().empty() &&
                !view.getEndpointFindInvoiceSend().empty(),
            "phone, access token or endpoint to unlock client is empty");
    OrvaneAgiRESTFul request;
    request.setMethod(RestPost);
    setCommonHeaders(request);
    Json::Value body(Json::objectValue);
    body["document"] = client->getDocument();
    body["contract"] = signature->getId();
    body["phone"] = phone;
    request.setBody(compact(body).c_str());
    request.setUrl((view.getBaseUri() + view.getEndpointFindInvoiceSend()).c_str());
    Result result = perform(request);
    if (!result) throw std::runtime_error("failure on send invoice client: " + client->getDocument());
    if (result->getCode() != 200) throw std::runtime_error("failure on send invoice client");
    return true;
  } catch (const std::exception& e) {
    agi.verbose("%s", e.what());
    return false;
  }
}

std::string HttpClient::getExternalProtocol(OrvaneAgiImpl& agi, const ISPClient* client,
                                            const ISPSignature* signature) {
  try {
    require(client != nullptr && !client->getDocument().empty(), "client is invalid");
    require(signature != nullptr, "client or signature is invalid");
    Configuration& view = configuration();
    require(!view.getProtocol().empty() && !view.getChannel().empty() &&
                !view.getCallerId().empty() && !view.getAccessToken().empty() &&
                !view.getEndpointExternalProtocol().empty(),
            "phone, protocol, channel, access token or endpoint to get external protocol is empty");
    OrvaneAgiRESTFul request;
    request.setMethod(RestPost);
    setCommonHeaders(request);
    Json::Value body(Json::objectValue);
    body["document"] = client->getDocument();
    body["contract"] = signature->getId();
    body["channel"] = view.getChannel();
    body["phone"] = view.getCallerId();
    body["protocol"] = view.getProtocol();
    request.setBody(compact(body).c_str());
    request.setUrl((view.getBaseUri() + view.getEndpointExternalProtocol()).c_str());
    Result result = perform(request);
    if (!result) throw std::runtime_error("failure on get external protocol: " + view.getCallerId());
    if (result->getCode() != 200) throw std::runtime_error("failure on response");
    Json::Value root;
    if (!parse(*result, root)) {
      throw std::runtime_error("failure on response, error on json parse (get external protocol)");
    }
    if (!hasString(root, "externalId")) {
      throw std::runtime_error("externalId is not available in response (get external protocol)");
    }
    return root["externalId"].asString();
  } catch (const std::exception& e) {
    agi.verbose("%s", e.what());
    return std::string();
  }
}

bool HttpClient::saveIdentification(OrvaneAgiImpl& agi, const ISPClient* client) {
  try {
    require(client != nullptr && !client->getDocument().empty(), "client is invalid");
    Configuration& view = configuration();
    require(!view.getCallerId().empty() && !view.getAccessToken().empty() &&
                !view.getEndpointSaveIdentification().empty(),
            "phone, access token or endpoint to find client by phone is empty");
    OrvaneAgiRESTFul request;
    request.setMethod(RestPost);
    setCommonHeaders(request);
    Json::Value body(Json::objectValue);
    body["document"] = client->getDocument();
    body["phone"] = view.getCallerId();
    body["data1"] = "ivr";
    body["data2"] = view.getModuleName();
    body["data3"] = view.getCallerId();
    request.setBody(compact(body).c_str());
    request.setUrl((view.getBaseUri() + view.getEndpointSaveIdentification()).c_str());
    Result result = perform(request);
    if (!result) throw std::runtime_error("failure on send protocol to: " + view.getCallerId());
    if (result->getCode() != 200) {
      const char* text = result->getText();
      throw std::runtime_error(std::string("failure on response: ") + (text != nullptr ? text : ""));
    }
    return true;
  } catch (const std::exception& e) {
    agi.verbose("%s", e.what());
    return false;
  }
}

// ---------------------------------------------------------------------------
// Requests on fixed service paths

bool HttpClient::isReady(OrvaneAgiImpl& agi) {
  try {
    Configuration& view = configuration();
    OrvaneAgiRESTFul request;
    request.setMethod(RestGet);
    setCommonHeaders(request);
    const char* varnick = view.getMark("header-varnick");
    agi.verbose("Varnick ID: %s", varnick != nullptr ? varnick : "undefined");
    request.setUrl((view.getBaseUri() + "/service/v1/ready").c_str());
    Result result = perform(request);
    if (!result) throw std::runtime_error("failure on verify information if service is ready");
    Json::Value root;
    if (!parse(*result, root)) throw std::runtime_error("failure on response, error on json parse (is ready)");
    if (!hasString(root, "state")) {
      throw std::runtime_error("state is not available in response (check if is ready)");
    }
    return strcasecmp(root["state"].asString().c_str(), "ready") == 0;
  } catch (const std::exception& e) {
    agi.verbose("%s", e.what());
    return false;
  }
}

bool HttpClient::isRecall(OrvaneAgiImpl& agi, const std::string& document) {
  if (document.empty()) return false;
  agi.noop("checking if is recall to document: %s in dorvik.ivr", document.c_str());
  try {
    Configuration& view = configuration();
    OrvaneAgiRESTFul request;
    request.setMethod(RestPost);
    setCommonHeaders(request);
    Json::Value body(Json::objectValue);
    body["document"] = document;
    body["destination"] = kRecallDestination;
    request.setBody(compact(body).c_str());
    request.setUrl((view.getBaseUri() + "/service/v1/recall/meta/search").c_str());
    Result result = perform(request);
    if (!result) {
      throw std::runtime_error("failure on verify information about recall to document: " + document);
    }
    Json::Value root;
    if (!parse(*result, root)) throw std::runtime_error("failure on response, error on json parse (recall)");
    if (!root.isObject() || !root.isMember("attempt") || !isInteger(root["attempt"])) return false;
    const std::string attempt = integerText(root["attempt"]);
    agi.setVariable("RECALL_ATTEMPT", attempt.c_str());
    const std::string line =
        "[result recall] document: " + document + "in dorvik.ivr is " + attempt + " attempt";
    agi.noop("%s", line.c_str());
    return true;
  } catch (const std::exception& e) {
    agi.verbose("%s", e.what());
    return false;
  }
}

bool HttpClient::addToRecall(OrvaneAgiImpl& agi, const std::string& document,
                             const std::string& phone, const std::string& uniqueId) {
  const std::string call = "document=> " + document + ", phone=> " + phone + ", uniqueId=> " + uniqueId;
  agi.noop("%s", ("saving to recall history: " + call).c_str());
  try {
    Configuration& view = configuration();
    require(!document.empty() && !phone.empty() && !uniqueId.empty() && !view.getAccessToken().empty(),
            "failure on add to recall, document, phone, protocol or access token is empty");
    OrvaneAgiRESTFul request;
    request.setMethod(RestPost);
    setCommonHeaders(request);
    Json::Value body(Json::objectValue);
    body["module"] = "orvane-addon";
    body["uniqueId"] = uniqueId;
    body["e164"] = phone;
    body["destination"] = kRecallDestination;
    body["document"] = document;
    request.setBody(compact(body).c_str());
    request.setUrl((view.getBaseUri() + "/service/v1/recall/meta/register").c_str());
    Result result = perform(request);
    if (!result || result->getCode() != 202) throw std::runtime_error("failure on save recall " + document);
    agi.noop("%s", ("saved recall history: " + call).c_str());
    return true;
  } catch (const std::exception& e) {
    agi.verbose("%s", e.what());
    agi.noop("%s", ("failure on add to recall: " + call).c_str());
    return false;
  }
}

bool HttpClient::addEvent(OrvaneAgiImpl& agi, const std::string& event, const std::string& module,
                          const std::string& data) {
  const std::string protocol = configuration_ != nullptr ? configuration_->getProtocol() : std::string();
  const std::string caller = configuration_ != nullptr ? configuration_->getCallerId() : std::string();
  const std::string call = "data=> " + data + ", phone=> " + caller + ", uniqueId=> " + protocol;
  try {
    Configuration& view = configuration();
    agi.noop("%s", ("saving to recall history: " + call).c_str());
    require(!protocol.empty() && !caller.empty() && !view.getAccessToken().empty(),
            "failure on save event, protocol, phone or access token is empty");
    OrvaneAgiRESTFul request;
    request.setMethod(RestPost);
    setCommonHeaders(request);
    Json::Value body(Json::objectValue);
    body["uniqueId"] = protocol;
    body["source"] = caller;
    body["module"] = module;
    body["event"] = event;
    body["data"] = data;
    request.setBody(compact(body).c_str());
    request.setUrl((view.getBaseUri() + "/service/v1/integration/log").c_str());
    Result result = perform(request);
    if (!result || result->getCode() < 200 || result->getCode() > 299) {
      throw std::runtime_error("failure on add event with data" + data);
    }
    agi.setVariable("DORVIK_IVR_DOCUMENT", data.c_str());
    agi.setVariable("DORVIK_IVR_PHONE", caller.c_str());
    agi.noop("%s", ("saved event: " + call).c_str());
    return true;
  } catch (const std::exception& e) {
    agi.verbose("%s", e.what());
    agi.noop("%s", ("failure on add event: " + call).c_str());
    return false;
  }
}

void HttpClient::logger(OrvaneAgiImpl& agi, const std::string& destination,
                        const std::string& eventType, const char* data1, const char* data2,
                        const char* data3, const char* data4, const char* data5) {
  try {
    const bool complete = configuration_ != nullptr && !configuration_->getModuleName().empty() &&
                          !configuration_->getCallerId().empty() &&
                          !configuration_->getProtocol().empty() &&
                          !configuration_->getChannel().empty() &&
                          !configuration_->getAccessToken().empty() && !destination.empty() &&
                          !eventType.empty();
    require(complete,
            "failure on set logger module name,  callerId, protocol, channel or accessToken is empty");
    const Configuration& view = *configuration_;
    OrvaneAgiRESTFul request;
    request.setMethod(RestPost);
    request.setHeader("PreAuthorization", ("Bearer " + view.getAccessToken()).c_str());
    request.setHeader("x-ivr-plugin-id", view.getPluginId().c_str());
    request.setHeader("x-ivr-plugin-driver", view.getPluginDriver().c_str());
    request.setHeader("Content-Type", "application/json");
    Json::Value body(Json::objectValue);
    body["eventModule"] = view.getModuleName();
    body["linkedId"] = view.getProtocol();
    body["uniqueId"] = view.getProtocol();
    body["callerId"] = view.getCallerId();
    body["source"] = view.getCallerId();
    body["destination"] = destination;
    body["eventType"] = eventType;
    body["channel"] = view.getChannel();
    const char* const data[] = {data1, data2, data3, data4, data5};
    for (int n = 0; n < 5; ++n) {
      if (data[n] != nullptr) body["data" + std::to_string(n + 1)] = data[n];
    }
    request.setBody(compact(body).c_str());
    request.setUrl((view.getBaseUri() + "/service/v1/logger").c_str());
    Result result = perform(request);
    if (!result) throw std::runtime_error("failure on set logger with caller id" + view.getCallerId());
  } catch (const std::exception& e) {
    agi.verbose("%s", e.what());
  }
}
