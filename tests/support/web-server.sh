#!/usr/bin/env bash
# A throwaway web server for the tests: lighttpd with mod_cgi on a free
# loopback port, running the given programs as CGI/1.1 scripts under
# /cgi-bin/NAME. The system's lighttpd instance is neither needed nor touched.
# The server and its programs run in a mount namespace of their own
# (private-credential.sh), in which the folder STATE_DIR/credential stands
# where the programs read their credential file.
#
#   web-server.sh start STATE_DIR PROGRAM...   starts it, writes STATE_DIR/settings.conf
#   web-server.sh stop STATE_DIR               stops it, removes its files
#
# settings.conf holds "key=value" lines: web.url (http://127.0.0.1:PORT),
# web.stderr (the file that collects the programs' standard error),
# web.credential (the folder that holds the programs' credential.json) and
# web.pid (the server's process, whose mount namespace the programs share).
# It appears only once the server answers.
set -uo pipefail

action=${1:-}
state_dir=${2:-}
if [ -z "$action" ] || [ -z "$state_dir" ]; then
  echo "usage: $0 start|stop STATE_DIR [PROGRAM...]" >&2
  exit 2
fi
shift 2
mkdir -p "$state_dir" && state_dir=$(cd "$state_dir" && pwd) || exit 1
settings="$state_dir/settings.conf"
pid_file="$state_dir/lighttpd.pid"
WAIT_SECONDS=30
namespace="$(cd "$(dirname "$0")" && pwd)/private-credential.sh"

lighttpd=$(command -v lighttpd || ls /usr/sbin/lighttpd 2>/dev/null)

free_port() {
  python3 -c 'import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])
s.close()'
}

stop_server() {
  local pid i
  rm -f "$settings"
  if [ -f "$pid_file" ]; then
    pid=$(cat "$pid_file")
    if [ -n "$pid" ] && kill "$pid" 2>/dev/null; then
      for ((i = 0; i < WAIT_SECONDS * 10; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
      done
      kill -9 "$pid" 2>/dev/null
    fi
    rm -f "$pid_file"
  fi
  rm -rf "$state_dir/cgi-bin" "$state_dir/www" "$state_dir/lighttpd.conf" "$state_dir/credential" \
    "$state_dir/credential.mnt"
}

start_server() {
  local program port attempt i
  if [ -z "$lighttpd" ]; then
    echo "lighttpd is not installed" >&2
    return 1
  fi
  mkdir -p "$state_dir/cgi-bin" "$state_dir/www" "$state_dir/credential"
  for program in "$@"; do
    ln -sf "$program" "$state_dir/cgi-bin/$(basename "$program")"
  done
  for attempt in 1 2 3; do
    port=$(free_port)
    rm -f "$state_dir/error.log" "$pid_file"
    cat >"$state_dir/lighttpd.conf" <<CONF
server.modules = ("mod_alias", "mod_cgi")
server.document-root = "$state_dir/www"
server.bind = "127.0.0.1"
server.port = $port
server.pid-file = "$pid_file"
server.errorlog = "$state_dir/error.log"
server.breakagelog = "$state_dir/cgi-stderr.log"
alias.url = ("/cgi-bin/" => "$state_dir/cgi-bin/")
\$HTTP["url"] =~ "^/cgi-bin/" {
  cgi.assign = ("" => "")
}
CONF
    if bash "$namespace" "$state_dir/credential" "$lighttpd" -f "$state_dir/lighttpd.conf" \
      >"$state_dir/start.log" 2>&1; then
      for ((i = 0; i < WAIT_SECONDS * 10; i++)); do
        if [ -s "$pid_file" ] && curl -s -o /dev/null "http://127.0.0.1:$port/" 2>/dev/null; then
          {
            echo "web.url=http://127.0.0.1:$port"
            echo "web.stderr=$state_dir/cgi-stderr.log"
            echo "web.credential=$state_dir/credential"
            echo "web.pid=$(cat "$pid_file")"
          } >"$settings.new" && mv "$settings.new" "$settings"
          echo "web server ready on port $port"
          return 0
        fi
        sleep 0.1
      done
    fi
    grep -q 'Address already in use\|bind' "$state_dir/error.log" "$state_dir/start.log" 2>/dev/null || break
  done
  echo "---- lighttpd ----" >&2
  cat "$state_dir/start.log" "$state_dir/error.log" >&2 2>/dev/null
  stop_server
  return 1
}

case "$action" in
  start)
    # A run that was cut short may have left a server behind.
    stop_server
    start_server "$@"
    ;;
  stop)
    stop_server
    ;;
  *)
    echo "usage: $0 start|stop STATE_DIR [PROGRAM...]" >&2
    exit 2
    ;;
esac
