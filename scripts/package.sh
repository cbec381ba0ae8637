#!/usr/bin/env bash
# Builds the Debian package dist/mervane_<version>_<arch>.deb: sets up what
# is missing (scripts/setup.sh), builds the programs in Release with Debian's
# build flags in build-release/ (or BUILD_DIR; built again only where the
# sources changed), and packs them with CPack's DEB generator.
#
#   scripts/package.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-release}"

scripts/setup.sh

# Debian's hardening: fortified functions, stack protector, read-only
# relocations bound at start (as lintian checks).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
# Only the packaged programs are built: installing does not build the tests
# and benchmarks first.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" \
  -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
  -DMERVANE_INSTALL_FONTS=OFF -DMERVANE_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target mervane mervane-print mervane-print-pdf mervane-print-run mervane_package_files

rm -rf "$build/cpack"
(cd "$build" && cpack -B cpack >/dev/null)
mkdir -p dist
packages=("$build"/cpack/mervane_*.deb)
[ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] || { echo "error: CPack made no single package" >&2; exit 1; }
mv "${packages[0]}" dist/
echo "dist/$(basename "${packages[0]}")"
