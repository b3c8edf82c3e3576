#!/usr/bin/env bash
# Benchmark of dorvik-ivr: one whole call (the caller identified by phone,
# the contract chosen and the call forwarded, with its call events) against
# a loopback service, many times, with the AGI environment and every reply
# fed on standard input. Prints the median wall time per call and the peak
# resident memory, beside the floor (orvane-player -v) and the same requests
# made by a minimal libcurl client as a whole process.
#
#   bash bench/dorvik-bench.sh [RUNS]     (default 200 runs per case)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-200}

bash scripts/install-test-deps.sh >/dev/null

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" --target orvane-player dorvik-ivr >/dev/null

state=$(mktemp -d /tmp/orvane-bench.XXXXXX)
trap 'rm -rf "$state"' EXIT

cc -O2 -o "$state/curl-requests" bench/curl_requests.c $(pkg-config --cflags --libs libcurl)
python3 bench/dorvik_bench.py --ivr build-bench/dorvik/dorvik-ivr --player build-bench/player/orvane-player \
  --curl "$state/curl-requests" --work "$state" --runs "$runs"
