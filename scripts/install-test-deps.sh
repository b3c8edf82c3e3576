#!/usr/bin/env bash
# Installs what the build needs (scripts/install-deps.sh), then what the
# tests, benchmarks and fuzz targets need beside it
# (scripts/test-packages.txt): among them the PostgreSQL, PgBouncer, MariaDB
# and lighttpd servers, of which the tests start throwaway instances of
# their own on their own ports. Idempotent: does nothing when all packages
# are already there.
#
# Debian starts a server's service when it installs it and enables it at
# boot. Here the installation starts no service at all (a policy-rc.d that
# denies every start, restored afterwards), and a service it enabled is
# disabled again: the machine runs and enables afterwards what it did
# before, its own services included.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh

bash scripts/install-deps.sh

mapfile -t missing < <(missing_packages scripts/test-packages.txt)
if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  # The services are the machine's: only root changes them.
  exec sudo bash scripts/install-test-deps.sh
fi

policy=/usr/sbin/policy-rc.d
saved=$(mktemp)
had_policy=no
if [ -e "$policy" ]; then
  had_policy=yes
  cp -p "$policy" "$saved"
fi

# The links that enable a service at boot: systemd's wants folders and the
# System V start links.
enabled_links() {
  {
    find /etc/systemd/system -mindepth 2 -maxdepth 2 -path '*.wants/*' -type l 2>/dev/null || true
    find /etc/rc[2-5].d -maxdepth 1 -name 'S*' -type l 2>/dev/null || true
  } | LC_ALL=C sort
}
before=$(enabled_links)

# Takes back every link the installation added as an administrator
# disables a service (an upgrade then leaves it disabled); a link left
# after that is removed. Then the policy as it was.
restore() {
  local link name
  while read -r link; do
    [ -n "$link" ] || continue
    name=$(basename "$link")
    case "$link" in
      /etc/systemd/system/*) systemctl --root=/ --quiet disable "$name" >/dev/null 2>&1 || true ;;
      /etc/rc*) update-rc.d "${name#S[0-9][0-9]}" disable >/dev/null 2>&1 || true ;;
    esac
    if [ -L "$link" ]; then rm -f "$link"; fi
  done < <(LC_ALL=C comm -13 <(echo "$before") <(enabled_links))
  if [ "$had_policy" = yes ]; then
    cat "$saved" >"$policy"
  else
    rm -f "$policy"
  fi
  rm -f "$saved"
}
trap restore EXIT
trap 'exit 130' INT TERM
printf '#!/bin/sh\n# Installing test servers: no service starts.\nexit 101\n' >"$policy"
chmod 0755 "$policy"

install_packages "${missing[@]}"
