#ifndef ORVANE_TESTS_FUZZ_FUZZMODULES_H
#define ORVANE_TESTS_FUZZ_FUZZMODULES_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "dorvik/BrantokeIvr.h"
#include "dorvik/DorvikIvr.h"
#include "isp/Dorvik.h"
#include "isp/Quellbrook.h"
#include "isp/Varnick.h"
#include "module/IModuleIvr.h"
#include "mvno/DorvikMVNO.h"

// The native IVR modules as their programs create them; a fuzz input's
// first byte chooses one.
class FuzzModules final {
 public:
  static const size_t kCount = 6;

  static std::unique_ptr<IModuleIvr> create(uint8_t choice) {
    switch (choice % kCount) {
      case 0: return std::make_unique<Quellbrook>();
      case 1: return std::make_unique<Dorvik>();
      case 2: return std::make_unique<Varnick>();
      case 3: return withEndpoints(std::make_unique<DorvikIvr>(), "/service/v1/add-on/dorvik", "/phone");
      case 4: return withEndpoints(std::make_unique<BrantokeIvr>(), "/service/v1/varnick", "/document");
      default: return std::make_unique<DorvikMVNO>();
    }
  }

  // Whether the choice is one of the ISP module's add-ons.
  static bool isIsp(uint8_t choice) { return choice % kCount < 3; }

 private:
  static std::unique_ptr<IModuleIvr> withEndpoints(std::unique_ptr<DorvikIvr> module, const std::string& prefix,
                                                   const char* phone) {
    module->setEndpointSearchClientByDocument((prefix + "/client").c_str());
    module->setEndpointSendEmailAndSms((prefix + "/send-sms-email").c_str());
    module->setEndpointUnblock((prefix + "/unblock").c_str());
    module->setEndpointSearchClientByPhone((prefix + phone).c_str());
    return module;
  }
};

#endif
