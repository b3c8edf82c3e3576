#ifndef ORVANE_TESTS_SUPPORT_SERVICEREQUESTS_H
#define ORVANE_TESTS_SUPPORT_SERVICEREQUESTS_H

#include <json/json.h>

#include <string>
#include <vector>

#include "HttpStandIn.h"

// The JSON value of a text, such as a body the service stand-in received;
// null when the text is no JSON.
inline Json::Value jsonOf(const std::string& text) {
  Json::Value value;
  Json::Reader().parse(text, value);
  return value;
}

// "eventType destination" of every call event ("/service/v1/logger") the
// stand-in received, in order.
inline std::vector<std::string> callEventsOf(const HttpStandIn& service) {
  std::vector<std::string> result;
  for (const HttpRequestRecord& request : service.requests()) {
    if (request.path != "/service/v1/logger") continue;
    const Json::Value body = jsonOf(request.body);
    result.push_back(body["eventType"].asString() + " " + body["destination"].asString());
  }
  return result;
}

#endif
