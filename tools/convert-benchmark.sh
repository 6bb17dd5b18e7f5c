#!/bin/bash
# Pages per second and peak memory of `pdfmodel-tool convert` next to
# calibre's ebook-convert on the same PDF in the same run, for EPUB output.
# The goal: at least 5x calibre's pages per second with no more than its
# peak memory. Ours is measured as the converter runs (as many pages
# analysed at once as the machine has processors, at most four) and, for
# comparison, with one thread.
#   tools/convert-benchmark.sh [FILE.pdf]
# Without a file, the 177-page GLPK reference manual is fetched with
# `apt-get download glpk-doc` into a private temporary folder.
# CONVERT_BENCH_TOOL=path measures that pdfmodel-tool instead of building one
# (to compare two builds); CONVERT_BENCH_RUNS=N keeps the fastest of N runs
# of each program (default 1), for a busy machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CONVERT_BENCH_BUILD:-$root/build/convert-bench}
for program in ebook-convert pdfinfo /usr/bin/time; do
  command -v "$program" >/dev/null || { echo "convert-benchmark: $program is missing" >&2; exit 1; }
done
runs=${CONVERT_BENCH_RUNS:-1}
case $runs in '' | *[!0-9]* | 0) echo "convert-benchmark: CONVERT_BENCH_RUNS must be a positive number" >&2; exit 1 ;; esac
tool=${CONVERT_BENCH_TOOL:-}
if [ -z "$tool" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target pdfmodel-tool >/dev/null
  tool=$build/tools/pdfmodel-tool/pdfmodel-tool
fi
[ -x "$tool" ] || { echo "convert-benchmark: $tool is not a program" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/convert-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
pdf=${1:-}
if [ -z "$pdf" ]; then
  (cd "$work" && apt-get download glpk-doc >/dev/null && dpkg-deb -x glpk-doc_*.deb ex)
  pdf=$work/ex/usr/share/doc/glpk-doc/glpk.pdf
fi
pages=$(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')

# Runs a command under /usr/bin/time, $runs times; prints "SECONDS KILOBYTES"
# of the fastest run and the largest peak of all.
measure() {
  local best_s="" peak_kb=0 s kb
  for ((i = 0; i < runs; ++i)); do
    /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>&1 || { echo "convert-benchmark: $1 failed" >&2; exit 1; }
    read -r s kb < "$work/time"
    if [ -z "$best_s" ] || awk -v a="$s" -v b="$best_s" 'BEGIN { exit !(a < b) }'; then best_s=$s; fi
    [ "$kb" -gt "$peak_kb" ] && peak_kb=$kb
  done
  echo "$best_s $peak_kb"
}

read -r ours_s ours_kb < <(measure "$tool" convert "$pdf" "$work/ours.epub")
read -r single_s single_kb < <(measure "$tool" convert "$pdf" "$work/single.epub" --threads 1)
read -r calibre_s calibre_kb < <(measure ebook-convert "$pdf" "$work/calibre.epub")
awk -v p="$pages" -v os="$ours_s" -v ok="$ours_kb" -v ss="$single_s" -v sk="$single_kb" -v cs="$calibre_s" \
    -v ck="$calibre_kb" -v cpus="$(nproc)" 'BEGIN {
  ops = p / (os > 0 ? os : 0.01); sps = p / (ss > 0 ? ss : 0.01); cps = p / (cs > 0 ? cs : 0.01);
  printf "%d pages, %d processors\n", p, cpus;
  printf "pdfmodel-tool convert: %.1f pages/s, peak %.1f MB\n", ops, ok / 1024;
  printf "  with --threads 1:    %.1f pages/s, peak %.1f MB (%.1fx calibre)\n", sps, sk / 1024, sps / cps;
  printf "ebook-convert:         %.1f pages/s, peak %.1f MB\n", cps, ck / 1024;
  printf "speed %.1fx calibre (goal 5x), memory %.2fx calibre (goal at most 1x)\n", ops / cps, ok / ck;
}'
