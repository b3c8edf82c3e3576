#ifndef ORVANE_ISP_VARNICK_H
#define ORVANE_ISP_VARNICK_H

#include <json/value.h>

#include <string>

#include "isp/Plugin.h"

// The ISP module with the Varnick add-on: no send-protocol and no external-protocol endpoint.
class Varnick final : public Plugin {
 public:
  void onLoadPlugin(OrvaneAgiImpl& agi, Json::Value plugin) override;

 private:
  std::string driver_;
  std::string id_;
};

#endif
