#!/usr/bin/env bash
# Stops the cluster scripts/start-postgres.sh started and removes its folder:
# the folder given, or $MERVANE_POSTGRES_DIR.
set -euo pipefail
dir="${1:-${MERVANE_POSTGRES_DIR:-}}"
[ -n "$dir" ] && [ -d "$dir/data" ] || exit 0
bindir=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
as=()
[ "$(id -u)" -eq 0 ] && as=(runuser -u nobody --)
"${as[@]}" "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
rm -rf "$dir"
