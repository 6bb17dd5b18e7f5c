#!/usr/bin/env bash
# Installs what building and running need, builds the converter (without its
# tests), installs the OCR plug-in's data and starts the converter with the
# given PDF files.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
bash "$src/tools/setup.sh" build runtime
bash "$src/tools/build.sh" "$src/build/release" -DCMAKE_BUILD_TYPE=Release -DORVANT_TESTS=OFF
# The OCR plug-in's data from this build, so that scans are read at once.
bash "$src/tools/install-ocr-data.sh" "$src/build/release"
exec "$src/build/release/app/OrvantPdfConverter" "$@"
