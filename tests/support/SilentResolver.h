#ifndef ORVANE_TESTS_SILENTRESOLVER_H
#define ORVANE_TESTS_SILENTRESOLVER_H

#include <string>
#include <vector>

// A command line that runs `argv` where host names cannot be looked up in
// time: a network namespace of its own with loopback alone, and name
// servers there that take every query and never answer, with long resolver
// settings (script tests/support/silent-resolver.sh; needs root). Only
// localhost and service.test (127.0.0.1) resolve, from a scratch hosts
// file whose path the command finds in ORVANE_PRIVATE_HOSTS, and slow.test
// (127.0.0.1), which the name servers answer after four seconds.
std::vector<std::string> withSilentResolver(const std::vector<std::string>& argv);

// `argv` run by a shell that first writes the moment it starts on standard
// error (nanoseconds since 1970, one line): setting a namespace up takes
// seconds of its own on a busy machine, so a bound is timed from there.
std::vector<std::string> writingStartTime(const std::vector<std::string>& argv);
// Seconds from the moment at the head of `errorOutput` of a
// writingStartTime() command until now.
double secondsSinceStart(const std::string& errorOutput);

#endif
