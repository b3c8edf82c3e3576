#!/usr/bin/env bash
# Benchmark of dbsync: copies 20,000 rows (integers, texts with apostrophes,
# a backslash and 2- and 4-byte UTF-8 characters, NULLs, decimals,
# timestamps) from PostgreSQL to MariaDB and back on throwaway servers, and
# prints per direction the rows per second, the connections opened and the
# peak resident memory; beside it the ceiling of one connection per server
# with prepared inserts in one transaction (bench/dbsync_ceiling.cc). Every
# copy is checked: row count and a checksum over the rows in id order.
#
#   bash bench/dbsync-bench.sh [ROWS]     (default 20000)
set -euo pipefail
cd "$(dirname "$0")/.."
rows=${1:-20000}

bash scripts/install-test-deps.sh >/dev/null

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" --target dbsync >/dev/null
dbsync=$PWD/build-bench/dbsync/dbsync

state=$(mktemp -d /tmp/orvane-bench.XXXXXX)
cleanup() {
  bash tests/support/db-servers.sh stop "$state/db" >/dev/null 2>&1 || true
  rm -rf "$state"
}
trap cleanup EXIT

# shellcheck disable=SC2046
g++ -O2 -std=c++17 bench/dbsync_ceiling.cc $(pkg-config --cflags --libs libpq libmariadb) -o "$state/ceiling"

bash tests/support/db-servers.sh start "$state/db" >/dev/null
settings=$state/db/settings.conf
get() { sed -n "s/^$1=//p" "$settings"; }
pg_host=$(get pgsql.host) pg_port=$(get pgsql.port) pg_user=$(get pgsql.user)
pg_password=$(get pgsql.password) pg_db=$(get pgsql.database)
my_host=$(get mysql.host) my_port=$(get mysql.port) my_user=$(get mysql.user)
my_password=$(get mysql.password) my_db=$(get mysql.database)

pg() { PGPASSWORD=$pg_password psql -X -q -At -v ON_ERROR_STOP=1 -h "$pg_host" -p "$pg_port" -U "$pg_user" -d "$pg_db" -F $'\t' "$@"; }
my() { mariadb --no-defaults --default-character-set=utf8mb4 -h "$my_host" -P "$my_port" -u "$my_user" -p"$my_password" -N -B --raw "$my_db" "$@"; }

pg_table="(id INT PRIMARY KEY, name VARCHAR(100), amount DECIMAL(12,2), ts TIMESTAMP)"
my_table="(id INT PRIMARY KEY, name VARCHAR(100), amount DECIMAL(12,2), ts DATETIME) DEFAULT CHARSET=utf8mb4"
pg -c "CREATE TABLE bench_src $pg_table" -c "CREATE TABLE bench_back $pg_table" \
   -c "CREATE TABLE bench_ceiling_back $pg_table"
my -e "CREATE TABLE bench_mid $my_table; CREATE TABLE bench_ceiling_mid $my_table;"
pg -c "INSERT INTO bench_src
  SELECT i,
         CASE WHEN i % 7 = 0 THEN NULL
              ELSE 'O''Brien #' || i || ' caf' || chr(233) || ' ' || chr(128512) || ' d''Ávila \\ ' || repeat('x', i % 20) END,
         CASE WHEN i % 11 = 0 THEN NULL ELSE round((i * 1.37 - 5000)::numeric, 2) END,
         CASE WHEN i % 13 = 0 THEN NULL ELSE timestamp '2024-01-01 00:00:00' + i * interval '97 seconds' END
  FROM generate_series(1, $rows) AS i"

# Ordered rows with NULL written as \N, the same text from either server.
pg_rows() {
  pg -c "SELECT id, coalesce(name, '\\N'), coalesce(amount::text, '\\N'),
                coalesce(to_char(ts, 'YYYY-MM-DD HH24:MI:SS'), '\\N') FROM $1 ORDER BY id"
}
my_rows() {
  my -e "SELECT id, IFNULL(name, '\\\\N'), IFNULL(amount, '\\\\N'),
                IFNULL(DATE_FORMAT(ts, '%Y-%m-%d %H:%i:%s'), '\\\\N') FROM $1 ORDER BY id"
}
summary() { printf '%s rows, checksum %s' "$(wc -l <"$1")" "$(sha256sum <"$1" | cut -c1-16)"; }

pg_rows bench_src >"$state/src.txt"
expected=$(summary "$state/src.txt")

