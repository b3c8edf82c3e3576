#!/usr/bin/env bash
# Throwaway database servers for the tests: a PostgreSQL 15 and a MariaDB
# server in temporary data directories, each on a free loopback port chosen
# at start, with a password user and a test database. System instances of
# either server are neither needed nor touched.
#
#   db-servers.sh start STATE_DIR   starts both, writes STATE_DIR/settings.conf
#   db-servers.sh stop STATE_DIR    stops both, removes their directories
#
# settings.conf holds "key=value" lines:
#   pgsql.host pgsql.port pgsql.user pgsql.password pgsql.database
#   mysql.host mysql.port mysql.user mysql.password mysql.database
# and the same keys under pgsql_other. and mysql_other.: the same servers
# reached where the sessions start with the other quoting of texts
# (PostgreSQL: a database with standard_conforming_strings off; MariaDB: a
# user whose sessions start with NO_BACKSLASH_ESCAPES); under pgsql_sjis. a
# role whose sessions start with client_encoding SJIS, backslash_quote on
# and standard_conforming_strings off; under mysql_gbk. and mysql_latin1.
# users whose sessions start with NO_BACKSLASH_ESCAPES, ANSI_QUOTES and
# "SET NAMES gbk" or "SET NAMES latin1"; under pgsql_pooled. a PgBouncer in
# front of the standard_conforming_strings off database, set to drop the
# client's "options" startup parameter (ignore_startup_parameters), as
# poolers are commonly set up; under pgsql_session. and pgsql_transaction.
# PgBouncers with their default settings (which refuse that parameter) in
# front of the same database, in session and in transaction pooling.
# The file appears only once both servers accept their user.
set -uo pipefail

action=${1:-}
state_dir=${2:-}
if [ -z "$action" ] || [ -z "$state_dir" ]; then
  echo "usage: $0 start|stop STATE_DIR" >&2
  exit 2
fi
mkdir -p "$state_dir" && state_dir=$(cd "$state_dir" && pwd) || exit 1
# The server user may not be allowed into the caller's working directory.
cd /tmp || exit 1
settings="$state_dir/settings.conf"
# Each server's own lines (settings, directory, process) while it runs.
pgsql_state="$state_dir/pgsql.state"
mysql_state="$state_dir/mysql.state"

DB_USER=orvane
DB_PASSWORD='orvane pass'
DB_NAME=orvane_test
WAIT_SECONDS=30

