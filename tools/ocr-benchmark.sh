#!/bin/bash
# Usage: tools/ocr-benchmark.sh [--text-only] SET_FOLDER|SCAN.pdf ...
#
# Our OCR next to tesseract's on the same scanned pages in the same run.
# A SET_FOLDER is one tools/make-dev-scans.sh made (index.tsv, pages/); a
# SCAN.pdf has its truth beside it as SCAN.txt (tools/make-scans.sh).
# The page images come out with `pdfimages -png`, their resolution written
# into the PNG (pdfimages writes 72 dpi, which misleads a reader about the
# size of the print).
#   ours       ocr-host loads the OCR plug-in and reads every page in one run
#              as text, with orientation retries as the converter allows
#              them; the plug-in spreads the pages over the processors
#              this process may use.
#   tesseract  `tesseract PAGE out --dpi N -l eng`, one thread a page
#              (OMP_THREAD_LIMIT=1), as many pages at once as there are
#              processors.
#   book       `pdfmodel-tool convert PAGE.pdf PAGE.epub`, default settings
#              (OCR mode automatic), pages side by side; each book must pass
#              epubcheck. Its text gives the book's CER; the pictures it
#              holds are read by tesseract in their places, which tells how
#              much of the truth went into the book as pictures rather
#              than text. --text-only skips this road.
# Both engines run twice: on all processors and on two (taskset -c 0,1):
# pages per second, and processor time per page (user + system). Our stage
# times come from the plug-in's log of the two-processor run, where each
# stage's time is close to its processor time.
# Prints CER per page (tuning pages only), per degradation, face, dpi and
# source, for the tuning set and the held-out set apart, then the speed.
# tesseract is a peer to measure against, never part of the product: it is
# installed here with apt-get when missing. OCR_BENCH_BUILD=DIR takes the
# programs from that build (default build/test), building the few targets
# needed. OCR_BENCH_KEEP=DIR keeps the texts of the tuning pages there (ours,
# tesseract's, the book's) for study; the held-out pages' are not kept.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${OCR_BENCH_BUILD:-$root/build/test}
book=1
args=()
usage() { echo "usage: tools/ocr-benchmark.sh [--text-only] SET_FOLDER|SCAN.pdf ..." >&2; exit 2; }
for arg in "$@"; do
  case $arg in
    --text-only) book=0 ;;
    --epub) ;; # the book road is always taken now
    -*) usage ;;
    *) args+=("$arg") ;;
  esac
