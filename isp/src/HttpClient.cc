/*
 * Turns the plugin's configuration into REST calls to the ISP service, and turns the JSON replies
 * into client, contract and invoice records. Every request takes its base URI, token and plugin
 * headers from the Configuration view given at construction. That view is kept as a raw pointer
 * and read on each call. Each request runs inside reported, so a failed precondition, transfer,
 * status or parse is thrown as a message. The message is written on the verbose channel, and the
 * caller gets false, an empty string or a null pointer instead. The record readers copy only
 * members of the expected JSON type and leave the rest at the records' defaults.
 */
#include "isp/HttpClient.h"

#include <json/json.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "agi/StringTools.h"
#include "data/OrvaneAgiDataSourceResult.h"
#include "data/OrvaneAgiRESTFul.h"
#include "data/PathSegment.h"
#include "data/RestMethod.h"
#include "module/JsonTools.h"

namespace {

// Thrown by configuration() when no view was given. Every request checks through configuration()
// or its own null test before touching the view, so a missing view fails with a message instead of
// a dereference.
const char* const kConfigurationEmpty = "configuration is empty";
// The same destination text goes into both the recall search body and the recall register body.
const char* const kRecallDestination = "dorvik.ivr";

// Owns what one executed request returns. Every caller treats a null Result as a failed transfer.
typedef std::unique_ptr<OrvaneAgiDataSourceResult> Result;

// Throws a runtime_error carrying the message. The reported wrapper around each request catches
// it, so a failed check becomes a logged failure value.
void require(bool condition, const char* message) {
  if (!condition) throw std::runtime_error(message);
}

// Reads the response body as JSON. Callers turn a false return into a thrown parse-failure
// message.
bool parse(const OrvaneAgiDataSourceResult& result, Json::Value& root) {
  return JsonTools::parse(result.getText(), root);
}

// These are type tests on one member, fetched through JsonTools::member. A member of another type
// counts as absent for the record readers below.
bool hasString(const Json::Value& value, const char* name) { return JsonTools::member(value, name).isString(); }
bool hasBool(const Json::Value& value, const char* name) { return JsonTools::member(value, name).isBool(); }
bool hasNumber(const Json::Value& value, const char* name) { return JsonTools::member(value, name).isNumeric(); }
bool hasArray(const Json::Value& value, const char* name) { return JsonTools::member(value, name).isArray(); }
bool hasObject(const Json::Value& value, const char* name) { return JsonTools::member(value, name).isObject(); }

// Runs one operation; a failure it throws is written on the verbose channel
// and gives `failure`.
template <typename T, typename Operation>
T reported(OrvaneAgiImpl& agi, T failure, Operation operation) {
  // Only std::exception and its subclasses are caught. That covers require and every runtime_error
  // thrown by the requests below.
  try {
    return operation();
  } catch (const std::exception& e) {
    agi.verbose("%s", e.what());
    return failure;
  }
}

// Local midnight of the date in the first 10 characters ("%Y-%m-%d"); the
// fields that were not read stay 0 and are normalised by mktime.
time_t dueDateOf(const std::string& text) {
  struct tm broken;
  // Zeroing first gives hour, minute and second 0, which is what makes the result midnight.
  std::memset(&broken, 0, sizeof(broken));
  // Keeps only the date part, so a timestamp with a time of day or a zone suffix is cut to its
  // date. A text shorter than 10 characters is taken whole.
  const std::string date = text.substr(0, 10);
  // The return value is not checked. On a text that does not match, whatever fields were filled so
  // far stay as they are, and mktime still produces a time.
  strptime(date.c_str(), "%Y-%m-%d", &broken);
  // The fields are read as standard time, not left for mktime to decide from the zone's rules.
  broken.tm_isdst = 0;
  return mktime(&broken);
}

// The decimal text of an integer member.
std::string integerText(const Json::Value& value) {
  // Unsigned values go through asLargestUInt so they keep their digits. For example, an attempt of
  // 3 becomes "3".
  return value.type() == Json::uintValue ? std::to_string(value.asLargestUInt())
                                         : std::to_string(value.asLargestInt());
}

// A real-typed number such as 2.0, a string, or a missing member fails this test.
bool isInteger(const Json::Value& value) {
  return value.type() == Json::intValue || value.type() == Json::uintValue;
}

}  // namespace

