#!/usr/bin/env bash
# Benchmark of orvane-player: plays a reference call (variables, a menu, a
# loop over a REST collection from a loopback HTTP server and one PostgreSQL
# query on a throwaway server) many times, with the AGI environment and every
# reply fed on standard input, and prints the median wall time per call and
# the peak resident memory; beside it the same for the floor
# (orvane-player -v, same libraries, no call) and for a template without data
# steps. The memory figure is checked against the target the IVR benches
# use (under 16 MB) and shown beside the floor of the client libraries the
# reference call maps (libcurl and libpq loaded alone).
#
#   bash bench/player-bench.sh [RUNS]     (default 200 runs per case)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-200}

bash scripts/install-test-deps.sh >/dev/null

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" --target orvane-player >/dev/null

state=$(mktemp -d /tmp/orvane-bench.XXXXXX)
cleanup() {
  bash tests/support/db-servers.sh stop "$state/db" >/dev/null 2>&1 || true
  rm -rf "$state"
}
trap cleanup EXIT

bash tests/support/db-servers.sh start "$state/db" >/dev/null
cc -O2 -o "$state/library-floor" bench/library_floor.c -ldl
python3 bench/player_bench.py --player build-bench/player/orvane-player \
  --library-floor "$state/library-floor" \
  --db-settings "$state/db/settings.conf" --work "$state" --runs "$runs"
