#!/usr/bin/env bash
# Renews the README's pictures: the three windows with a sample certificate
# typed in, and the filled page from tests/data/print/good-one.json.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
QT_QPA_PLATFORM=offscreen MERVANE_SCREENSHOT_DIR=docs/screenshots build/mervane_screenshots
build/mervane-print --profile tests/data/print/COMP.TXT --locale th_TH --png docs/certificate --dpi 110 \
  tests/data/print/good-one.json
mv docs/certificate-1.png docs/certificate.png
# A page of the hardest Thai names and addresses: stacked marks, ฐ ญ ฎ ฏ and
# lower vowels, none of which may touch the text above or below.
build/mervane-print --profile tests/data/print/COMP-hardest.TXT --locale th_TH --png docs/hardest-names --dpi 150 \
  tests/data/print/hardest-names.json
mv docs/hardest-names-1.png docs/hardest-names.png
