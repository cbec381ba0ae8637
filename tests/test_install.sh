#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks that everything lands
# where the README's "Installing" says, that the desktop entry names the
# installed program and icon, and that the installed mervane-print runs away
# from the build tree.
#
#   tests/test_install.sh CMAKE BUILD_DIR VERSION
set -euo pipefail

cmake="$1"
build="$2"
version="$3"
data="$(cd "$(dirname "$0")" && pwd)/data/print"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

"$cmake" --install "$build" --prefix "$prefix" >/dev/null

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# A file of its own, not a link: a font package's links lead out of the prefix.
installed() {
  if [ -L "$prefix/$1" ] || [ ! -f "$prefix/$1" ]; then
    fail "$1 is not installed as a file"
    return 1
  fi
}

for program in mervane mervane-print; do
  installed "bin/$program" && { [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"; }
done

# mervane-print's work, which the program loads from the library folder.
for name in mervane-print-pdf.so mervane-print-run.so; do
  module="$(cd "$prefix" && find . -path "./lib*/mervane/$name" -type f | head -1)"
  [ -n "$module" ] || fail "$name is not installed as a file in the library folder's mervane/"
done

fonts=(Waree.ttf Waree-Bold.ttf Waree-Oblique.ttf Waree-BoldOblique.ttf Garuda-Oblique.ttf LiberationSans-Regular.ttf)
for font in "${fonts[@]}"; do
  installed "share/mervane/fonts/$font" || true
done
found="$(find "$prefix/share/mervane/fonts" -mindepth 1 -printf '%f\n' 2>/dev/null | sort | tr '\n' ' ')"
expected="$(printf '%s\n' "${fonts[@]}" | sort | tr '\n' ' ')"
[ "$found" = "$expected" ] || fail "share/mervane/fonts holds [$found], expected [$expected]"

# Each size's file is that size's picture: the width and height in the PNG header.
png_size() {
  od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }'
}
for size in 16 24 32 48 64 128 256; do
  icon="share/icons/hicolor/${size}x${size}/apps/mervane.png"
  if installed "$icon"; then
    got="$(png_size "$prefix/$icon")"
    [ "$got" = "${size}x${size}" ] || fail "$icon is $got"
  fi
done

entry="share/applications/mervane.desktop"
if installed "$entry"; then
  grep -qx 'Exec=mervane' "$prefix/$entry" || fail "$entry does not start bin/mervane"
  grep -qx 'Icon=mervane' "$prefix/$entry" || fail "$entry does not name the installed icon"
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$prefix/$entry" || fail "desktop-file-validate rejects $entry"
  else
    echo "note: desktop-file-validate is not installed (desktop-file-utils); the entry is not validated" >&2
  fi
fi

for page in mervane mervane-print; do
  installed "share/man/man1/$page.1.gz" && { gzip -t "$prefix/share/man/man1/$page.1.gz" || fail "$page.1.gz is not gzipped"; }
done
installed "share/doc/mervane/copyright" || true
installed "share/doc/mervane/changelog.gz" || true
metainfo="$(cd "$prefix" && find share/metainfo -name '*.metainfo.xml' 2>/dev/null | head -1)"
[ -n "$metainfo" ] || fail "no AppStream metadata in share/metainfo/"

for program in mervane mervane-print; do
  if [ -x "$prefix/bin/$program" ]; then
    got="$("$prefix/bin/$program" --version)" || fail "$program --version fails"
    [ "$got" = "$program $version" ] || fail "$program --version says \"$got\", not \"$program $version\""
  fi
done

# Away from the build tree, the installed mervane-print makes a page.
if [ -x "$prefix/bin/mervane-print" ]; then
  if "$prefix/bin/mervane-print" --profile "$data/COMP.TXT" --pdf "$prefix/out.pdf" "$data/good-one.json"; then
    [ "$(head -c 5 "$prefix/out.pdf")" = "%PDF-" ] || fail "the installed mervane-print wrote no PDF"
  else
    fail "the installed mervane-print fails"
  fi
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures install check(s) failed; installed:" >&2
  (cd "$prefix" && find . ! -type d ! -path ./out.pdf | sort) >&2
  exit 1
fi
echo "installed as the README says: bin/, lib/mervane/, share/mervane/fonts/, share/applications/, share/icons/hicolor/,"
echo "  share/metainfo/, share/man/man1/, share/doc/mervane/"
