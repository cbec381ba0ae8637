#!/usr/bin/env bash
# Sets up, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
# The register's server cases need a PostgreSQL server: a throwaway one,
# unless the caller (CI) started its own.
if [ -z "${MERVANE_TEST_POSTGRES:-}" ] && started="$(scripts/start-postgres.sh)"; then
  eval "$started"
  trap 'scripts/stop-postgres.sh "$MERVANE_POSTGRES_DIR"' EXIT
fi
ctest --test-dir build --output-on-failure -j"$(nproc)"
