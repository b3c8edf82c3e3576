/*
 * Program entry: hands the command line and the mobile-line module to the IVR runner and exits
 * with its result.
 */
#include "module/ModuleIvr.h"
#include "mvno/DorvikMVNO.h"

int main(int argc, char** argv) {
  DorvikMVNO module;
  ModuleIvr runner;
  return runner.execute(argc, argv, module);
}
