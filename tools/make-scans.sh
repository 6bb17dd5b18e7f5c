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
# shellcheck source=tools/scan-lib.sh
. "$root/tools/scan-lib.sh"
out=${1:-}
[ -n "$out" ] || { echo "usage: tools/make-scans.sh OUTPUT_FOLDER" >&2; exit 2; }
scan_require convert identify img2pdf pdftotext pdfinfo groff
pages=${MAKE_SCANS_PAGES:-5}
case $pages in '' | *[!0-9]* | 0) echo "make-scans: MAKE_SCANS_PAGES must be a positive number" >&2; exit 1 ;; esac
sources=${MAKE_SCANS_SOURCES:-prose twocol}
tool=$(scan_tool "${MAKE_SCANS_BUILD:-$root/build/test}" "${MAKE_SCANS_TOOL:-}")

mkdir -p "$out"
work=$(mktemp -d "${TMPDIR:-/tmp}/make-scans-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The manual's first pages are the title and contents: prose starts later.
prose_source() {
  local pdf=${MAKE_SCANS_GLPK:-}
  [ -n "$pdf" ] || pdf=$(scan_package_pdf glpk-doc usr/share/doc/glpk-doc/glpk.pdf)
  echo "$pdf 11"
}

for source in $sources; do
  case $source in
    prose) read -r pdf first < <(prose_source) ;;
    twocol) pdf=$(scan_twocol_pdf) first=1 ;;
    *) echo "make-scans: unknown source $source" >&2; exit 1 ;;
  esac
  total=$(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')
  last=$((first + pages - 1))
  [ "$last" -le "$total" ] || last=$total
  : >"$work/$source.txt"
  grey=() bilevel=()
  for ((n = first; n <= last; ++n)); do
    png=$work/$source-$n.png
    scan_render "$pdf" "$n" 300 "$png"
    scan_truth "$pdf" "$n" >>"$work/$source.txt"
    a=$(scan_angle "$n")
    grey+=("$(scan_degrade "$png" "$work/$source-$n" grey "$a" "$n" 300)")
    bilevel+=("$(scan_degrade "$png" "$work/$source-$n" bilevel "$a" "$n" 300)")
  done
  img2pdf -o "$out/$source-grey.pdf" "${grey[@]}"
  img2pdf -o "$out/$source-bilevel.pdf" "${bilevel[@]}"
  cp "$work/$source.txt" "$out/$source-grey.txt"
  cp "$work/$source.txt" "$out/$source-bilevel.txt"
  echo "$source: pages $first-$last of $pdf -> $out/$source-{grey,bilevel}.{pdf,txt}"
done
