#ifndef ORVANE_ISP_ADDONENDPOINTS_H
#define ORVANE_ISP_ADDONENDPOINTS_H

#include <json/value.h>

#include <string>

#include "agi/OrvaneAgiImpl.h"
#include "isp/Plugin.h"

// The endpoints every add-on builds from the "plugin" object: the paths
// under "/service/v1/isp/<driver>/<id>" and the identification path.
class AddonEndpoints final {
 public:
  // Needs a string "driver" and a string "id"; keeps their copies in
  // `driver` and `id`. Without the protocol endpoints the send-protocol and
  // external-protocol paths are left unset.
  static void load(Plugin& plugin, OrvaneAgiImpl& agi, const Json::Value& object, bool withProtocol,
                   std::string& driver, std::string& id);
};

#endif
