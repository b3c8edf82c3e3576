#include "AddonEndpoints.h"

#include "module/ModuleConfiguration.h"

void AddonEndpoints::load(Plugin& plugin, OrvaneAgiImpl& agi, const Json::Value& object, bool withProtocol,
                          std::string& driver, std::string& id) {
  const char* driverText = ModuleConfiguration::text(object, "driver");
  const char* idText = ModuleConfiguration::text(object, "id");
  if (driverText == nullptr || idText == nullptr) {
    agi.verbose("failure on load plugin data");
    return;
  }
  driver = driverText;
  id = idText;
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
