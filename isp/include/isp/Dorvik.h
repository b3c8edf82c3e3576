#ifndef ORVANE_ISP_DORVIK_H
#define ORVANE_ISP_DORVIK_H

#include <json/value.h>

#include <string>

#include "isp/Plugin.h"

// The ISP module with the Dorvik add-on: all seven service endpoints.
class Dorvik final : public Plugin {
 public:
  void onLoadPlugin(OrvaneAgiImpl& agi, Json::Value plugin) override;

 private:
  std::string driver_;
  std::string id_;
};

#endif
