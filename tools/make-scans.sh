#!/bin/bash
# Scanned-looking PDFs with their true text, made from Debian packages only,
# for measuring the OCR plug-in (tools/ocr-cer compares its text with the
# truth).
#   tools/make-scans.sh OUTPUT_FOLDER
# Two sources:
#   prose   pages of the GLPK reference manual (glpk.pdf of glpk-doc, fetched
#           with `apt-get download` into a private temporary folder, or the
#           PDF named by MAKE_SCANS_GLPK);
#   twocol  pages typeset here by groff -ms in two columns (.2C) over the
#           licence texts of /usr/share/common-licenses.
# Each page is rendered at 300 dpi by `pdfmodel-tool render`, then degraded by
# ImageMagick in two ways:
#   grey     turned by 1 to 3 degrees, blurred, with noise, saved as grey
#            JPEG of quality 75;
#   bilevel  turned likewise and thresholded to a 1-bit CCITT G4 TIFF.
# img2pdf wraps each set into SOURCE-WAY.pdf; SOURCE-WAY.txt holds the truth,
# `pdftotext -raw -f N -l N` of each source page, pages ending in form feeds.
# The truth is the text in the order groff and TeX set it, which is the
# reading order. pdftotext's default, its own layout guess, reads the last
# lines of two columns across the page, and splits the line labels of a code
# listing, and the right half of formulas set side by side, from their lines.
# MAKE_SCANS_PAGES=N pages per source (default 5); MAKE_SCANS_SOURCES picks
# "prose", "twocol" or both (default); MAKE_SCANS_TOOL=path uses that
# pdfmodel-tool instead of building one in MAKE_SCANS_BUILD (default
# build/test).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-}
[ -n "$out" ] || { echo "usage: tools/make-scans.sh OUTPUT_FOLDER" >&2; exit 2; }
for program in convert img2pdf pdftotext pdfinfo groff; do
  command -v "$program" >/dev/null || { echo "make-scans: $program is missing" >&2; exit 1; }
done
pages=${MAKE_SCANS_PAGES:-5}
case $pages in '' | *[!0-9]* | 0) echo "make-scans: MAKE_SCANS_PAGES must be a positive number" >&2; exit 1 ;; esac
sources=${MAKE_SCANS_SOURCES:-prose twocol}
tool=${MAKE_SCANS_TOOL:-}
if [ -z "$tool" ]; then
  build=${MAKE_SCANS_BUILD:-$root/build/test}
  [ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target pdfmodel-tool >/dev/null
  tool=$build/tools/pdfmodel-tool/pdfmodel-tool
fi
[ -x "$tool" ] || { echo "make-scans: $tool is not a program" >&2; exit 1; }

mkdir -p "$out"
work=$(mktemp -d "${TMPDIR:-/tmp}/make-scans-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The manual's first pages are the title and contents: prose starts later.
prose_source() {
  local pdf=${MAKE_SCANS_GLPK:-}
  if [ -z "$pdf" ]; then
    (cd "$work" && apt-get download glpk-doc >/dev/null && dpkg-deb -x glpk-doc_*.deb glpk)
    pdf=$work/glpk/usr/share/doc/glpk-doc/glpk.pdf
  fi
  echo "$pdf 11"
}

# Licence texts as groff input: a blank line starts a paragraph, and lines
# that groff would read as requests or escapes are quoted.
twocol_source() {
  local doc=$work/twocol.ms
  {
    printf '.nr PS 10\n.nr VS 12\n.nr PO 0.8i\n.nr LL 6.9i\n.nr HM 0.8i\n.nr FM 0.8i\n.ds CH\n.2C\n.LP\n'
    for licence in GPL-3 Apache-2.0 LGPL-2.1 MPL-2.0; do
      [ -f "/usr/share/common-licenses/$licence" ] || continue
      sed -e 's/\\/\\e/g' -e "s/^\\([.']\\)/\\\\\\&\\1/" -e 's/^[[:space:]]*$/.LP/' "/usr/share/common-licenses/$licence"
      printf '.LP\n'
    done
  } >"$doc"
  # Long addresses overflow a narrow column; that is expected here.
  groff -W break -ms -Tpdf "$doc" >"$work/twocol.pdf"
  echo "$work/twocol.pdf 1"
}

# A turn between 1 and 3 degrees, alternating in sign, fixed per page.
angle() {
  awk -v n="$1" 'BEGIN { a = 1 + (n * 7 % 21) / 10; if (n % 2) a = -a; printf "%.1f", a }'
}

for source in $sources; do
  case $source in
    prose) read -r pdf first < <(prose_source) ;;
    twocol) read -r pdf first < <(twocol_source) ;;
    *) echo "make-scans: unknown source $source" >&2; exit 1 ;;
  esac
  total=$(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')
  last=$((first + pages - 1))
  [ "$last" -le "$total" ] || last=$total
  : >"$work/$source.txt"
  grey=() bilevel=()
  for ((n = first; n <= last; ++n)); do
    png=$work/$source-$n.png
    "$tool" render "$pdf" "$n" --dpi 300 "$png" >/dev/null
    pdftotext -raw -f "$n" -l "$n" "$pdf" - >>"$work/$source.txt"
    a=$(angle "$n")
    convert "$png" -colorspace Gray -virtual-pixel white -distort SRT "$a" -seed "$n" -blur 0x0.7 \
      -attenuate 0.4 +noise Gaussian -units PixelsPerInch -density 300 -depth 8 -quality 75 "$work/$source-$n.jpg"
    convert "$png" -colorspace Gray -virtual-pixel white -distort SRT "$a" -threshold 55% -type bilevel \
      -units PixelsPerInch -density 300 -compress Group4 -define tiff:rows-per-strip=1000000 \
      "$work/$source-$n.tif"
    grey+=("$work/$source-$n.jpg")
    bilevel+=("$work/$source-$n.tif")
  done
  img2pdf -o "$out/$source-grey.pdf" "${grey[@]}"
  img2pdf -o "$out/$source-bilevel.pdf" "${bilevel[@]}"
  cp "$work/$source.txt" "$out/$source-grey.txt"
  cp "$work/$source.txt" "$out/$source-bilevel.txt"
  echo "$source: pages $first-$last of $pdf -> $out/$source-{grey,bilevel}.{pdf,txt}"
done
