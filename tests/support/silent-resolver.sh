#!/usr/bin/env bash
# Runs a command where host names cannot be looked up in time: in a network
# namespace of its own, whose only interface is loopback, and a mount
# namespace in which /etc/resolv.conf names three name servers on loopback
# that take every query and never answer, with long resolver settings (30
# seconds a query, 5 attempts); only the name slow.test is answered, after
# four seconds, with 127.0.0.1 (support/name-servers.py). /etc/hosts there
# is a scratch file naming localhost and service.test (127.0.0.1); the
# command finds its path in ORVANE_PRIVATE_HOSTS and may rewrite it. Needs
# root.
#
#   silent-resolver.sh COMMAND [ARGUMENT...]
#
# The command runs with the environment it is given (the tools are found
# without PATH); its exit status is the script's.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 COMMAND [ARGUMENT...]" >&2
  exit 2
fi

support=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

exec unshare --net --mount --propagation private -- bash -c '
set -euo pipefail
ip link set lo up
scratch=$(mktemp -d)
trap "rm -rf \"\$scratch\"" EXIT
printf "nameserver 127.0.0.53\nnameserver 127.0.0.54\nnameserver 127.0.0.55\noptions timeout:30 attempts:5\n" \
  >"$scratch/resolv.conf"
printf "127.0.0.1 localhost\n127.0.0.1 service.test\n" >"$scratch/hosts"
mount --bind "$scratch/resolv.conf" /etc/resolv.conf
mount --bind "$scratch/hosts" /etc/hosts
# The name servers answer from the address asked, as the resolver expects.
support=$1
shift
exec 3< <(python3 "$support/name-servers.py" 127.0.0.53 127.0.0.54 127.0.0.55)
silent=$!
read -r ready <&3
status=0
ORVANE_PRIVATE_HOSTS="$scratch/hosts" "$@" || status=$?
kill "$silent" 2>/dev/null || true
exit "$status"
' silent-resolver "$support" "$@"
