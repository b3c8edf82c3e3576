/*
 * Builds the add-on's service paths from a checked driver and id, and stores them on the plugin
 * through its setters.
 */
#include "AddonEndpoints.h"

void AddonEndpoints::load(Plugin& plugin, OrvaneAgiImpl& agi, const Json::Value& object, bool withProtocol,
                          std::string& driver, std::string& id) {
  // If either field is missing or not a string, this logs and returns without setting anything.
  // The plugin's endpoints and the two outputs keep whatever they held before.
  if (!object.isObject() || !object.isMember("driver") || !object["driver"].isString() ||
      !object.isMember("id") || !object["id"].isString()) {
    agi.verbose("failure on load plugin data");
    return;
  }
  driver = object["driver"].asString();
  id = object["id"].asString();
  // With driver "x" and id "7", the phone lookup becomes "/service/v1/isp/x/7/phone/".
  const std::string base = "/service/v1/isp/" + driver + "/" + id;
  plugin.setEndpointFindClientByDocument(base + "/document/");
  plugin.setEndpointFindClientByPhone(base + "/phone/");
  plugin.setEndpointFindClientUnlock(base + "/unlock");
  plugin.setEndpointFindInvoiceSend(base + "/send");
  if (withProtocol) {
    plugin.setEndpointSendProtocol(base + "/protocol");
    plugin.setEndpointExternalProtocol(base + "/ticket");
  }
  plugin.setEndpointSaveIdentification("/service/v1/identification");
  agi.verbose("success on load plugin data");
}
