#!/usr/bin/env bash
# Runs a command where HTTPS can be served on loopback and trusted, without
# touching the machine's own trust or names: in a network namespace of its
# own (loopback alone, so ports 80 and 443 are free) and a mount namespace
# in which
#   - the CA bundle libcurl trusts holds only a test CA made here with
#     openssl,
#   - /etc/hosts names service.test (127.0.0.1) and other.test (127.0.0.2).
# The command finds a certificate for both names, issued by that CA, in the
# file named by ORVANE_TLS_CERTIFICATE and its key in ORVANE_TLS_KEY. What
# the namespaces mount goes with their last process. Needs root.
#
#   private-tls.sh COMMAND [ARGUMENT...]
#
# The command runs without proxy settings; its exit status is the script's.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 COMMAND [ARGUMENT...]" >&2
  exit 2
fi

# The bundle libcurl was built to trust.
bundle=$(curl-config --ca 2>/dev/null || true)
if [ -z "$bundle" ]; then
  bundle=/etc/ssl/certs/ca-certificates.crt
fi
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY

exec unshare --net --mount --propagation private -- bash -c '
set -euo pipefail
bundle=$1
shift
ip link set lo up
scratch=$(mktemp -d)
trap "rm -rf \"\$scratch\"" EXIT
(
cd "$scratch"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
  -subj "/CN=Orvane test CA" -keyout ca.key -out ca.pem 2>/dev/null
openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
  -subj "/CN=service.test" -keyout server.key -out server.csr 2>/dev/null
printf "subjectAltName=DNS:service.test,DNS:other.test\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n" \
  >server.ext
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
  -extfile server.ext -out server.pem 2>/dev/null
printf "127.0.0.1 localhost\n127.0.0.1 service.test\n127.0.0.2 other.test\n" >hosts
)
mount --bind "$scratch/ca.pem" "$bundle"
mount --bind "$scratch/hosts" /etc/hosts
status=0
ORVANE_TLS_CERTIFICATE="$scratch/server.pem" ORVANE_TLS_KEY="$scratch/server.key" "$@" || status=$?
exit "$status"
' private-tls "$bundle" "$@"