pg_bin=$(ls -d /usr/lib/postgresql/15/bin 2>/dev/null || ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
mariadbd=$(command -v mariadbd || command -v mysqld || ls /usr/sbin/mariadbd /usr/sbin/mysqld 2>/dev/null | head -n 1)
install_db=$(command -v mariadb-install-db || command -v mysql_install_db)
mariadb_client=$(command -v mariadb || command -v mysql)

# PostgreSQL refuses to run as root: as root its files belong to "postgres"
# and its programs run as that user.
if [ "$(id -u)" -eq 0 ]; then
  pg_owner=postgres
  as_pg=(runuser -u postgres --)
else
  pg_owner=$(id -un)
  as_pg=()
fi

setting() {
  [ -f "$2" ] && sed -n "s/^$1=//p" "$2" | head -n 1
}

free_port() {
  python3 -c 'import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])
s.close()'
}

show_log() {
  echo "---- $1 ----" >&2
  [ -f "$2" ] && tail -n 40 "$2" >&2
}

# Records how a started server is reached: write_settings PREFIX PORT FILE.
write_settings() {
  cat >>"$3" <<SETTINGS
$1.host=127.0.0.1
$1.port=$2
$1.user=$DB_USER
$1.password=$DB_PASSWORD
$1.database=$DB_NAME
SETTINGS
}

start_pgsql() {
  local dir port attempt
  dir=$(mktemp -d /tmp/orvane-pgsql.XXXXXX) || return 1
  echo "pgsql.dir=$dir" >>"$pgsql_state"
  chmod 700 "$dir"
  chown "$pg_owner" "$dir"
  printf '%s\n' "$DB_PASSWORD" >"$dir/pwfile"
  chown "$pg_owner" "$dir/pwfile"
  if ! "${as_pg[@]}" "$pg_bin/initdb" -D "$dir/data" -U postgres --pwfile="$dir/pwfile" \
      --auth-local=trust --auth-host=scram-sha-256 --no-sync --no-instructions \
      -E UTF8 --locale=C >"$dir/initdb.log" 2>&1; then
    show_log "initdb" "$dir/initdb.log"
    return 1
  fi
  rm -f "$dir/pwfile"
  for attempt in 1 2 3; do
    port=$(free_port)
    if "${as_pg[@]}" "$pg_bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t "$WAIT_SECONDS" \
        -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off -c full_page_writes=off -c synchronous_commit=off" \
        start >/dev/null 2>&1; then
      break
    fi
    port=
    grep -q 'could not bind\|already in use' "$dir/server.log" 2>/dev/null || break
  done
  if [ -z "$port" ]; then
    show_log "PostgreSQL server log" "$dir/server.log"
    return 1
  fi
  echo "pgsql.running=1" >>"$pgsql_state"
  if ! "${as_pg[@]}" psql -X -q -v ON_ERROR_STOP=1 -h "$dir" -p "$port" -U postgres -d postgres \
      -c "CREATE ROLE $DB_USER LOGIN PASSWORD '$DB_PASSWORD'" \
      -c "CREATE DATABASE $DB_NAME OWNER $DB_USER" \
      -c "CREATE DATABASE ${DB_NAME}_other OWNER $DB_USER" \
      -c "ALTER DATABASE ${DB_NAME}_other SET standard_conforming_strings = off" \
      -c "CREATE ROLE ${DB_USER}_sjis LOGIN PASSWORD '$DB_PASSWORD' IN ROLE $DB_USER" \
      -c "ALTER ROLE ${DB_USER}_sjis SET client_encoding = 'SJIS'" \
      -c "ALTER ROLE ${DB_USER}_sjis SET backslash_quote = on" \
      -c "ALTER ROLE ${DB_USER}_sjis SET standard_conforming_strings = off" >"$dir/setup.log" 2>&1; then
    show_log "PostgreSQL set-up" "$dir/setup.log"
    return 1
  fi
  start_pgbouncer "$dir" "$port" pgsql_pooled session 'ignore_startup_parameters = options' || return 1
  start_pgbouncer "$dir" "$port" pgsql_session session '' || return 1
  start_pgbouncer "$dir" "$port" pgsql_transaction transaction '' || return 1
  write_settings pgsql "$port" "$pgsql_state"
  write_settings pgsql_other "$port" "$pgsql_state"
  sed -i "s/^pgsql_other.database=.*/&_other/" "$pgsql_state"
  write_settings pgsql_sjis "$port" "$pgsql_state"
  sed -i "s/^pgsql_sjis.user=.*/&_sjis/" "$pgsql_state"
}

# A PgBouncer before the _other database of the PostgreSQL server in DIR on
# PORT, its settings written under NAME.: start_pgbouncer DIR PORT NAME
# POOL_MODE EXTRA_LINE (EXTRA_LINE may be empty). It refuses to run as
# root, so it runs as the PostgreSQL server does.
start_pgbouncer() {
  local dir=$1/$3 server_port=$2 name=$3 pool_mode=$4 extra=$5 port attempt i
  mkdir -p "$dir" && chown "$pg_owner" "$dir" || return 1
  printf '"%s" "%s"\n' "$DB_USER" "$DB_PASSWORD" >"$dir/users.txt"
  for attempt in 1 2 3; do
    port=$(free_port)
    cat >"$dir/pgbouncer.ini" <<INI
[databases]
${DB_NAME}_other = host=127.0.0.1 port=$server_port dbname=${DB_NAME}_other
[pgbouncer]
listen_addr = 127.0.0.1
listen_port = $port
unix_socket_dir =
auth_type = scram-sha-256
auth_file = $dir/users.txt
pool_mode = $pool_mode
$extra
logfile = $dir/pgbouncer.log
pidfile = $dir/pgbouncer.pid
INI
    chown "$pg_owner" "$dir/users.txt" "$dir/pgbouncer.ini"
    rm -f "$dir/pgbouncer.log"
    echo "pgbouncer.pidfile=$dir/pgbouncer.pid" >>"$pgsql_state"
    if "${as_pg[@]}" pgbouncer -d -q "$dir/pgbouncer.ini" >/dev/null 2>&1; then
      for ((i = 0; i < WAIT_SECONDS * 10; i++)); do
        if PGPASSWORD=$DB_PASSWORD psql -X -q -h 127.0.0.1 -p "$port" -U "$DB_USER" -d "${DB_NAME}_other" \
            -c 'SELECT 1' >/dev/null 2>&1; then
          write_settings "$name" "$port" "$pgsql_state"
          sed -i "s/^$name.database=.*/&_other/" "$pgsql_state"
          return 0
        fi
        sleep 0.1
      done
    fi
    grep -q 'Address already in use' "$dir/pgbouncer.log" 2>/dev/null || break
  done
  show_log "PgBouncer log" "$dir/pgbouncer.log"
  return 1
}

# The sessions of the MariaDB users start as the server's init_connect sets
# them, which is global: it leaves the main user alone and sets each other
# user's defaults by its name, so tests running side by side see the same
# defaults throughout. The _other user starts with NO_BACKSLASH_ESCAPES; the
# _gbk and _latin1 users with ANSI_QUOTES too and "SET NAMES" of their
# character set.
mysql_user_is="SUBSTRING_INDEX(CURRENT_USER(), '@', 1)"
mysql_init_connect="SET SESSION sql_mode = IF($mysql_user_is IN ('${DB_USER}_other', '${DB_USER}_gbk', '${DB_USER}_latin1'), CONCAT(@@SESSION.sql_mode, ',NO_BACKSLASH_ESCAPES'), @@SESSION.sql_mode);
SET SESSION sql_mode = IF($mysql_user_is IN ('${DB_USER}_gbk', '${DB_USER}_latin1'), CONCAT(@@SESSION.sql_mode, ',ANSI_QUOTES'), @@SESSION.sql_mode);
EXECUTE IMMEDIATE CASE $mysql_user_is WHEN '${DB_USER}_gbk' THEN 'SET NAMES gbk' WHEN '${DB_USER}_latin1' THEN 'SET NAMES latin1' ELSE 'DO 0' END"
mysql_init_connect=${mysql_init_connect//\'/\'\'}

start_mysql() {
  local dir port attempt pid i
  dir=$(mktemp -d /tmp/orvane-mysql.XXXXXX) || return 1
  echo "mysql.dir=$dir" >>"$mysql_state"
  if ! "$install_db" --no-defaults --datadir="$dir/data" --user="$(id -un)" \
      --auth-root-authentication-method=normal --skip-test-db --skip-name-resolve \
      >"$dir/install.log" 2>&1; then
    show_log "mariadb-install-db" "$dir/install.log"
    return 1
  fi
  for attempt in 1 2 3; do
    port=$(free_port)
    rm -f "$dir/server.log"
    "$mariadbd" --no-defaults --datadir="$dir/data" --user="$(id -un)" \
      --bind-address=127.0.0.1 --port="$port" --socket="$dir/mysqld.sock" \
      --pid-file="$dir/mysqld.pid" --log-error="$dir/server.log" --skip-name-resolve \
      --skip-log-bin --innodb-buffer-pool-size=16M --innodb-flush-log-at-trx-commit=0 \
      --innodb-doublewrite=0 --performance-schema=0 >/dev/null 2>&1 &
    pid=$!
    echo "mysql.pid=$pid" >>"$mysql_state"
    for ((i = 0; i < WAIT_SECONDS * 10; i++)); do
      if ! kill -0 "$pid" 2>/dev/null; then break; fi
      if "$mariadb_client" --no-defaults --protocol=socket --socket="$dir/mysqld.sock" -uroot \
          -e 'SELECT 1' >/dev/null 2>&1; then
        break
      fi
      sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null && [ "$i" -lt $((WAIT_SECONDS * 10)) ]; then
      break
    fi
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    port=
    grep -q 'Address already in use\|bind' "$dir/server.log" 2>/dev/null || break
  done
  if [ -z "$port" ]; then
    show_log "MariaDB server log" "$dir/server.log"
    return 1
  fi
  if ! "$mariadb_client" --no-defaults --protocol=socket --socket="$dir/mysqld.sock" -uroot -e "
      CREATE USER '$DB_USER'@'%' IDENTIFIED BY '$DB_PASSWORD';
      CREATE DATABASE $DB_NAME;
      GRANT ALL PRIVILEGES ON $DB_NAME.* TO '$DB_USER'@'%';
      CREATE USER '${DB_USER}_other'@'%' IDENTIFIED BY '$DB_PASSWORD';
      GRANT ALL PRIVILEGES ON $DB_NAME.* TO '${DB_USER}_other'@'%';
      CREATE USER '${DB_USER}_gbk'@'%' IDENTIFIED BY '$DB_PASSWORD';
      GRANT ALL PRIVILEGES ON $DB_NAME.* TO '${DB_USER}_gbk'@'%';
      CREATE USER '${DB_USER}_latin1'@'%' IDENTIFIED BY '$DB_PASSWORD';
      GRANT ALL PRIVILEGES ON $DB_NAME.* TO '${DB_USER}_latin1'@'%';
      SET GLOBAL init_connect = '$mysql_init_connect';" >"$dir/setup.log" 2>&1; then
    show_log "MariaDB set-up" "$dir/setup.log"
    return 1
  fi
  write_settings mysql "$port" "$mysql_state"
  write_settings mysql_other "$port" "$mysql_state"
  sed -i "s/^mysql_other.user=.*/&_other/" "$mysql_state"
  write_settings mysql_gbk "$port" "$mysql_state"
  sed -i "s/^mysql_gbk.user=.*/&_gbk/" "$mysql_state"
  write_settings mysql_latin1 "$port" "$mysql_state"
  sed -i "s/^mysql_latin1.user=.*/&_latin1/" "$mysql_state"
}

stop_all() {
  local dir pid pidfile i
  rm -f "$settings"
  for pidfile in $(sed -n 's/^pgbouncer.pidfile=//p' "$pgsql_state" 2>/dev/null); do
    pid=$(cat "$pidfile" 2>/dev/null)
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
  done
  dir=$(setting pgsql.dir "$pgsql_state")
  if [ -n "$dir" ]; then
    if [ -n "$(setting pgsql.running "$pgsql_state")" ]; then
      "${as_pg[@]}" "$pg_bin/pg_ctl" -D "$dir/data" -m immediate -w -t "$WAIT_SECONDS" stop >/dev/null 2>&1
    fi
    rm -rf "$dir"
  fi
  dir=$(setting mysql.dir "$mysql_state")
  if [ -n "$dir" ]; then
    for pid in $(sed -n 's/^mysql.pid=//p' "$mysql_state" 2>/dev/null); do
      kill -9 "$pid" 2>/dev/null
      for ((i = 0; i < WAIT_SECONDS * 10; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
      done
    done
    rm -rf "$dir"
  fi
  rm -f "$pgsql_state" "$mysql_state"
}

case "$action" in
  start)
    mkdir -p "$state_dir"
    # A run that was cut short may have left servers behind.
    stop_all
    : >"$pgsql_state"
    : >"$mysql_state"
    start_pgsql &
    pgsql_job=$!
    start_mysql
    mysql_status=$?
    wait "$pgsql_job"
    pgsql_status=$?
    if [ "$pgsql_status" -ne 0 ] || [ "$mysql_status" -ne 0 ]; then
      echo "database servers failed to start" >&2
      stop_all
      exit 1
    fi
    grep -hE '^(pgsql|mysql)(_other|_sjis|_gbk|_latin1|_pooled|_session|_transaction)?\.(host|port|user|password|database)=' "$pgsql_state" "$mysql_state" \
      >"$settings.new" && mv "$settings.new" "$settings"
    echo "database servers ready: $(grep -E '^(pgsql|mysql)\.port=' "$settings" | tr '\n' ' ')"
    ;;
  stop)
    stop_all
    ;;
  *)
    echo "usage: $0 start|stop STATE_DIR" >&2
    exit 2
    ;;
esac
