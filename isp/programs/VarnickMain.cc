// The ISP self-service IVR with the Varnick add-on.
#include "isp/Varnick.h"
#include "module/ModuleIvr.h"

int main(int argc, char** argv) {
  Varnick addon;
  ModuleIvr runner;
  return runner.execute(argc, argv, addon);
}
