#!/usr/bin/env bash
# The check that the web program tests leave the machine's credential file
# alone (CTest fixture "credential_sentinel"): its bytes must be the same
# while the tests run and after them. The tests give the programs a file of
# their own (private-credential.sh); this checks they never reach the
# machine's.
#
#   credential-sentinel.sh place STATE_DIR    before the web tests
#   credential-sentinel.sh verify STATE_DIR   at any time while they run
#   credential-sentinel.sh check STATE_DIR    after them
#
# place records the file's bytes in STATE_DIR. Where the machine has no
# such file, it places a sentinel there (creating the folders it needs),
# and check removes it again (if still unchanged; the folders stay, as
# another run's namespace may be mounted on them). An existing file is only
# ever read. verify and check fail when the bytes differ; check fails also
# when place did not run. A sentinel another run placed may go with that
# run, or give way to a third run's: that is no change.
set -uo pipefail

live=/etc/vexorn/orvane/asterisk/credential.json
marker="Sentinel of the web program tests"

action=${1:-}
state_dir=${2:-}
if [ -z "$action" ] || [ -z "$state_dir" ]; then
  echo "usage: $0 place|verify|check STATE_DIR" >&2
  exit 2
fi
mkdir -p "$state_dir" && state_dir=$(cd "$state_dir" && pwd) || exit 1
expected="$state_dir/expected"
placed="$state_dir/placed"
own="$marker run from $state_dir: it must stay unchanged while they run."

is_sentinel() {
  [ -f "$1" ] && [ "$(head -c ${#marker} "$1")" = "$marker" ]
}

place() {
  rm -f "$expected" "$placed"
  # A sentinel of this state folder is one a cut-short run left.
  if { [ -e "$live" ] || [ -L "$live" ]; } && [ "$(cat "$live" 2>/dev/null)" != "$own" ]; then
    cp "$live" "$expected" || return 1
    echo "credential sentinel: the machine's file is kept as it is"
    return 0
  fi
  mkdir -p "$(dirname "$live")" && printf '%s\n' "$own" >"$live" || return 1
  cp "$live" "$expected" && touch "$placed" || return 1
  echo "credential sentinel placed at $live"
}

verify() {
  if [ ! -f "$expected" ]; then
    echo "credential sentinel: not placed (run the fixture's place step first)" >&2
    return 1
  fi
  cmp -s "$live" "$expected" && return 0
  if [ ! -f "$placed" ] && is_sentinel "$expected" && { [ ! -e "$live" ] || is_sentinel "$live"; }; then
    return 0
  fi
  echo "credential sentinel: $live changed while the web tests ran" >&2
  return 1
}

check() {
  local status=0
  verify || status=1
  if [ -f "$placed" ] && cmp -s "$live" "$expected"; then
    rm -f "$live"
  fi
  rm -f "$expected" "$placed"
  return $status
}

case "$action" in
  place) place ;;
  verify) verify ;;
  check) check ;;
  *)
    echo "usage: $0 place|verify|check STATE_DIR" >&2
    exit 2
    ;;
esac
