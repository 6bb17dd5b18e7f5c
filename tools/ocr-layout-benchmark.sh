#!/bin/bash
# Deskew and region localisation of the OCR plug-in on 300-dpi pages of the
# six test layouts (tools/ocr-render): time per page, and the IoU of the
# regions found against the truth on upright, tilted (straightened first)
# and degraded pages (ImageMagick: blur, noise, JPEG q75, 1-bit threshold).
# Tesseract reads the same upright pages in the same run as the peer for
# time only: it recognises the text as well, so its time is an upper
# bound for its layout analysis.
#   tools/ocr-layout-benchmark.sh
# OCR_BENCH_BUILD names a build folder to use (default build/ocr-bench, a
# Release build made here).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${OCR_BENCH_BUILD:-$root/build/ocr-bench}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target ocr-render ocr-regions >/dev/null
render=$build/tools/ocr-render/ocr-render
regions=$build/tools/ocr-render/ocr-regions
command -v convert >/dev/null || { echo "ImageMagick's convert is missing" >&2; exit 1; }
command -v tesseract >/dev/null || { echo "tesseract is missing" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/ocr-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
export MAGICK_THREAD_LIMIT=1 OMP_THREAD_LIMIT=1

now() { date +%s.%N; }
printf '%-11s %-22s %9s %11s %8s %8s %6s\n' layout page deskew_ms localise_ms text_iou pict_iou order
for layout in one-column two-column picture framed rules footnotes; do
  base=$work/$layout
  "$render" "$layout" "$base.png" "$base.tsv" --dpi 300
  "$render" "$layout" "$base-mono.png" "$work/ignored.tsv" --dpi 300 --mode mono
  "$render" "$layout" "$base-colour.png" "$work/ignored.tsv" --dpi 300 --mode colour
  "$render" "$layout" "$base-tilt2.png" "$work/ignored.tsv" --dpi 300 --tilt 2
  "$render" "$layout" "$base-tilt-5-mono.png" "$work/ignored.tsv" --dpi 300 --tilt -5 --mode mono
  dpi="-density 300 -units PixelsPerInch"
  convert "$base.png" -blur 0x1.5 $dpi "$base-blur.png"
  convert "$base.png" -attenuate 0.5 +noise Gaussian $dpi "$base-noise.png"
  convert "$base.png" -quality 75 $dpi "$base-q75.jpg"
  convert "$base.png" -blur 0x1 -threshold 50% -type bilevel $dpi "$base-threshold.png"
  for page in "$base.png" "$base-mono.png" "$base-colour.png" "$base-tilt2.png" "$base-tilt-5-mono.png" \
              "$base-blur.png" "$base-noise.png" "$base-q75.jpg" "$base-threshold.png"; do
    "$regions" --deskew --truth "$base.tsv" "$page" | awk -F'\t' -v layout="$layout" -v name="$(basename "$page")" '
      $1 == "page" { d = $6; l = $8 }
      $1 == "score" { printf "%-11s %-22s %9.1f %11.1f %8.3f %8.3f %6s\n", layout, name, d, l, $3, $7, $11 }'
  done
done | tee "$work/results.txt"

awk '{ n++; d += $3; l += $4; if (min == "" || $5 < min) min = $5 }
     END { printf "\nmean per 300-dpi page: deskew %.1f ms, localisation %.1f ms, together %.1f ms; lowest text IoU %.3f\n",
                  d / n, l / n, (d + l) / n, min }' "$work/results.txt"

# Wall time of whole runs on the six upright pages: ours (decoding, deskew,
# localisation) next to tesseract's layout analysis and recognition.
start=$(now)
for layout in one-column two-column picture framed rules footnotes; do
  "$regions" --deskew "$work/$layout.png" >/dev/null
done
ours=$(echo "($(now) - $start) / 6" | bc -l)
start=$(now)
for layout in one-column two-column picture framed rules footnotes; do
  tesseract "$work/$layout.png" "$work/$layout-tesseract" --psm 3 tsv >/dev/null 2>&1
done
peer=$(echo "($(now) - $start) / 6" | bc -l)
printf 'wall time per page: ocr-regions --deskew %.2f s, tesseract (--psm 3, one thread) %.2f s\n' "$ours" "$peer"
