#!/usr/bin/env bash
# The install scripts: what each list installs, and what installing the
# test servers leaves enabled and running.
#
#   install-scripts-test.sh SOURCE_DIR
#
# 1. The packages of scripts/build-packages.txt, and every package they
#    depend on that not every Debian system already has (priority required
#    or important), ship no service; the servers the tests start come with
#    scripts/test-packages.txt.
# 2. scripts/install-test-deps.sh, run in a mount namespace of its own on
#    private copies of /etc, /var/lib/systemd and /usr/sbin, against an
#    apt-get that does what the server packages' maintainer scripts do
#    (enable the service at boot, start it unless policy-rc.d denies it):
#    the services of lighttpd, MariaDB and PgBouncer, not enabled before,
#    are not enabled afterwards and were never started; PostgreSQL's,
#    enabled before, stays enabled; the machine's policy-rc.d is as it was
#    (none, or one that allows every start). Needs root (exit 77 skips).
set -euo pipefail
source_dir=$(cd "$1" && pwd)
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

list_of() { sed -e 's/#.*//' -e 's/[[:space:]]//g' "$source_dir/scripts/$1" | grep -v '^$'; }

# The packages a list pulls in, itself included, that are installed and not
# on every Debian system.
closure_of() {
  apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts --no-breaks \
      --no-replaces --no-enhances $(list_of "$1") 2>/dev/null | grep -v '^[ <]' | sort -u |
    { xargs dpkg-query -W -f='${Package} ${Priority}\n' 2>/dev/null || true; } |
    awk '$2 != "required" && $2 != "important" { print $1 }' | sort -u
}

