#!/usr/bin/env bash
# Installs what is needed, then builds and runs the tests twice: a normal
# build and one under AddressSanitizer and UndefinedBehaviorSanitizer; then a
# short run of every fuzz target (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-test-deps.sh

jobs=$(nproc)

run_suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
  bash scripts/ctest.sh "$dir"
}

run_suite build
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build-sanitize -DORVANE_SANITIZE=ON

# A short run of every fuzz target; any finding fails.
bash scripts/fuzz.sh 20
