#!/bin/bash
# Pages per second and peak memory of `pdfmodel-tool convert` next to
# calibre's ebook-convert on the same PDF in the same run, for EPUB output.
# The goal: at least 5x calibre's pages per second with no more than its
# peak memory.
#   tools/convert-benchmark.sh [FILE.pdf]
# Without a file, the 177-page GLPK reference manual is fetched with
# `apt-get download glpk-doc` into a private temporary folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CONVERT_BENCH_BUILD:-$root/build/convert-bench}
for program in ebook-convert pdfinfo /usr/bin/time; do
  command -v "$program" >/dev/null || { echo "convert-benchmark: $program is missing" >&2; exit 1; }
done
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target pdfmodel-tool >/dev/null
tool=$build/tools/pdfmodel-tool/pdfmodel-tool

work=$(mktemp -d "${TMPDIR:-/tmp}/convert-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
pdf=${1:-}
if [ -z "$pdf" ]; then
  (cd "$work" && apt-get download glpk-doc >/dev/null && dpkg-deb -x glpk-doc_*.deb ex)
  pdf=$work/ex/usr/share/doc/glpk-doc/glpk.pdf
fi
pages=$(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')

# Runs a command under /usr/bin/time; prints "SECONDS KILOBYTES".
measure() {
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>&1 || { echo "convert-benchmark: $1 failed" >&2; exit 1; }
  cat "$work/time"
}

read -r ours_s ours_kb < <(measure "$tool" convert "$pdf" "$work/ours.epub")
read -r calibre_s calibre_kb < <(measure ebook-convert "$pdf" "$work/calibre.epub")
awk -v p="$pages" -v os="$ours_s" -v ok="$ours_kb" -v cs="$calibre_s" -v ck="$calibre_kb" 'BEGIN {
  ops = p / (os > 0 ? os : 0.01); cps = p / (cs > 0 ? cs : 0.01);
  printf "%d pages\n", p;
  printf "pdfmodel-tool convert: %.1f pages/s, peak %.1f MB\n", ops, ok / 1024;
  printf "ebook-convert:         %.1f pages/s, peak %.1f MB\n", cps, ck / 1024;
  printf "speed %.1fx calibre (goal 5x), memory %.2fx calibre (goal at most 1x)\n", ops / cps, ok / ck;
}'
