#!/bin/bash
# Wall time, CPU time and peak memory of `pdfmodel-tool convert … .epub` next
# to pdftotext (the extraction floor) and calibre's ebook-convert on the same
# PDFs in the same run:
#   hello   a one-page "Hello, world" made here by groff;
#   manual  the 177-page GLPK reference manual (glpk-doc);
#   book    the 1483-page GAP reference manual (gap-doc);
#   scan    five scanned-looking pages made by tools/make-scans.sh, converted
#           with --ocr never.
# Ours runs with as many threads as the machine has processors and with one
# thread. The ratios are ours over pdftotext's (and over calibre's).
#   tools/convert-benchmark.sh [--quick] [--only hello|manual|book|scan]...
#                              [--manual FILE.pdf] [--book FILE.pdf]
# --quick leaves calibre out on the book (about 100 s); --only measures the
# named inputs only. The Debian packages are fetched with `apt-get download`
# into a private temporary folder unless a file is given.
# CONVERT_BENCH_TOOL=path measures that pdfmodel-tool instead of building one
# in CONVERT_BENCH_BUILD (default build/convert-bench, Release);
# CONVERT_BENCH_RUNS=N (default 3) runs each program N times and reports the
# medians of wall and CPU time and the largest peak. The load average is
# printed before and after: on a busy machine trust CPU time over wall time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage() {
  echo "usage: tools/convert-benchmark.sh [--quick] [--only hello|manual|book|scan]... [--manual FILE.pdf] [--book FILE.pdf]" >&2
  exit 2
}
quick=0 only="" manual="" book=""
while [ $# -gt 0 ]; do
  case $1 in
    --quick) quick=1 ;;
    --only) [ $# -ge 2 ] || usage; only="$only $2"; shift ;;
    --manual) [ $# -ge 2 ] || usage; manual=$2; shift ;;
    --book) [ $# -ge 2 ] || usage; book=$2; shift ;;
    *) usage ;;
  esac
  shift
done
for name in $only; do
  case $name in hello | manual | book | scan) ;; *) usage ;; esac
done
wanted() { [ -z "$only" ] || [[ " $only " == *" $1 "* ]]; }
for program in ebook-convert pdftotext pdfinfo groff /usr/bin/time; do
  command -v "$program" >/dev/null || { echo "convert-benchmark: $program is missing" >&2; exit 1; }
done
runs=${CONVERT_BENCH_RUNS:-3}
case $runs in '' | *[!0-9]* | 0) echo "convert-benchmark: CONVERT_BENCH_RUNS must be a positive number" >&2; exit 1 ;; esac
tool=${CONVERT_BENCH_TOOL:-}
if [ -z "$tool" ]; then
  build=${CONVERT_BENCH_BUILD:-$root/build/convert-bench}
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  # The OCR plug-in and its data too: without them the glyphs a font does not
  # name come out blank, a cheaper conversion than the one users get.
  cmake --build "$build" --target pdfmodel-tool OrvantOCRConsole ocr_language_pack >/dev/null
  tool=$build/tools/pdfmodel-tool/pdfmodel-tool
