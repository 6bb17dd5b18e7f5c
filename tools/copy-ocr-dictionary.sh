#!/usr/bin/env bash
# Gives the OCR plug-in's data folder its spelling dictionary: copies the
# system's Hunspell dictionary (Debian package hunspell-en-us) to
# Dictionary/en_US.aff and Dictionary/en_US.dic. Copies, not links: whatever
# rewrites the data folder must never reach the system's dictionary.
# Usage: tools/copy-ocr-dictionary.sh [DATA_FOLDER]
#   DATA_FOLDER defaults to the plug-in's folder in the user's data folder.
set -euo pipefail
data=${1:-${XDG_DATA_HOME:-$HOME/.local/share}/TarnwickOCRHelper}
source=/usr/share/hunspell
for ext in aff dic; do
  if [ ! -r "$source/en_US.$ext" ]; then
    echo "missing $source/en_US.$ext: install hunspell-en-us (tools/setup.sh)" >&2
    exit 1
  fi
done
if [ -L "$data/Dictionary" ]; then rm -f "$data/Dictionary"; fi
mkdir -p "$data/Dictionary"
for ext in aff dic; do
  # Written beside the target and renamed over it: a link in its place is
  # replaced, not followed.
  cp "$source/en_US.$ext" "$data/Dictionary/.en_US.$ext.$$"
  mv -f -T "$data/Dictionary/.en_US.$ext.$$" "$data/Dictionary/en_US.$ext"
done
echo "$data/Dictionary: en_US.aff, en_US.dic"