// Only stores the pointer. Nothing is checked until the first request, and a null view makes each
// request fail before anything is sent.
HttpClient::HttpClient(Configuration* configuration) : configuration_(configuration) {}

// The null check that every request except logger makes before using the view. The throw is caught
// by reported in the calling request.
Configuration& HttpClient::configuration() const {
  require(configuration_ != nullptr, kConfigurationEmpty);
  return *configuration_;
}

// Dereferences configuration_ without a check, so it is reached only after configuration() has
// passed. The access token goes out as a bearer value in a PreAuthorization header.
void HttpClient::setCommonHeaders(OrvaneAgiRESTFul& request) const {
  Configuration& view = *configuration_;
  request.setHeader("PreAuthorization", ("Bearer " + view.getAccessToken()).c_str());
  request.setHeader("x-ivr-plugin-id", view.getPluginId().c_str());
  request.setHeader("x-ivr-plugin-driver", view.getPluginDriver().c_str());
  // The Addon-Varnick header is added only when the marks hold "header-varnick". A null from
  // getMark leaves it out.
  const char* varnick = view.getMark("header-varnick");
  if (varnick != nullptr) request.setHeader("Addon-Varnick", varnick);
}

// Sets the common headers first, then the per-call extras such as x-ivr-phone, then the body and
// the URL. The path is appended to the base URI with no separator added.
Result HttpClient::send(int method, const std::string& path, const Json::Value* body,
                        const Headers& extra) const {
  OrvaneAgiRESTFul request;
  request.setMethod(method);
  setCommonHeaders(request);
  for (const Headers::value_type& header : extra) request.setHeader(header.first, header.second.c_str());
  // A body is serialized compactly only when one is given. The GET lookups and the ready check
  // pass none.
  if (body != nullptr) request.setBody(JsonTools::compact(*body).c_str());
  // These requests name no content type: an empty header keeps the
  // transfer from adding its form type to posted data.
  if (method == RestPost || method == RestPut) request.setHeader("Content-Type", "");
  request.setUrl((configuration_->getBaseUri() + path).c_str());
  // Takes ownership of what execute returns. A null result here is what the callers report as a
  // transfer failure.
  return Result(request.execute());
}

// ---------------------------------------------------------------------------
// Records

std::unique_ptr<ISPInvoice> HttpClient::getInvoiceFromJson(OrvaneAgiImpl& agi,
                                                           const Json::Value& value) {
  // Anything but an object gives a null invoice. Inside an object, a missing or wrongly typed
  // member leaves that field at the ISPInvoice default.
  if (!value.isObject()) return nullptr;
  try {
    std::unique_ptr<ISPInvoice> invoice(new ISPInvoice());
    if (hasString(value, "id")) invoice->setId(value["id"].asString());
    if (hasString(value, "number")) invoice->setNumber(value["number"].asString());
    if (hasString(value, "pdf")) invoice->setPdf(value["pdf"].asString());
    if (hasString(value, "barCode")) invoice->setBarCode(value["barCode"].asString());
    if (hasNumber(value, "price")) invoice->setPrice(value["price"].asDouble());
    if (hasNumber(value, "originalPrice")) invoice->setOriginalPrice(value["originalPrice"].asDouble());
    // Only the date part of the text is used; dueDateOf turns it into a time_t.
    if (hasString(value, "dueDate")) invoice->setDueDate(dueDateOf(value["dueDate"].asString()));
    return invoice;
  } catch (const std::exception& e) {
    agi.verbose("%s", e.what());
    return nullptr;
  }
}

