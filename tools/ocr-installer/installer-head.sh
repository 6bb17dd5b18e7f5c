#!/bin/sh
# The OCR plug-in's data installer: lays out the plug-in's data folder (its
# language pack and a copy of the system's English spelling dictionary) in
# the user's data folder. Copies, not links: whatever later rewrites the data
# folder must never reach the system's dictionary through it. The tar payload follows the last line of this
# script. The converter makes the installed marker itself after a good run,
# so the installer never makes it.
set -eu
data=${XDG_DATA_HOME:-${HOME:?}/.local/share}/TarnwickOCRHelper
dictionary=/usr/share/hunspell
for ext in aff dic; do
  if [ ! -r "$dictionary/en_US.$ext" ]; then
    echo "OCR data installer: $dictionary/en_US.$ext is missing (Debian package hunspell-en-us)" >&2
    exit 1
  fi
done
umask 077
# A folder of the data that is a link (an older layout, or someone's) is
# replaced, never written through.
for folder in OCR_Languages Dictionary; do
  if [ -L "$data/$folder" ]; then rm -f "$data/$folder"; fi
done
mkdir -p "$data/OCR_Languages" "$data/Dictionary"
# Unpacked beside the destination, then renamed into place: a broken run
# leaves no half-written pack behind.
stage=$(mktemp -d "$data/.install-XXXXXX")
trap 'rm -rf "$stage"' EXIT
trap 'exit 1' HUP INT TERM
tail -n +@PAYLOAD_LINE@ "$0" | tar -xf - -C "$stage" --no-same-owner
if [ ! -f "$stage/OCR_Languages/English.lpck" ]; then
  echo "OCR data installer: the payload lacks OCR_Languages/English.lpck" >&2
  exit 1
fi
mkdir -p "$stage/Dictionary"
for ext in aff dic; do
  cp "$dictionary/en_US.$ext" "$stage/Dictionary/en_US.$ext"
done
chmod 644 "$stage/OCR_Languages/English.lpck" "$stage/Dictionary/en_US.aff" "$stage/Dictionary/en_US.dic"
for file in OCR_Languages/English.lpck Dictionary/en_US.aff Dictionary/en_US.dic; do
  mv -f -T "$stage/$file" "$data/$file"
done
echo "OCR data installed in $data"
exit 0
