/*
 * Hands the plugin description to AddonEndpoints::load, passing true.
 */
#include "isp/Quellbrook.h"

#include "AddonEndpoints.h"

void Quellbrook::onLoadPlugin(OrvaneAgiImpl& agi, Json::Value plugin) {
  AddonEndpoints::load(*this, agi, plugin, true, driver_, id_);
}
