#ifndef ORVANE_DATA_SHAREDLIBRARY_H
#define ORVANE_DATA_SHAREDLIBRARY_H

#include <string>

// A client library opened when a call first needs it, by its runtime name,
// with every symbol bound at once and kept to its own users (RTLD_NOW |
// RTLD_LOCAL). It stays loaded until the process ends: it is never closed.
//
// Not thread-safe by itself: each library class opens and binds it inside
// the initialisation of a function-local static.
class SharedLibrary final {
 public:
  explicit SharedLibrary(const char* name);

  // Opens the library. A failure is recorded and makes every later bind()
  // a no-op.
  void open();

  // Points `function` at the library's symbol `symbol`; a missing symbol
  // is recorded as the failure. Use ORVANE_BIND_FUNCTION, which takes the
  // function's type from the library's header.
  template <typename Function>
  void bind(Function& function, const char* symbol) {
    function = reinterpret_cast<Function>(address(symbol));
  }

  // Whether the library and every bound symbol were found. If not, writes
  // one line on standard error naming the library and the loader's reason.
  bool usable() const;

 private:
  void* address(const char* symbol);

  const char* name_;
  void* handle_ = nullptr;
  std::string failure_;
};

// Binds `member` to the library function `function`: the member must have
// the type of a pointer to the function as its header declares it.
#define ORVANE_BIND_FUNCTION(library, member, function) \
  (library).bind<decltype(&::function)>((member), #function)

#endif
