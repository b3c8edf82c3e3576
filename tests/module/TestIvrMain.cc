// An IVR program around the tests' own module, started as a real one would
// be. After the run it reports on standard error whether the AGI object it
// was handed had been deleted when execute returned.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "TestIvr.h"
#include "agi/DebuggerTools.h"
#include "module/ModuleIvr.h"

namespace {
bool agiDeleted = false;

void release(void* pointer) {
  if (pointer != nullptr && pointer == TestIvr::lastAgi) agiDeleted = true;
  std::free(pointer);
}
}  // namespace

void* operator new(std::size_t size) {
  void* pointer = std::malloc(size != 0 ? size : 1);
  if (pointer == nullptr) throw std::bad_alloc();
  return pointer;
}

void operator delete(void* pointer) noexcept { release(pointer); }

void operator delete(void* pointer, std::size_t) noexcept { release(pointer); }

int main(int argc, char** argv) {
  TestIvr module;
  ModuleIvr runner;
  const int status = runner.execute(argc, argv, module);
  if (TestIvr::lastAgi != nullptr) {
    std::fprintf(stderr, "agi object %s\n", agiDeleted ? "deleted" : "kept");
  }
  // The runner stays the notice receiver but has no AGI object any more.
  DebuggerTools::notice("%s", "notice after execute");
  return status;
}
