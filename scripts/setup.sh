#!/usr/bin/env bash
# Installs what Mervane needs from Debian packages, only what is missing.
# Quiet and quick when everything is already there.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libgl-dev libharfbuzz-dev libfreetype-dev libdeflate-dev libqpdf-dev libqt6sql6-sqlite sqlite3 libxlsxwriter-dev
  # The register on a server: Qt's PostgreSQL driver, and the server the
  # tests start a throwaway cluster of (scripts/start-postgres.sh).
  libqt6sql6-psql postgresql
  fonts-tlwg-waree-ttf fonts-tlwg-garuda-ttf fonts-liberation2
  poppler-utils mupdf-tools qpdf nodejs hyperfine
  # The PDF test searches our files as Evince and Okular do, through poppler's
  # Python bindings.
  python3-gi gir1.2-poppler-0.18
  # The register's exports are read back as a spreadsheet reads them, with
  # Gnumeric's ssconvert.
  gnumeric
  cups cups-client cups-bsd printer-driver-cups-pdf
  xvfb openbox x11-utils xdotool qt6-qpa-plugins
  clang libclang-rt-14-dev
  # The tree is formatted with Debian 12's clang-format (14), which .ci/run
  # checks; the install test validates the desktop entry.
  clang-format desktop-file-utils
  # The Debian package (scripts/package.sh): CPack's DEB generator asks
  # dpkg-shlibdeps (dpkg-dev) for the dependencies; lintian, appstreamcli and
  # man check what it holds.
  dpkg-dev lintian appstream man-db
)
# The PDF test reads our files with pdf.js, installed by npm into the build
# tree. Some builds of nodejs bring their own npm; Debian's is a package.
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
