/* The memory floor of the client libraries a call maps: loads each library
 * named on the command line, as the programs load them on first use, and
 * ends. Its peak resident memory is what those libraries take before a call
 * does anything with them.
 *
 *   library_floor LIBRARY...   (e.g. libcurl.so.4 libpq.so.5)
 */
#include <dlfcn.h>
#include <stdio.h>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (dlopen(argv[i], RTLD_NOW | RTLD_LOCAL) == NULL) {
      fprintf(stderr, "%s\n", dlerror());
      return 1;
    }
  }
  return 0;
}
