#!/usr/bin/env bash
# Installs the OCR plug-in's data from a build, the way the converter's
# download does, without a server: runs the build's installer and makes the
# installed marker, so that the converter reads scans at once.
# Usage: tools/install-ocr-data.sh [BUILD_DIR]   (default build/release)
#   The data goes to $XDG_DATA_HOME/TarnwickOCRHelper (~/.local/share).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
installer=$build/ocr-installer/OCR3.exe
if [ ! -x "$installer" ]; then
  echo "install-ocr-data: $installer is missing: build the target ocr_installer first" >&2
  exit 1
fi
"$installer"
data=${XDG_DATA_HOME:-$HOME/.local/share}/TarnwickOCRHelper
mkdir -p "$data/OCR_Languages/OCR3"
echo "install-ocr-data: marker $data/OCR_Languages/OCR3"
