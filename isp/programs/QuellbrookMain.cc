// The ISP self-service IVR with the Quellbrook add-on.
#include "isp/Quellbrook.h"
#include "module/ModuleIvr.h"

int main(int argc, char** argv) {
  Quellbrook addon;
  ModuleIvr runner;
  return runner.execute(argc, argv, addon);
}