done
[ ${#args[@]} -gt 0 ] || usage
for arg in "${args[@]}"; do
  if [ -d "$arg" ]; then
    [ -f "$arg/index.tsv" ] || { echo "ocr-benchmark: $arg/index.tsv is missing" >&2; exit 1; }
  else
    [ -f "$arg" ] || { echo "ocr-benchmark: $arg is missing" >&2; exit 1; }
    [ -f "${arg%.pdf}.txt" ] || { echo "ocr-benchmark: ${arg%.pdf}.txt (the truth) is missing" >&2; exit 1; }
  fi
done

if ! command -v tesseract >/dev/null || [ ! -e /usr/share/tesseract-ocr/5/tessdata/eng.traineddata ]; then
  echo "ocr-benchmark: installing tesseract to measure against" >&2
  apt-get install -y -q tesseract-ocr tesseract-ocr-eng >/dev/null
fi
for program in pdfimages pdfinfo python3 tesseract taskset /usr/bin/time; do
  command -v "$program" >/dev/null || { echo "ocr-benchmark: $program is missing" >&2; exit 1; }
done
if [ "$book" = 1 ]; then
  command -v java >/dev/null && [ -f /usr/share/java/epubcheck.jar ] ||
    { echo "ocr-benchmark: epubcheck (java -jar /usr/share/java/epubcheck.jar) is missing" >&2; exit 1; }
fi

[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target OrvantOCRConsole ocr_installer ocr-host pdfmodel-tool >/dev/null
plugin=$build/app/libOrvantOCRConsole.so
host=$build/tools/ocr-host/ocr-host
tool=$build/tools/pdfmodel-tool/pdfmodel-tool
bench=$root/tools/ocr-bench.py

work=$(mktemp -d "${TMPDIR:-/tmp}/ocr-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data
"$root/tools/install-ocr-data.sh" "$build" >/dev/null
data=$XDG_DATA_HOME/TarnwickOCRHelper/
export XDG_STATE_HOME=$work/state
log=$XDG_STATE_HOME/TarnwickOCRHelper/OrvantOCRLog.txt

python3 "$bench" pages "$work" "${args[@]}"
# id, image, resolution of every page, in the set's order.
mapfile -t images < <(awk -F'\t' 'NR == 1 { for (i = 1; i <= NF; ++i) c[$i] = i; next }
  { print $c["id"] "\t" $c["image"] "\t" $c["ppi"] }' "$work/pages.tsv")
awk -F'\t' 'NR == 1 { for (i = 1; i <= NF; ++i) c[$i] = i; next } { print $c["id"]; print $c["scan"]; print $c["image"]; print $c["ppi"] }' \
  "$work/pages.tsv" >"$work/books.list"
count=${#images[@]}
processors=$(nproc)
load=$(cut -d' ' -f1-3 /proc/loadavg)

# timed NAME PAGES COMMAND...: wall and processor seconds into times.tsv.
timed() {
  local name=$1 n=$2
  shift 2
  /usr/bin/time -f '%e %U %S' -o "$work/time" "$@"
  read -r wall user system <"$work/time"
  printf '%s\t%s\t%s\t%s\n' "$name" "$wall" "$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')" "$n" \
    >>"$work/times.tsv"
}

ours() {
  local cpus=$1 label=$2 list=() entry
  for entry in "${images[@]}"; do
    IFS=$'\t' read -r _ image _ <<<"$entry"
    list+=("$image")
  done
  rm -f "$log"
  timed "ours, $label cores" "$count" taskset -c "$cpus" env ORVANT_OCR_STAGE_TIMES=1 TMPDIR="$work" \
    "$host" --plugin "$plugin" --format 3 --rotate --libdir "$data" --output "$work/ours.raw" --pages "${list[@]}" \
    >"$work/ours.log" 2>&1 ||
    { echo "ocr-benchmark: ocr-host failed:" >&2; tail -5 "$work/ours.log" >&2; exit 1; }
}

tesseract_pages() {
  local cpus=$1 label=$2 jobs=$3 entry
  mkdir -p "$work/tess"
  for entry in "${images[@]}"; do printf '%s\n' "$entry" | tr '\t' '\n'; done >"$work/tess.list"
  timed "tesseract, $label cores" "$count" taskset -c "$cpus" xargs -a "$work/tess.list" -d '\n' -n 3 -P "$jobs" \
    sh -c 'OMP_THREAD_LIMIT=1 tesseract "$2" "$0/tess/$1" --dpi "$3" -l eng >/dev/null 2>&1 ||
      { echo "ocr-benchmark: tesseract failed on $2" >&2; exit 255; }' "$work"
}

all_cpus=0-$((processors - 1))
echo "ocr-benchmark: $count pages; $processors processors; load $load" >&2
ours "$all_cpus" all
python3 "$bench" split "$work/ours.raw" "$work"
tesseract_pages "$all_cpus" all "$processors"
two_cpus=0-$((processors > 1 ? 1 : 0))
ours "$two_cpus" 2
tesseract_pages "$two_cpus" 2 2

# The plug-in log's timed blocks ("End NAME - hh:mm:ss.mmm'uuu") summed by
# name, and the export from its two lines' time prefixes.
python3 - "$log" "$count" >"$work/stages.txt" <<'EOF'
import re, sys
text = open(sys.argv[1], "rb").read().decode("utf-16", errors="replace")
pages = int(sys.argv[2])
def seconds(h, m, s):
    return int(h) * 3600 + int(m) * 60 + float(s.replace("'", ""))
clock = r"(\d+):(\d\d):(\d\d\.\d{3}'\d{3})"
sums = {}
for m in re.finditer(r"End (.+?) - " + clock, text):
    sums[m.group(1)] = sums.get(m.group(1), 0.0) + seconds(*m.groups()[1:])
marks = {}
for m in re.finditer(clock + r" - (Document export started|Document export completed)", text):
    marks[m.group(4)] = seconds(*m.groups()[:3])
if len(marks) == 2:
    sums["Export"] = marks["Document export completed"] - marks["Document export started"]
print("Our stages on 2 cores, seconds a page (the log's timed blocks; stages nest):")
print("  ".join(f"{k} {v / pages:.2f}" for k, v in sums.items()))
EOF

# One page's book, with its own copy of the plug-in's data (its log
# included), so that pages convert side by side. A one-page scan is
# converted as it is; a page of a longer one is wrapped anew by img2pdf.
book_page() {
  local id=$1 single=$2 image=$3 ppi=$4 picture
  cp -r "$XDG_DATA_HOME" "$work/books/$id.data"
  if [ "$single" = - ]; then
    single=$work/books/$id.pdf
    img2pdf -o "$single" "$image" 2>/dev/null || { echo "ocr-benchmark: img2pdf failed on $image" >&2; return 255; }
  fi
  XDG_DATA_HOME=$work/books/$id.data ORVANT_OCR_PLUGIN=$plugin "$tool" convert "$single" "$work/books/$id.epub" \
    >"$work/books/$id.log" 2>&1 ||
    { echo "ocr-benchmark: pdfmodel-tool convert failed on $id:" >&2; tail -5 "$work/books/$id.log" >&2; return 255; }
  rm -rf "$work/books/$id.data"
  java -jar /usr/share/java/epubcheck.jar "$work/books/$id.epub" >"$work/books/$id.check" 2>&1 ||
    { echo "ocr-benchmark: epubcheck rejects the book of $id:" >&2; grep -E "ERROR|FATAL" "$work/books/$id.check" | head -5 >&2
      return 255; }
  python3 "$bench" book "$work/books/$id.epub" "$work" "$id"
  for picture in "$work/book/$id.pict"/*; do
    [ -e "$picture" ] || continue
    OMP_THREAD_LIMIT=1 tesseract "$picture" "${picture%.*}" --dpi "$ppi" -l eng >/dev/null 2>&1 || : >"${picture%.*}.txt"
  done
}

if [ "$book" = 1 ]; then
  mkdir -p "$work/books" "$work/book"
  export work plugin tool bench XDG_DATA_HOME
  export -f book_page
  xargs -a "$work/books.list" -d '\n' -n 4 -P "$processors" bash -c 'book_page "$@"' _
fi

echo "ocr-benchmark: $count pages; $processors processors; load before the runs $load, after $(cut -d' ' -f1-3 /proc/loadavg)"
python3 "$bench" report "$work"

if [ -n "${OCR_BENCH_KEEP:-}" ]; then
  mkdir -p "$OCR_BENCH_KEEP"
  awk -F'\t' 'NR == 1 { for (i = 1; i <= NF; ++i) c[$i] = i; next } $c["held_out"] != "yes" { print $c["id"] }' \
    "$work/pages.tsv" | while read -r id; do
    for road in truth ours tess book; do
      [ -f "$work/$road/$id.txt" ] && cp "$work/$road/$id.txt" "$OCR_BENCH_KEEP/$id.$road.txt"
    done
    [ -f "$work/books/$id.epub" ] && cp "$work/books/$id.epub" "$OCR_BENCH_KEEP/$id.epub"
  done
  echo "ocr-benchmark: the tuning pages' texts are in $OCR_BENCH_KEEP"
fi
