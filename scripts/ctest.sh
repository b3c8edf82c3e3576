#!/usr/bin/env bash
# Runs the tests of a build directory, in one CTest run (the fixtures, such
# as the throwaway database servers, belong to the build directory):
# as many working tests at once as there are cores, and beside them up to
# WAIT_SLOTS tests labelled "wait", which only sleep until a bound ends an
# exchange with a silent peer (see orvane_add_test_suite in
# tests/CMakeLists.txt).
#
#   scripts/ctest.sh BUILD_DIR [CTEST_ARGUMENT...]
#
# The cores are those the process may run on (nproc, which heeds taskset),
# or ORVANE_TEST_CORES.
set -euo pipefail

build=${1:?build directory}
shift
cores=${ORVANE_TEST_CORES:-$(nproc)}
wait_slots=32

mkdir -p "$build"
spec=$(realpath "$build")/cpus.json
cat >"$spec" <<JSON
{"version": {"major": 1, "minor": 0}, "local": [{"cpus": [{"id": "0", "slots": $cores}]}]}
JSON
cd "$build"
exec ctest --output-on-failure --resource-spec-file "$spec" -j $((cores + wait_slots)) "$@"
