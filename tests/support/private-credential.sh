#!/usr/bin/env bash
# Runs a command the way the tests run the web programs: in a mount
# namespace of its own in which the folder DIR stands at
# /etc/vexorn/orvane/asterisk, so the programs read DIR/credential.json as
# their credential file, and the machine's own folder and file are neither
# read nor written. What the namespace mounts goes with its last process.
# Needs root.
#
#   private-credential.sh DIR COMMAND [ARGUMENT...]
#
# The command runs with the environment it is given (the tools are found
# without PATH); its exit status is the script's.
set -euo pipefail

if [ $# -lt 2 ] || [ ! -d "$1" ]; then
  echo "usage: $0 DIR COMMAND [ARGUMENT...]" >&2
  exit 2
fi
dir=$(cd "$1" && pwd)
shift
# Where the namespace mounts its scratch space, beside DIR; outside the
# namespace it stays an empty folder.
scratch="$dir.mnt"
mkdir -p "$scratch"

exec unshare --mount --propagation private -- bash -c '
set -euo pipefail
dir=$1 scratch=$2
shift 2
target=/etc/vexorn/orvane/asterisk
if [ ! -d "$target" ]; then
  # The folder does not exist on this machine: an overlay on the nearest
  # folder that does lets it appear in this namespace alone.
  base=$(dirname "$target")
  while [ ! -d "$base" ]; do base=$(dirname "$base"); done
  mount -t tmpfs tmpfs "$scratch"
  mkdir "$scratch/upper" "$scratch/work"
  mount -t overlay overlay -o "lowerdir=$base,upperdir=$scratch/upper,workdir=$scratch/work" "$base"
  mkdir -p "$target"
fi
mount --bind "$dir" "$target"
exec "$@"
' private-credential "$dir" "$scratch" "$@"
