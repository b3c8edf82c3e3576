/*
 * Entry point: gives the brantoke module its four endpoint paths, then lets the runner execute it
 * with the command line and returns the runner's status.
 */
#include "dorvik/BrantokeIvr.h"
#include "module/ModuleIvr.h"

int main(int argc, char** argv) {
  BrantokeIvr module;
  ModuleIvr runner;
  module.setEndpointSearchClientByDocument("/service/v1/varnick/client");
  module.setEndpointSendEmailAndSms("/service/v1/varnick/send-sms-email");
  module.setEndpointUnblock("/service/v1/varnick/unblock");
  module.setEndpointSearchClientByPhone("/service/v1/varnick/document");
  return runner.execute(argc, argv, module);
}
