#!/usr/bin/env bash
# Checks the Debian package as a clerk's machine gets it, then installs it with
# apt, runs both installed programs, removes it and checks that nothing of it
# is left. Needs root; installs and removes the package mervane on this
# machine (refused when it is installed already).
#
#   tests/test_package.sh [dist/mervane_VERSION_ARCH.deb]
#
# Without an argument the package is built first (scripts/package.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
data="$root/tests/data/print"

if [ $# -ge 1 ]; then
  deb="$(realpath "$1")"
else
  deb="$root/$("$root/scripts/package.sh" | tail -1)"
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "error: installing the package needs root" >&2
  exit 1
fi
if dpkg-query -W -f='${Status}' mervane 2>/dev/null | grep -q "ok installed"; then
  echo "error: mervane is installed already; remove it first (apt-get remove mervane)" >&2
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

version="$(dpkg-deb -f "$deb" Version)"
depends="$(dpkg-deb -f "$deb" Depends)"
echo "package: $(basename "$deb"), version $version"

# ---- what the package holds, before it is installed ----
# lintian's warnings are listed, with the reasons they stay, in the README.
lintian_out="$(lintian --pedantic --allow-root "$deb" 2>&1)" || true
echo "lintian:"
echo "${lintian_out:-  (nothing)}" | sed 's/^/  /'
if grep -q '^E:' <<<"$lintian_out"; then
  fail "lintian reports errors"
fi

dpkg-deb -x "$deb" "$work/tree"
(cd "$work/tree" && find . ! -type d | sort) >"$work/files"
outside="$(grep -v '^\./usr/' "$work/files" || true)"
[ -z "$outside" ] || fail "files outside /usr: $outside"
! grep -q '\.ttf$' "$work/files" || fail "the package ships font files; they belong to Debian's font packages"
for path in usr/bin/mervane usr/bin/mervane-print usr/share/applications/mervane.desktop \
            usr/share/man/man1/mervane.1.gz usr/share/man/man1/mervane-print.1.gz \
            usr/share/doc/mervane/copyright usr/share/doc/mervane/changelog.gz \
            usr/share/icons/hicolor/48x48/apps/mervane.png; do
  grep -qx "./$path" "$work/files" || fail "$path is not in the package"
done
for name in pdf run; do
  grep -q "^\./usr/lib/.*/mervane/mervane-print-$name\.so\$" "$work/files" || fail "mervane-print-$name.so is not in the package"
done

desktop-file-validate "$work/tree/usr/share/applications/mervane.desktop" || fail "desktop-file-validate rejects the entry"
for key in 'Name' 'Name\[th\]' 'Comment' 'Comment\[th\]'; do
  grep -q "^$key=" "$work/tree/usr/share/applications/mervane.desktop" || fail "the desktop entry has no $key"
done
metainfo=("$work"/tree/usr/share/metainfo/*.metainfo.xml)
if [ -f "${metainfo[0]}" ]; then
  appstreamcli validate --pedantic --no-net "${metainfo[0]}" || fail "appstreamcli rejects $(basename "${metainfo[0]}")"
else
  fail "no AppStream metadata in usr/share/metainfo/"
fi
for page in mervane mervane-print; do
  file="$work/tree/usr/share/man/man1/$page.1.gz"
  [ -f "$file" ] || continue
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$file" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || fail "man warns on $page(1): $warnings"
done

# Everything the programs load by name at run time belongs to a package the
# package depends on: the platforms (xcb for the window, offscreen and minimal
# for mervane-print), the register's SQLite driver, the spreadsheet library
# and the page's fonts.
multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
plugins="/usr/lib/$multiarch/qt6/plugins"
for file in "$plugins/platforms/libqxcb.so" "$plugins/platforms/libqoffscreen.so" "$plugins/platforms/libqminimal.so" \
            "$plugins/sqldrivers/libqsqlite.so" "/usr/lib/$multiarch/libxlsxwriter.so.4" \
            /usr/share/fonts/truetype/tlwg/{Waree,Waree-Bold,Waree-Oblique,Waree-BoldOblique,Garuda-Oblique}.ttf \
            /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf; do
  owner="$(dpkg-query -S "$(realpath "$file")" 2>/dev/null | head -1 | cut -d: -f1)"
  if [ -z "$owner" ]; then
    fail "$file is not installed here, so its package cannot be checked"
  elif ! grep -Eq "(^|, )$owner( |,|$)" <<<"$depends"; then
    fail "$file is loaded at run time, but its package $owner is not in Depends ($depends)"
  fi
done
# The driver of a register on a server is recommended: a register file does
# without it.
recommends="$(dpkg-deb -f "$deb" Recommends)"
psql_owner="$(dpkg-query -S "$(realpath "$plugins/sqldrivers/libqsqlpsql.so")" 2>/dev/null | head -1 | cut -d: -f1)"
if [ -z "$psql_owner" ]; then
  fail "Qt's PostgreSQL driver is not installed here, so its package cannot be checked"
elif ! grep -Eq "(^|, )$psql_owner( |,|$)" <<<"$recommends"; then
  fail "Qt's PostgreSQL driver's package $psql_owner is not in Recommends ($recommends)"
fi

# ---- installed with apt ----
export HOME="$work/home"
mkdir -p "$HOME"
unset XDG_CONFIG_HOME XDG_DATA_HOME
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq "$deb" >"$work/apt-install.log" 2>&1 || { cat "$work/apt-install.log" >&2; fail "apt-get install fails"; }
[ -z "$(ls -A "$HOME")" ] || fail "installing wrote into the home folder: $(ls -A "$HOME")"

for program in mervane mervane-print; do
  got="$("/usr/bin/$program" --version 2>&1)" || fail "$program --version fails"
  [ "$got" = "$program $version" ] || fail "$program --version says \"$got\", the package is $version"
  "/usr/bin/$program" --help | grep -q "^usage: $program" || fail "$program --help gives no usage"
done

# A certificate printed and recorded in the register (the SQLite driver), and
# the register exported as a spreadsheet (libxlsxwriter).
if /usr/bin/mervane-print --profile "$data/COMP.TXT" --record --pdf "$work/out.pdf" "$data/good-one.json"; then
  [ "$(head -c 5 "$work/out.pdf")" = "%PDF-" ] || fail "the installed mervane-print wrote no PDF"
  [ -f "$HOME/.local/share/mervane/register.sqlite" ] || fail "the installed mervane-print recorded nothing"
  /usr/bin/mervane-print --export "$work/register.xlsx" || fail "the installed mervane-print cannot export the register"
  [ "$(head -c 2 "$work/register.xlsx" 2>/dev/null)" = "PK" ] || fail "the export is no spreadsheet"
else
  fail "the installed mervane-print fails on a certificate"
fi

# The window, offscreen: still running when it is stopped after a few seconds.
cp "$data/COMP.TXT" "$work/COMP.TXT"
mkdir -p "$HOME/.config/mervane"
cp "$data/COMP.TXT" "$HOME/.config/mervane/COMP.TXT"
status=0
QT_QPA_PLATFORM=offscreen timeout 5 /usr/bin/mervane >"$work/mervane.log" 2>&1 || status=$?
if [ "$status" -ne 124 ]; then
  cat "$work/mervane.log" >&2
  fail "the installed mervane ended by itself (status $status) instead of running"
fi

# ---- removed ----
dpkg-query -L mervane >"$work/installed"
apt-get remove -y -qq mervane >"$work/apt-remove.log" 2>&1 || { cat "$work/apt-remove.log" >&2; fail "apt-get remove fails"; }
dpkg-query -W -f='${Status}' mervane 2>/dev/null | grep -q "ok installed" && fail "mervane is still installed"
while read -r path; do
  [ -d "$path" ] && continue
  [ ! -e "$path" ] || fail "$path is left after removing the package"
done <"$work/installed"
for program in mervane mervane-print; do
  ! command -v "$program" >/dev/null || fail "$program is still on the PATH ($(command -v "$program"))"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures package check(s) failed" >&2
  exit 1
fi
echo "the package builds, passes lintian, installs with apt, prints, starts and removes cleanly"
