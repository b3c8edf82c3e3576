/*
 * Entry point: gives the dorvik module its four endpoint paths before the runner executes it; play
 * forwards the call when any of the first three is unset.
 */
#include "dorvik/DorvikIvr.h"
#include "module/ModuleIvr.h"

int main(int argc, char** argv) {
  DorvikIvr module;
  ModuleIvr runner;
  module.setEndpointSearchClientByDocument("/service/v1/add-on/dorvik/client");
  module.setEndpointSendEmailAndSms("/service/v1/add-on/dorvik/send-sms-email");
  module.setEndpointUnblock("/service/v1/add-on/dorvik/unblock");
  module.setEndpointSearchClientByPhone("/service/v1/add-on/dorvik/phone");
  return runner.execute(argc, argv, module);
}
