#!/usr/bin/env bash
# Starts a throwaway PostgreSQL cluster for the tests and benchmarks: initdb
# and pg_ctl in a new temporary folder, listening on a free loopback port,
# with its unix socket in that folder. Prints shell lines to eval:
#   eval "$(scripts/start-postgres.sh)"
# which export MERVANE_TEST_POSTGRES (the URL of a database the tests may
# create databases in) and MERVANE_POSTGRES_DIR. scripts/stop-postgres.sh
# stops the cluster and removes the folder.
#
# initdb refuses to run as root: as root, the cluster belongs to `nobody`.
set -euo pipefail
export LC_ALL=C

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
  echo "start-postgres: no PostgreSQL server here (Debian package postgresql)" >&2
  exit 1
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/mervane-pg.XXXXXX")
chmod 755 "$dir"
as=()
if [ "$(id -u)" -eq 0 ]; then
  chown nobody: "$dir"
  as=(runuser -u nobody --)
fi

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

# Trust on loopback and the socket: the cluster lives for one run and holds
# only what the tests make. A UTF-8 locale, as an office's server has: under
# plain C, pg_trgm takes no Thai letter for a letter, and its index finds
# nothing for a Thai text.
"${as[@]}" "$bindir/initdb" -D "$dir/data" -U mervane --auth=trust --locale=C.UTF-8 --encoding=UTF8 >"$dir/initdb.log" 2>&1 || {
  cat "$dir/initdb.log" >&2
  exit 1
}
# One role logs in with a password, for the tests of passwords and ~/.pgpass;
# every other login is trusted.
"${as[@]}" sed -i '1i host all mervane_password 127.0.0.1/32 scram-sha-256\nlocal all mervane_password scram-sha-256' \
  "$dir/data/pg_hba.conf"
"${as[@]}" "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
  -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off" start >/dev/null || {
  cat "$dir/server.log" >&2
  exit 1
}

url="postgresql://mervane@127.0.0.1:$port/postgres"
echo "export MERVANE_POSTGRES_DIR='$dir'"
echo "export MERVANE_TEST_POSTGRES='$url'"
