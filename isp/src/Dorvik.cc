/*
 * Loads the Dorvik add-on's endpoints, including both protocol paths.
 */
#include "isp/Dorvik.h"

#include "AddonEndpoints.h"

void Dorvik::onLoadPlugin(OrvaneAgiImpl& agi, Json::Value plugin) {
  AddonEndpoints::load(*this, agi, plugin, true, driver_, id_);
}
