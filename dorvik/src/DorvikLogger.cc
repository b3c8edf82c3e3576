/*
 * Sends call events to the service's logger endpoint through one shared instance. configure, or
 * the single setters, must store the caller id, unique id, channel, access token and module name
 * before logger is called; otherwise each event is only reported on the verbose channel and
 * nothing is sent. logger builds one JSON event from the stored call data plus the destination,
 * event type and up to five data texts. It posts the event to the base URI followed by
 * "/service/v1/logger" and does not read the reply.
 */
#include "dorvik/DorvikLogger.h"

#include <json/value.h>

#include <string>

#include "agi/OrvaneAgiException.h"
#include "data/OrvaneAgiDataSourceResult.h"
#include "data/OrvaneAgiRESTFul.h"
#include "data/RestMethod.h"
#include "dorvik/ServiceJson.h"

std::unique_ptr<DorvikLogger> DorvikLogger::instance;

DorvikLogger::DorvikLogger() = default;

DorvikLogger::~DorvikLogger() = default;

// Created on first use and kept for the rest of the process, so every caller shares the settings
// stored by configure.
DorvikLogger& DorvikLogger::getInstance() {
  if (!instance) instance.reset(new DorvikLogger());
  return *instance;
}

void DorvikLogger::configure(const char* moduleName, const char* baseUri, const char* accessToken,
                             const char* callerId, const char* uniqueId, const char* channel) {
  setModuleName(moduleName);
  setBaseUri(baseUri);
  setAccessToken(accessToken);
  setCallerId(callerId);
  setUniqueId(uniqueId);
  setChannel(channel);
}

void DorvikLogger::setModuleName(const char* moduleName) { moduleName_.set(moduleName); }
void DorvikLogger::setBaseUri(const char* baseUri) { baseUri_.set(baseUri); }
void DorvikLogger::setAccessToken(const char* accessToken) { accessToken_.set(accessToken); }
void DorvikLogger::setCallerId(const char* callerId) { callerId_.set(callerId); }
void DorvikLogger::setUniqueId(const char* uniqueId) { uniqueId_.set(uniqueId); }
void DorvikLogger::setChannel(const char* channel) { channel_.set(channel); }
const char* DorvikLogger::getModuleName() const { return moduleName_.get(); }

void DorvikLogger::logger(OrvaneAgiImpl& agi, const char* destination, const char* eventType,
                          const char* data1, const char* data2, const char* data3, const char* data4,
                          const char* data5) {
  try {
    // Checked before the request is built, so an unconfigured logger sends nothing and only writes
    // the message on the verbose channel.
    if (callerId_.isNull() || uniqueId_.isNull() || channel_.isNull() || accessToken_.isNull()) {
      throw OrvaneAgiException(500, "Failure on set logger callerId, uniqueId, channel or accessToken is empty");
    }
    OrvaneAgiRESTFul request;
    request.setMethod(RestPost);
    request.setHeader("PreAuthorization", ("Bearer " + accessToken_.str()).c_str());
    request.setHeader("Content-Type", "application/json");

    if (moduleName_.isNull() || destination == nullptr || eventType == nullptr) {
      throw OrvaneAgiException(500, "ModuleName, CallerId, UniqueId, Channel, Destination or EventType is empty");
    }
    Json::Value event(Json::objectValue);
    event["eventModule"] = moduleName_.str();
    // linkedId and uniqueId both carry the same stored unique id.
    event["linkedId"] = uniqueId_.str();
    event["uniqueId"] = uniqueId_.str();
    event["callerId"] = callerId_.str();
    event["source"] = callerId_.str();
    event["channel"] = channel_.str();
    event["destination"] = destination;
    event["eventType"] = eventType;
    // Data keys are numbered from 1 and null texts are skipped. For example, data1="a" and
    // data3="c" give the keys "data1" and "data3" only.
    const char* const data[] = {data1, data2, data3, data4, data5};
    for (int n = 0; n < 5; ++n) {
      if (data[n] != nullptr) event["data" + std::to_string(n + 1)] = data[n];
    }
    request.setBody(ServiceJson::compact(event).c_str());
    // A null base URI leaves an empty URL, and the request is still executed with it.
    request.setUrl(baseUri_.isNull() ? "" : (baseUri_.str() + "/service/v1/logger").c_str());

    std::unique_ptr<OrvaneAgiDataSourceResult> result(request.execute());
    if (!result) throw OrvaneAgiException(500, "Failure on set logger %s", callerId_.get());
    // The reply is not read.
  } catch (const OrvaneAgiException& e) {
    agi.verbose("%s", e.what());
  }
}
