#!/usr/bin/env bash
# Installs what is missing, builds the converter and starts it with the given PDF files.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
bash "$src/tools/setup.sh"
bash "$src/tools/build.sh" "$src/build/release" -DCMAKE_BUILD_TYPE=Release
exec "$src/build/release/app/OrvantPdfConverter" "$@"
