#!/usr/bin/env bash
# Installs the Debian packages the build needs (scripts/build-packages.txt):
# the compiler, CMake, Ninja and the libraries' development packages. No
# server. Idempotent: does nothing when all packages are already there.
# The database and HTTP client libraries are loaded at run time by their
# runtime names, so their runtime packages are listed beside the headers.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh

mapfile -t missing < <(missing_packages scripts/build-packages.txt)
if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi
install_packages "${missing[@]}"
