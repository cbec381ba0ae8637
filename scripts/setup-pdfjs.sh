#!/usr/bin/env bash
# Installs pdf.js (npm pdfjs-dist) into a folder of the build tree, for the
# test that reads our PDF files the way a browser does. Quiet when it is
# already there. Usage: scripts/setup-pdfjs.sh BUILD_DIR
set -euo pipefail

version=4.8.69 # the last that runs on Debian 12's nodejs 18
target="${1:?usage: setup-pdfjs.sh BUILD_DIR}/pdfjs"
if [ -f "$target/node_modules/pdfjs-dist/package.json" ] &&
   grep -q "\"version\": \"$version\"" "$target/node_modules/pdfjs-dist/package.json"; then
  exit 0
fi
command -v npm >/dev/null || { echo "npm is not installed: pdf.js skipped" >&2; exit 0; }
mkdir -p "$target"
# Offline, the build goes on; the PDF test then says pdf.js is missing.
npm install --prefix "$target" --no-audit --no-fund --silent "pdfjs-dist@$version" ||
  echo "npm could not install pdfjs-dist@$version: pdf.js skipped" >&2
