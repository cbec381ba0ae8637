#!/usr/bin/env bash
# Configures and builds into build/. CMake options given here (-DNAME=VALUE)
# are applied even when build/ is already configured.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/build.ninja ] || [ $# -gt 0 ]; then
  cmake -S . -B build -G Ninja "$@" >/dev/null
fi
cmake --build build -j"$(nproc)"
