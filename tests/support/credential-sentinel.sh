#!/usr/bin/env bash
# The check that the web program tests leave the machine's credential file
# alone (CTest fixture "credential_sentinel"): it must be the same while the
# tests run and after them, byte for byte where the machine has one, and
# still absent where it has none. The tests give the programs a file of
# their own (private-credential.sh); this checks they never reach the
# machine's. Nothing is ever written at the machine's path.
#
#   credential-sentinel.sh record STATE_DIR   before the web tests
#   credential-sentinel.sh verify STATE_DIR   at any time while they run
#   credential-sentinel.sh check STATE_DIR    after them
#
# record keeps a copy of the file's bytes (or that there is none) in
# STATE_DIR. verify and check fail when the file differs from what record
# found; check fails also when record did not run.
set -uo pipefail

live=/etc/vexorn/orvane/asterisk/credential.json

action=${1:-}
state_dir=${2:-}
if [ -z "$action" ] || [ -z "$state_dir" ]; then
  echo "usage: $0 record|verify|check STATE_DIR" >&2
  exit 2
fi
mkdir -p "$state_dir" && state_dir=$(cd "$state_dir" && pwd) || exit 1
expected="$state_dir/expected"
absent="$state_dir/absent"

exists() {
  [ -e "$live" ] || [ -L "$live" ]
}

record() {
  rm -f "$expected" "$absent"
  if exists; then
    cp "$live" "$expected" || return 1
    echo "credential sentinel: the machine's file is recorded"
  else
    touch "$absent" || return 1
    echo "credential sentinel: the machine has no file at $live"
  fi
}

verify() {
  if [ -f "$absent" ]; then
    exists || return 0
    echo "credential sentinel: $live appeared while the web tests ran" >&2
    return 1
  fi
  if [ ! -f "$expected" ]; then
    echo "credential sentinel: not recorded (run the fixture's record step first)" >&2
    return 1
  fi
  cmp -s "$live" "$expected" && return 0
  echo "credential sentinel: $live changed while the web tests ran" >&2
  return 1
}

check() {
  local status=0
  verify || status=1
  rm -f "$expected" "$absent"
  return $status
}

case "$action" in
  record) record ;;
  verify) verify ;;
  check) check ;;
  *)
    echo "usage: $0 record|verify|check STATE_DIR" >&2
    exit 2
    ;;
esac