pg_sessions() { pg -c "SELECT pg_stat_clear_snapshot(); SELECT sessions FROM pg_stat_database WHERE datname = current_database()" | tail -n 1; }
my_connections() { my -e "SHOW GLOBAL STATUS LIKE 'Connections'" | cut -f2; }

database_entries="[
  {\"driver\": \"pgsql\", \"alias\": \"pg\", \"host\": \"$pg_host\", \"port\": $pg_port,
   \"username\": \"$pg_user\", \"password\": \"$pg_password\", \"database\": \"$pg_db\"},
  {\"driver\": \"mysql\", \"alias\": \"my\", \"host\": \"$my_host\", \"port\": $my_port,
   \"username\": \"$my_user\", \"password\": \"$my_password\", \"database\": \"$my_db\"}]"
insert="VALUES (_\${id}, '_\${name}', _\${amount}, '_\${ts}')"
cat >"$state/there.json" <<JSON
{"databases": $database_entries,
 "queries": [{"name": "there", "database": "pg", "sql": "SELECT id, name, amount, to_char(ts, 'YYYY-MM-DD HH24:MI:SS') AS ts FROM bench_src ORDER BY id",
   "trigger": [{"name": "insert", "database": "my", "sql": "INSERT INTO bench_mid $insert"}]}]}
JSON
cat >"$state/back.json" <<JSON
{"databases": $database_entries,
 "queries": [{"name": "back", "database": "my", "sql": "SELECT id, name, amount, ts FROM bench_mid ORDER BY id",
   "trigger": [{"name": "insert", "database": "pg", "sql": "INSERT INTO bench_back $insert"}]}]}
JSON

# run_copy NAME CONFIG TABLE ROWS_FUNCTION
run_copy() {
  local name=$1 pg_before my_before start end
  pg_before=$(pg_sessions)
  my_before=$(my_connections)
  start=$(date +%s.%N)
  /usr/bin/time -f '%M' -o "$state/$name.rss" "$dbsync" -c "$2" >"$state/$name.out" 2>"$state/$name.err" || {
    echo "dbsync failed:" >&2
    tail -n 5 "$state/$name.err" >&2
    exit 1
  }
  end=$(date +%s.%N)
  sleep 1  # PostgreSQL counts a session when it has ended
  "$4" "$3" >"$state/$name.txt"
  local copied statements opened_pg opened_my
  copied=$(summary "$state/$name.txt")
  statements=$(grep -c '^Executing query trigger: ' "$state/$name.out")
  opened_pg=$(($(pg_sessions) - pg_before - 1))
  opened_my=$(($(my_connections) - my_before - 1))
  awk -v name="$name" -v rows="$rows" -v start="$start" -v end="$end" -v statements="$statements" \
      -v pg="$opened_pg" -v my="$opened_my" -v rss="$(cat "$state/$name.rss")" \
      'BEGIN { s = end - start; printf "dbsync %-14s %6d rows %7.2f s %8.0f rows/s  %d statements, connections opened: PostgreSQL %d, MariaDB %d  peak RSS %d KiB\n", name, rows, s, rows / s, statements, pg, my, rss }'
  if [ "$copied" != "$expected" ]; then
    echo "copy $name differs: $copied, expected $expected" >&2
    exit 1
  fi
  echo "  exact: $copied"
}

echo "source: $expected"
run_copy pg-to-mariadb "$state/there.json" bench_mid my_rows
run_copy mariadb-to-pg "$state/back.json" bench_back pg_rows

/usr/bin/time -f '%M' -o "$state/ceiling.rss" "$state/ceiling" "$settings" >"$state/ceiling.out"
while read -r name count s; do
  awk -v name="$name" -v rows="$count" -v s="$s" -v rss="$(cat "$state/ceiling.rss")" \
    'BEGIN { printf "ceiling %-13s %6d rows %7.2f s %8.0f rows/s  1 connection per server, peak RSS %d KiB (both directions)\n", name, rows, s, rows / s, rss }'
done <"$state/ceiling.out"
my_rows bench_ceiling_mid >"$state/ceiling-mid.txt"
pg_rows bench_ceiling_back >"$state/ceiling-back.txt"
for copy in ceiling-mid ceiling-back; do
  if [ "$(summary "$state/$copy.txt")" != "$expected" ]; then
    echo "copy $copy differs: $(summary "$state/$copy.txt")" >&2
    exit 1
  fi
done
echo "  exact: both ceiling copies"
