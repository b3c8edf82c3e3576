#ifndef ORVANE_TESTS_SILENTRESOLVER_H
#define ORVANE_TESTS_SILENTRESOLVER_H

#include <string>
#include <vector>

// A command line that runs `argv` where host names cannot be looked up in
// time: a network namespace of its own with loopback alone, and name
// servers there that take every query and never answer (script
// tests/support/silent-resolver.sh; needs root). Names in /etc/hosts still
// resolve.
std::vector<std::string> withSilentResolver(const std::vector<std::string>& argv);

#endif
