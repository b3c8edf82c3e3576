/*
 * Hands the plugin description to AddonEndpoints::load, passing false.
 */
#include "isp/Varnick.h"

#include "AddonEndpoints.h"

void Varnick::onLoadPlugin(OrvaneAgiImpl& agi, Json::Value plugin) {
  AddonEndpoints::load(*this, agi, plugin, false, driver_, id_);
}