std::unique_ptr<ISPSignature> HttpClient::getSignatureFromJson(OrvaneAgiImpl& agi,
                                                               const Json::Value& value) {
  // Anything but an object gives a null contract. Fields with missing or wrongly typed members
  // keep the ISPSignature defaults.
  if (!value.isObject()) return nullptr;
  try {
    std::unique_ptr<ISPSignature> signature(new ISPSignature());
    if (hasString(value, "id")) signature->setId(value["id"].asString());
    if (hasString(value, "forwarding")) signature->setForwarding(value["forwarding"].asString());
    if (hasString(value, "addressNumber")) signature->setAddressNumber(value["addressNumber"].asString());
    if (hasString(value, "state")) {
      // The state text is converted by ISPSignature::fromConnectionStateString. A state that is
      // not a string leaves the default state in place.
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
    // Non-object elements are skipped. Each object element is read by getInvoiceFromJson, which
    // returns null for an object only when reading it throws.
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
    // Only string values are copied into the marks map, so a mark holding a number or a nested
    // value is dropped. The client's marks are set only when "marks" is an object.
    if (hasObject(value, "marks")) {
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
    // The standard contract is stored only when it could be read; otherwise the client keeps no
    // standard.
    if (hasObject(value, "standard")) {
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
  // The looked-up value is path-encoded and appended to the endpoint, which is why the lookup
  // endpoints end in "/document/" or "/phone/". The phone and the call protocol travel as headers.
  Result result = send(RestGet, endpoint + PathSegment::encode(value), nullptr,
                       {{"x-ivr-phone", phone}, {"x-ivr-protocol", protocol}});
  // The transfer message names the looked-up value, so the verbose log shows which phone or
  // document failed.
  if (!result) throw std::runtime_error(transferFailure);
  Json::Value root;
  // The status code is never read. Any reply whose body parses and holds a string "document" is
  // taken as a found client.
  if (!parse(*result, root)) throw std::runtime_error(parseFailure);
  if (!hasString(root, "document")) throw std::runtime_error("document not found in response");
  return getClientFromJson(agi, root);
}

std::unique_ptr<ISPClient> HttpClient::getClientByPhone(OrvaneAgiImpl& agi, const std::string& phone,
                                                        const std::string& protocol) {
  // The caller's phone is both the path value and the x-ivr-phone header. Any failure comes back
  // as a null pointer, with its message on the verbose channel.
  return reported(agi, std::unique_ptr<ISPClient>(), [&]() {
    Configuration& view = configuration();
    require(!phone.empty() && !view.getAccessToken().empty() &&
                !view.getEndpointFindClientByPhone().empty(),
            "phone, access token or endpoint to find client by phone is empty");
    return findClient(agi, view.getEndpointFindClientByPhone(), phone, phone, protocol,
                      "failure on get client by phone: " + phone,
                      "failure on response, error on json parse (find by phone)");
  });
}

// The document is the path value, while phone only fills the header. An empty phone therefore does
// not block this lookup.
std::unique_ptr<ISPClient> HttpClient::getClientByDocument(OrvaneAgiImpl& agi,
                                                           const std::string& document,
                                                           const std::string& phone,
                                                           const std::string& protocol) {
  return reported(agi, std::unique_ptr<ISPClient>(), [&]() {
    Configuration& view = configuration();
    require(!document.empty() && !view.getAccessToken().empty() &&
                !view.getEndpointFindClientByDocument().empty(),
            "document, access token or endpoint to find client by document is empty");
    return findClient(agi, view.getEndpointFindClientByDocument(), document, phone, protocol,
                      "failure on get client by document: " + document,
                      "failure on response, error on json parse (find by document)");
  });
}

// Reports the call's protocol for one contract. The phone in the body is the view's caller id, not
// a parameter, and it must be non-empty.
bool HttpClient::informProtocol(OrvaneAgiImpl& agi, const ISPClient* client,
                                const ISPSignature* signature, const std::string& protocol) {
  return reported(agi, false, [&]() {
    require(client != nullptr && signature != nullptr && !client->getDocument().empty() &&
                !signature->getId().empty(),
            "client or signature is invalid");
    Configuration& view = configuration();
    require(!protocol.empty() && !view.getCallerId().empty() && !view.getAccessToken().empty() &&
                !view.getEndpointSendProtocol().empty(),
            "phone, access token or endpoint to find client by phone is empty");
    Json::Value body(Json::objectValue);
    body["document"] = client->getDocument();
    body["contract"] = signature->getId();
    body["protocol"] = protocol;
    body["phone"] = view.getCallerId();
    Result result = send(RestPost, view.getEndpointSendProtocol(), &body);
    if (!result) throw std::runtime_error("failure on send protocol to: " + view.getCallerId());
    // Only 202 counts as delivered. Any other status throws and gives false.
    if (result->getCode() != 202) throw std::runtime_error("failure on response");
    return true;
  });
}

// Unlocks one contract. The phone argument must be non-empty but is not sent. The body carries
// only the document and the contract id.
bool HttpClient::unlock(OrvaneAgiImpl& agi, const ISPClient* client, const ISPSignature* signature,
                        const std::string& phone) {
  return reported(agi, false, [&]() {
    require(client != nullptr && signature != nullptr, "client or signature is empty");
    Configuration& view = configuration();
    require(!phone.empty() && !view.getAccessToken().empty() &&
                !view.getEndpointFindClientUnlock().empty(),
            "phone, access token or endpoint to unlock client is empty");
    Json::Value body(Json::objectValue);
    body["document"] = client->getDocument();
    body["contract"] = signature->getId();
    Result result = send(RestPut, view.getEndpointFindClientUnlock(), &body);
    if (!result) throw std::runtime_error("failure on unlock client: " + client->getDocument());
    // Accepts 200 or 202. Any other status returns false without a verbose message, because
    // nothing is thrown.
    return result->getCode() == 200 || result->getCode() == 202;
  });
}

// Asks the service to send the contract's invoice. Here the phone argument, not the caller id,
// goes into the body.
bool HttpClient::sendInvoice(OrvaneAgiImpl& agi, const ISPClient* client,
                             const ISPSignature* signature, const std::string& phone) {
  return reported(agi, false, [&]() {
    require(client != nullptr && signature != nullptr, "client or signature is empty");
    Configuration& view = configuration();
    require(!phone.empty() && !view.getAccessToken().empty() &&
                !view.getEndpointFindInvoiceSend().empty(),
            "phone, access token or endpoint to unlock client is empty");
    Json::Value body(Json::objectValue);
    body["document"] = client->getDocument();
    body["contract"] = signature->getId();
    body["phone"] = phone;
    Result result = send(RestPost, view.getEndpointFindInvoiceSend(), &body);
    if (!result) throw std::runtime_error("failure on send invoice client: " + client->getDocument());
    // Exactly 200 is required; even 202 throws and gives false.
    if (result->getCode() != 200) throw std::runtime_error("failure on send invoice client");
    return true;
  });
}

// Every failure gives an empty string, including a reply without a string "externalId", so callers
// can test the result for emptiness. The channel, caller id and call protocol all come from the
// view.
std::string HttpClient::getExternalProtocol(OrvaneAgiImpl& agi, const ISPClient* client,
                                            const ISPSignature* signature) {
  return reported(agi, std::string(), [&]() {
    require(client != nullptr && !client->getDocument().empty(), "client is invalid");
    require(signature != nullptr, "client or signature is invalid");
    Configuration& view = configuration();
    require(!view.getProtocol().empty() && !view.getChannel().empty() &&
                !view.getCallerId().empty() && !view.getAccessToken().empty() &&
                !view.getEndpointExternalProtocol().empty(),
            "phone, protocol, channel, access token or endpoint to get external protocol is empty");
    Json::Value body(Json::objectValue);
    body["document"] = client->getDocument();
    body["contract"] = signature->getId();
    body["channel"] = view.getChannel();
    body["phone"] = view.getCallerId();
    body["protocol"] = view.getProtocol();
    Result result = send(RestPost, view.getEndpointExternalProtocol(), &body);
    if (!result) throw std::runtime_error("failure on get external protocol: " + view.getCallerId());
    // Requires exactly 200 before the body is parsed.
    if (result->getCode() != 200) throw std::runtime_error("failure on response");
    Json::Value root;
    if (!parse(*result, root)) {
      throw std::runtime_error("failure on response, error on json parse (get external protocol)");
    }
    if (!hasString(root, "externalId")) {
      throw std::runtime_error("externalId is not available in response (get external protocol)");
    }
    return root["externalId"].asString();
  });
}

// Links the document to the caller id. The fields data1 to data3 carry the fixed "ivr", the module
// name and the caller id again.
bool HttpClient::saveIdentification(OrvaneAgiImpl& agi, const ISPClient* client) {
  return reported(agi, false, [&]() {
    require(client != nullptr && !client->getDocument().empty(), "client is invalid");
    Configuration& view = configuration();
    require(!view.getCallerId().empty() && !view.getAccessToken().empty() &&
                !view.getEndpointSaveIdentification().empty(),
            "phone, access token or endpoint to find client by phone is empty");
    Json::Value body(Json::objectValue);
    body["document"] = client->getDocument();
    body["phone"] = view.getCallerId();
    body["data1"] = "ivr";
    body["data2"] = view.getModuleName();
    body["data3"] = view.getCallerId();
    Result result = send(RestPost, view.getEndpointSaveIdentification(), &body);
    if (!result) throw std::runtime_error("failure on send protocol to: " + view.getCallerId());
    // The reply body, when there is one, is appended to the message, so the verbose channel shows
    // the service's own reason.
    if (result->getCode() != 200) {
      const char* text = result->getText();
      throw std::runtime_error(std::string("failure on response: ") + (text != nullptr ? text : ""));
    }
    return true;
  });
}

// ---------------------------------------------------------------------------
// Requests on fixed service paths

bool HttpClient::isReady(OrvaneAgiImpl& agi) {
  return reported(agi, false, [&]() {
    Configuration& view = configuration();
    const char* varnick = view.getMark("header-varnick");
    // Logs the Varnick mark first, so the log shows which add-on header this check carries.
    agi.verbose("Varnick ID: %s", varnick != nullptr ? varnick : "undefined");
    Result result = send(RestGet, "/service/v1/ready", nullptr);
    if (!result) throw std::runtime_error("failure on verify information if service is ready");
    Json::Value root;
    if (!parse(*result, root)) throw std::runtime_error("failure on response, error on json parse (is ready)");
    if (!hasString(root, "state")) {
      throw std::runtime_error("state is not available in response (check if is ready)");
    }
    // The comparison ignores case, so "READY" counts. Any other state gives false without a
    // message.
    return StringTools::equalsIgnoreCase(root["state"].asString(), "ready");
  });
}

bool HttpClient::isRecall(OrvaneAgiImpl& agi, const std::string& document) {
  // An empty document returns false before any log or request.
  if (document.empty()) return false;
  agi.noop("checking if is recall to document: %s in dorvik.ivr", document.c_str());
  return reported(agi, false, [&]() {
    // Called only for its null check, because send dereferences the view directly. Unlike the
    // other requests, no access token check is made.
    configuration();
    Json::Value body(Json::objectValue);
    body["document"] = document;
    body["destination"] = kRecallDestination;
    Result result = send(RestPost, "/service/v1/recall/meta/search", &body);
    if (!result) {
      throw std::runtime_error("failure on verify information about recall to document: " + document);
    }
    Json::Value root;
    if (!parse(*result, root)) throw std::runtime_error("failure on response, error on json parse (recall)");
    const Json::Value& attempt = JsonTools::member(root, "attempt");
    // A missing, real or text attempt ends here with false and leaves RECALL_ATTEMPT unset. True
    // means an integer was found, whatever its value, 0 included.
    if (!isInteger(attempt)) return false;
    const std::string text = integerText(attempt);
    // Publishes the attempt count as a channel variable for the dialplan.
    agi.setVariable("RECALL_ATTEMPT", text.c_str());
    const std::string line = "[result recall] document: " + document + "in dorvik.ivr is " + text + " attempt";
    agi.noop("%s", line.c_str());
    return true;
  });
}

bool HttpClient::addToRecall(OrvaneAgiImpl& agi, const std::string& document,
                             const std::string& phone, const std::string& uniqueId) {
  // The call description is built before the request, so the same text appears in the start,
  // success and failure notes.
  const std::string call = "document=> " + document + ", phone=> " + phone + ", uniqueId=> " + uniqueId;
  agi.noop("%s", ("saving to recall history: " + call).c_str());
  const bool saved = reported(agi, false, [&]() {
    Configuration& view = configuration();
    require(!document.empty() && !phone.empty() && !uniqueId.empty() && !view.getAccessToken().empty(),
            "failure on add to recall, document, phone, protocol or access token is empty");
    Json::Value body(Json::objectValue);
    body["module"] = "orvane-addon";
    body["uniqueId"] = uniqueId;
    body["e164"] = phone;
    body["destination"] = kRecallDestination;
    body["document"] = document;
    Result result = send(RestPost, "/service/v1/recall/meta/register", &body);
    // Only 202 counts as registered. A failed transfer and any other status both end here.
    if (!result || result->getCode() != 202) throw std::runtime_error("failure on save recall " + document);
    agi.noop("%s", ("saved recall history: " + call).c_str());
    return true;
  });
  // A failure is noted on the noop channel in addition to the verbose message written by reported.
  if (!saved) agi.noop("%s", ("failure on add to recall: " + call).c_str());
  return saved;
}

bool HttpClient::addEvent(OrvaneAgiImpl& agi, const std::string& event, const std::string& module,
                          const std::string& data) {
  // These are read with their own null checks so the description can be built even without a view.
  // The lambda then fails in configuration().
  const std::string protocol = configuration_ != nullptr ? configuration_->getProtocol() : std::string();
  const std::string caller = configuration_ != nullptr ? configuration_->getCallerId() : std::string();
  // The uniqueId in this text is the call protocol, which is also sent as the body's uniqueId.
  const std::string call = "data=> " + data + ", phone=> " + caller + ", uniqueId=> " + protocol;
  const bool saved = reported(agi, false, [&]() {
    Configuration& view = configuration();
    agi.noop("%s", ("saving to recall history: " + call).c_str());
    require(!protocol.empty() && !caller.empty() && !view.getAccessToken().empty(),
            "failure on save event, protocol, phone or access token is empty");
    Json::Value body(Json::objectValue);
    body["uniqueId"] = protocol;
    body["source"] = caller;
    body["module"] = module;
    body["event"] = event;
    body["data"] = data;
    Result result = send(RestPost, "/service/v1/integration/log", &body);
    // Any 2xx status is accepted, unlike the single-status checks of the other requests.
    if (!result || result->getCode() < 200 || result->getCode() > 299) {
      throw std::runtime_error("failure on add event with data" + data);
    }
    // These channel variables are set only after a successful post.
    agi.setVariable("DORVIK_IVR_DOCUMENT", data.c_str());
    agi.setVariable("DORVIK_IVR_PHONE", caller.c_str());
    agi.noop("%s", ("saved event: " + call).c_str());
    return true;
  });
  if (!saved) agi.noop("%s", ("failure on add event: " + call).c_str());
  return saved;
}

void HttpClient::logger(OrvaneAgiImpl& agi, const std::string& destination,
                        const std::string& eventType, const char* data1, const char* data2,
                        const char* data3, const char* data4, const char* data5) {
  try {
    // Every field the body needs must be non-empty. This check also makes the null test that
    // configuration() makes for the other requests.
    const bool complete = configuration_ != nullptr && !configuration_->getModuleName().empty() &&
                          !configuration_->getCallerId().empty() &&
                          !configuration_->getProtocol().empty() &&
                          !configuration_->getChannel().empty() &&
                          !configuration_->getAccessToken().empty() && !destination.empty() &&
                          !eventType.empty();
    require(complete,
            "failure on set logger module name,  callerId, protocol, channel or accessToken is empty");
    const Configuration& view = *configuration_;
    // Builds its own request instead of using send, so the headers are set here.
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
    // Only the data arguments that are given are sent, each under its 1-based name. For example, a
    // null data1 with data2 "x" yields only "data2": "x".
    for (int n = 0; n < 5; ++n) {
      if (data[n] != nullptr) body["data" + std::to_string(n + 1)] = data[n];
    }
    // The call-event request carries no "Addon-Varnick" but names its body's type.
    request.setBody(JsonTools::compact(body).c_str());
    // The path is appended to the base URI with no separator, as in send.
    request.setUrl((view.getBaseUri() + "/service/v1/logger").c_str());
    Result result(request.execute());
    // Only a failed transfer is reported. The reply's status is not read, and the caller gets no
    // result either way.
    if (!result) throw std::runtime_error("failure on set logger with caller id" + view.getCallerId());
  } catch (const std::exception& e) {
    agi.verbose("%s", e.what());
  }
}
