#!/usr/bin/env bash
# Benchmark of isp-ivr-quellbrook: one whole call (the caller identified by
# phone and forwarded) against a loopback service, many times, with the AGI
# environment and every reply fed on standard input; prints the median wall
# time and peak resident memory beside the floor (orvane-player -v) and the
# same service requests made by a minimal libcurl client as a whole process;
# then the peak memory of a call whose phone lookup answers 4 MB of small
# values (under 64 MB; beyond it the benchmark stops).
#
#   bash bench/isp-bench.sh [RUNS]     (default 200 runs per case)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-200}

bash scripts/install-test-deps.sh >/dev/null

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" --target orvane-player isp-ivr-quellbrook >/dev/null

work=$(mktemp -d /tmp/orvane-isp-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/curl-requests" bench/curl_requests.c $(pkg-config --cflags --libs libcurl)
python3 bench/isp_bench.py --ivr build-bench/isp/isp-ivr-quellbrook \
  --player build-bench/player/orvane-player --curl "$work/curl-requests" --work "$work" --runs "$runs"
