/*
 * Wraps dlopen and dlsym so that the first failure, whether in opening or in a symbol lookup, is
 * kept as text and stops further lookups; usable() reports it.
 */
#include "SharedLibrary.h"

#include <dlfcn.h>

#include <cstdio>

SharedLibrary::SharedLibrary(const char* name) : name_(name) {}

void SharedLibrary::open() {
  // After a success or a failure, open() does nothing, so the library is opened at most once.
  if (handle_ != nullptr || !failure_.empty()) return;
  handle_ = dlopen(name_, RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* reason = dlerror();
    failure_ = reason != nullptr ? reason : "unknown error";
  }
}

void* SharedLibrary::address(const char* symbol) {
  if (handle_ == nullptr || !failure_.empty()) return nullptr;
  // Clears any pending dlerror, so the message read after a null dlsym belongs to this lookup.
  dlerror();
  void* found = dlsym(handle_, symbol);
  if (found == nullptr) {
    const char* reason = dlerror();
    failure_ = reason != nullptr ? reason : std::string("undefined symbol: ") + symbol;
  }
  return found;
}

bool SharedLibrary::usable() const {
  // Success needs both an open handle and no recorded failure; a library never opened reports "not
  // opened".
  if (handle_ != nullptr && failure_.empty()) return true;
  std::fprintf(stderr, "Failure on loading %s: %s\n", name_,
               failure_.empty() ? "not opened" : failure_.c_str());
  return false;
}
