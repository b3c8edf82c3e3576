// The ISP self-service IVR with the Dorvik add-on.
#include "isp/Dorvik.h"
#include "module/ModuleIvr.h"

int main(int argc, char** argv) {
  Dorvik addon;
  ModuleIvr runner;
  return runner.execute(argc, argv, addon);
}
