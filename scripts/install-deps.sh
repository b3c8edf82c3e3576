#!/usr/bin/env bash
# Installs every Debian package the suite needs to build, test and run.
# Idempotent: does nothing when all packages are already there.
# The database and HTTP client libraries are loaded at run time by their
# runtime names, so their runtime packages are listed beside the headers.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libjsoncpp-dev libxml2-dev libcurl4-openssl-dev libpq-dev
  libmariadb-dev libmariadb-dev-compat freetds-dev
  libcurl4 libpq5 libmariadb3 libsybdb5
  postgresql pgbouncer mariadb-server python3 time lighttpd curl iproute2 openssl libssl-dev ca-certificates
  clang libclang-rt-14-dev llvm
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