fi
[ -x "$tool" ] || { echo "convert-benchmark: $tool is not a program" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/convert-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
# calibre keeps its settings in the home folder: a private one.
mkdir -p "$work/home"
# Ours keeps the installed fonts' list in a cache folder of its own, filled
# once before anything is measured: another build or version of the
# converter sharing the user's cache on this machine could rewrite it between
# two runs, and the run after would pay for listing the fonts again.
ours=(env XDG_CACHE_HOME="$work/cache" "$tool")

# The file of a Debian documentation package, fetched once.
debian_file() {
  local package=$1 file=$2
  if [ ! -d "$work/$package" ]; then
    (cd "$work" && apt-get download "$package" >/dev/null 2>&1 && dpkg-deb -x "$package"_*.deb "$package") ||
      { echo "convert-benchmark: cannot fetch $package (apt-get download needs the network)" >&2; exit 1; }
  fi
  echo "$work/$package/$file"
}

inputs=()
if wanted hello; then
  printf 'Hello, world\n' | groff -Tpdf -P-pa4 >"$work/hello.pdf"
  inputs+=("hello:$work/hello.pdf")
fi
if wanted manual || wanted scan; then
  [ -n "$manual" ] || manual=$(debian_file glpk-doc usr/share/doc/glpk-doc/glpk.pdf)
fi
wanted manual && inputs+=("manual:$manual")
if wanted book; then
  [ -n "$book" ] || book=$(debian_file gap-doc usr/share/gap/doc/ref/manual.pdf)
  inputs+=("book:$book")
fi
if wanted scan; then
  MAKE_SCANS_TOOL=$tool MAKE_SCANS_GLPK=$manual MAKE_SCANS_SOURCES=prose "$root/tools/make-scans.sh" "$work/scans" >/dev/null
  inputs+=("scan:$work/scans/prose-grey.pdf")
fi

# Runs a command $runs times under /usr/bin/time (or once when the first
# argument is "once"); prints "WALL CPU KILOBYTES": the median wall and CPU
# seconds and the largest peak.
measure() {
  local n=$runs
  if [ "$1" = once ]; then n=1; shift; fi
  local walls=() cpus=() peak=0 wall user sys kb
  for ((i = 0; i < n; ++i)); do
    /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$@" >/dev/null 2>"$work/stderr" ||
      { echo "convert-benchmark: $* failed:" >&2; tail -5 "$work/stderr" >&2; exit 1; }
    read -r wall user sys kb <"$work/time"
    walls+=("$wall")
    cpus+=("$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')")
    [ "$kb" -gt "$peak" ] && peak=$kb
  done
  echo "$(printf '%s\n' "${walls[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')" \
       "$(printf '%s\n' "${cpus[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')" "$peak"
}

printf 'Hello, world\n' | groff -Tpdf -P-pa4 >"$work/warm.pdf"
"${ours[@]}" convert "$work/warm.pdf" "$work/warm.epub" >/dev/null 2>&1 ||
  { echo "convert-benchmark: $tool cannot convert a one-page file" >&2; exit 1; }

cpus=$(nproc)
echo "pdfmodel-tool: $tool"
echo "$cpus processors; load average before: $(cut -d' ' -f1-3 /proc/loadavg); medians of $runs runs"
printf '\n| input | pages | program | wall s | CPU s | peak MiB | wall / pdftotext | CPU / pdftotext |\n'
printf '|---|---|---|---|---|---|---|---|\n'
for entry in "${inputs[@]}"; do
  name=${entry%%:*} pdf=${entry#*:}
  pages=$(pdfinfo "$pdf" | awk '/^Pages:/ { print $2 }')
  options=()
  [ "$name" = scan ] && options=(--ocr never)
  read -r pw pc pk < <(measure pdftotext "$pdf" "$work/out.txt")
  rows=("pdftotext $pw $pc $pk")
  read -r w c k < <(measure "${ours[@]}" convert "$pdf" "$work/ours.epub" "${options[@]}")
  rows+=("ours,_${cpus}_threads $w $c $k")
  read -r w c k < <(measure "${ours[@]}" convert "$pdf" "$work/ours.epub" --threads 1 "${options[@]}")
  rows+=("ours,_1_thread $w $c $k")
  if [ "$name" != book ] || [ "$quick" = 0 ]; then
    read -r w c k < <(measure once env HOME="$work/home" ebook-convert "$pdf" "$work/calibre.epub")
    rows+=("calibre_(one_run) $w $c $k")
  fi
  for row in "${rows[@]}"; do
    read -r program w c k <<<"$row"
    awk -v n="$name" -v p="$pages" -v prog="${program//_/ }" -v w="$w" -v c="$c" -v k="$k" -v pw="$pw" -v pc="$pc" 'BEGIN {
      printf "| %s | %d | %s | %.2f | %.2f | %.1f | %.2f | %.2f |\n", n, p, prog, w, c, k / 1024,
             w / (pw > 0 ? pw : 0.01), c / (pc > 0 ? pc : 0.01) }'
  done
done
echo
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