# "PACKAGE FILE" for every service file (a systemd unit or an init script)
# of the installed packages.
all_services() {
  ls -d /lib/systemd/system/*.service /lib/systemd/system/*.socket /usr/lib/systemd/system/*.service \
      /usr/lib/systemd/system/*.socket /etc/init.d/* 2>/dev/null |
    { xargs dpkg -S 2>/dev/null || true; } | sed -E -e 's#^(.*): (/.*)$#\1 \2#' -e 's/:[a-z0-9]+( |,)/\1/g' -e 's/,//g' |
    awk '{ for (i = 1; i < NF; ++i) print $i, $NF }'
}

# The lines of all_services whose package is one of the closure of a list.
services_of() {
  awk 'NR == FNR { member[$1] = 1; next } member[$1]' <(closure_of "$1") <(echo "$services")
}

for package in $(list_of build-packages.txt) $(list_of test-packages.txt); do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    fail "$package is listed but not installed"
  fi
done
services=$(all_services)
build_services=$(services_of build-packages.txt)
if [ -n "$build_services" ]; then
  fail "the build installs services:"
  echo "$build_services"
fi
test_services=$(services_of test-packages.txt)
for unit in lighttpd.service mariadb.service pgbouncer.service postgresql.service; do
  if ! grep -q "/$unit\$" <<<"$test_services"; then fail "the test packages do not bring $unit"; fi
done

if [ "$(id -u)" -ne 0 ]; then
  echo "not root: the installation of the test servers is not tried"
  [ "$failures" -eq 0 ] || exit 1
  exit 77
fi

work=$(mktemp -d /tmp/orvane-install-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/mnt"

# What the machine has: every package but the test servers (and python3).
cat >"$work/bin/dpkg-query" <<'EOF'
#!/bin/sh
package=$(eval echo "\${$#}")
case " lighttpd pgbouncer mariadb-server postgresql python3 " in
  *" $package "*) echo "unknown ok not-installed" ;;
  *) echo "install ok installed" ;;
esac
EOF
# What installing a server package does (debhelper's maintainer script
# parts): enable the service at boot unless it was disabled before, make
# its start links, and start it as invoke-rc.d would, asking policy-rc.d.
cat >"$work/bin/apt-get" <<EOF
#!/bin/sh
[ "\$1" = install ] || exit 0
export DPKG_MAINTSCRIPT_PACKAGE=orvane-test
echo "\$*" >>"$work/apt-get.log"
for package in "\$@"; do
  case "\$package" in
    lighttpd | pgbouncer | postgresql) unit=\$package ;;
    mariadb-server) unit=mariadb ;;
    *) continue ;;
  esac
  if deb-systemd-helper --quiet was-enabled \$unit.service; then
    deb-systemd-helper enable \$unit.service >/dev/null 2>&1
  else
    deb-systemd-helper update-state \$unit.service >/dev/null 2>&1
  fi
  update-rc.d \$unit defaults >/dev/null 2>&1
  status=0
  if [ -x /usr/sbin/policy-rc.d ]; then /usr/sbin/policy-rc.d \$unit start || status=\$?; fi
  if [ \$status -ne 101 ]; then echo \$unit >>"$work/started"; fi
done
EOF
chmod 0755 "$work/bin/dpkg-query" "$work/bin/apt-get"

# One round in a namespace of its own; POLICY is the machine's policy-rc.d
# ("" for none).
round() {
  local policy=$1
  rm -f "$work/started" "$work/apt-get.log"
  unshare --mount --propagation private -- bash -s -- "$work" "$source_dir" "$policy" <<'EOF'
set -euo pipefail
work=$1 source_dir=$2 policy=$3
mount -t tmpfs tmpfs "$work/mnt"
for folder in /etc /var/lib/systemd /usr/sbin; do
  name=$(echo "$folder" | tr / _)
  mkdir "$work/mnt/$name.upper" "$work/mnt/$name.work"
  mount -t overlay overlay -o "lowerdir=$folder,upperdir=$work/mnt/$name.upper,workdir=$work/mnt/$name.work" "$folder"
done
# No service manager to reload from here.
if [ -d /run/systemd ]; then mount -t tmpfs tmpfs /run/systemd; fi

# A machine that never had lighttpd, MariaDB or PgBouncer enabled, and runs
# its own PostgreSQL.
for unit in lighttpd mariadb pgbouncer; do
  rm -f /etc/systemd/system/*.wants/$unit.service /etc/rc?.d/[SK][0-9][0-9]$unit
  rm -f /var/lib/systemd/deb-systemd-helper-enabled/$unit.service.dsh-also \
    /var/lib/systemd/deb-systemd-helper-enabled/*.wants/$unit.service
done
DPKG_MAINTSCRIPT_PACKAGE=postgresql-common deb-systemd-helper enable postgresql.service >/dev/null
update-rc.d postgresql defaults >/dev/null
update-rc.d postgresql enable >/dev/null
rm -f /usr/sbin/policy-rc.d
if [ -n "$policy" ]; then printf '%s' "$policy" >/usr/sbin/policy-rc.d && chmod 0755 /usr/sbin/policy-rc.d; fi

PATH="$work/bin:$PATH" bash "$source_dir/scripts/install-test-deps.sh" >"$work/install.log" 2>&1 ||
  { echo "FAIL: install-test-deps.sh failed:"; cat "$work/install.log"; exit 1; }

failed=0
grep -q "install -y --no-install-recommends .*lighttpd" "$work/apt-get.log" ||
  { echo "FAIL: the test servers were not installed"; failed=1; }
for unit in lighttpd mariadb pgbouncer; do
  for link in /etc/systemd/system/*.wants/$unit.service /etc/rc[2-5].d/S[0-9][0-9]$unit; do
    if [ -L "$link" ]; then echo "FAIL: $unit enabled afterwards: $link"; failed=1; fi
  done
  if DPKG_MAINTSCRIPT_PACKAGE=orvane-test deb-systemd-helper --quiet was-enabled $unit.service; then
    echo "FAIL: an upgrade would enable $unit again"; failed=1
  fi
done
ls /etc/systemd/system/multi-user.target.wants/postgresql.service >/dev/null 2>&1 ||
  { echo "FAIL: the machine's postgresql is no longer enabled"; failed=1; }
ls /etc/rc2.d/S[0-9][0-9]postgresql >/dev/null 2>&1 ||
  { echo "FAIL: the machine's postgresql has lost its start link"; failed=1; }
if [ -s "$work/started" ]; then echo "FAIL: started: $(tr '\n' ' ' <"$work/started")"; failed=1; fi
if [ -z "$policy" ]; then
  if [ -e /usr/sbin/policy-rc.d ]; then echo "FAIL: a policy-rc.d was left behind"; failed=1; fi
elif [ "$(cat /usr/sbin/policy-rc.d)" != "$policy" ]; then
  echo "FAIL: the machine's policy-rc.d was not restored"; failed=1
fi
exit $failed
EOF
}

round "" || failures=$((failures + 1))
round "$(printf '#!/bin/sh\nexit 0\n')" || failures=$((failures + 1))

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "install scripts: all checks passed"
