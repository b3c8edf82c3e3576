#!/usr/bin/env bash
# Installs what is needed, builds orvane-player and plays the sample template
# examples/demo.xml in the console emulator, answered from the robot file
# examples/demo-robot.xml: every line printed is one operation on the call.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)" --target orvane-player

cd examples
echo "---- orvane-player -e -r demo-robot.xml demo.xml ----"
../build/player/orvane-player -e -r demo-robot.xml demo.xml
