#!/usr/bin/env bash
# Builds the libFuzzer targets (clang with AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz and runs each for a set time.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS per target (default 20); without TARGET every target of
# tests/fuzz runs; the targets run side by side, as many at once as there
# are cores. Each run first replays the target's saved findings
# (tests/fuzz/regressions/<target>/) and seeds (tests/fuzz/corpus/<target>/),
# then mutates them; the inputs that reach new code are kept in
# build-fuzz/corpus/<target>/ for the next run. Any finding fails the
# script and leaves its input in build-fuzz/findings/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-20}
if [ $# -gt 0 ]; then shift; fi
# Absolute: the targets may change their working folder.
build=$(realpath -m "${ORVANE_FUZZ_BUILD:-build-fuzz}")

bash scripts/install-test-deps.sh
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DORVANE_FUZZ=ON >/dev/null
cmake --build "$build" --target orvane_fuzzers -j "$(nproc)"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < "$build/fuzzers.txt"
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# One target's run; its status is the run's.
fuzz_target() {
  local target=$1
  local binary=$build/tests/fuzz/fuzz-$target
  local work=$build/corpus/$target
  local findings=$build/findings/$target
  local log=$build/logs/$target.log
  mkdir -p "$work" "$findings" "$(dirname "$log")"
  local inputs=("$work")
  for folder in "$PWD/tests/fuzz/corpus/$target" "$PWD/tests/fuzz/regressions/$target"; do
    if [ -d "$folder" ]; then inputs+=("$folder"); fi
  done
  "$binary" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/" "${inputs[@]}" >"$log" 2>&1
}

# What a finished run leaves on the terminal.
report() {
  local target=$1 status=$2
  local log=$build/logs/$target.log
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log"
    echo "fuzz: $target FAILED; input(s) in $build/findings/$target (full log: $log)"
    failed+=("$target")
  else
    grep -E '^stat::number_of_executed_units' "$log" | sed "s/^/fuzz: $target /" || true
  fi
}

# The targets run side by side, one a core (nproc heeds taskset), each for
# its full time.
slots=$(nproc)
declare -A running=()
failed=()
finish_one() {
  local done_pid status=0
  wait -n -p done_pid "${!running[@]}" || status=$?
  report "${running[$done_pid]}" "$status"
  unset "running[$done_pid]"
}
for target in "${targets[@]}"; do
  while [ ${#running[@]} -ge "$slots" ]; do finish_one; done
  echo "fuzz: $target for ${seconds}s"
  fuzz_target "$target" &
  running[$!]=$target
done
while [ ${#running[@]} -gt 0 ]; do finish_one; done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in: ${failed[*]}"
  exit 1
fi
echo "fuzz: no findings"
