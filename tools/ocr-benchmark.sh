#!/bin/bash
# Usage: tools/ocr-benchmark.sh [--epub] SCAN.pdf [SCAN.pdf ...]
#
# Our OCR next to tesseract's on the same scanned pages in the same run:
# pages per second and character error rate of both (tools/ocr-cer's, over
# the whole document, against SCAN.txt, the truth tools/make-scans.sh writes
# beside each scan), the processor count, and where our time goes.
#   default  the page images come out with `pdfimages -png` (their resolution
#            written into the PNG, as the converter knows it); ocr-host loads
#            the OCR plug-in and reads every page of the scan in one run as
#            text, with orientation retries as the converter allows them;
#            our stage times come from the plug-in's log.
#   --epub   `pdfmodel-tool convert SCAN.pdf out.epub` with default settings
#            (OCR mode automatic), rendering included; the book must pass
#            epubcheck; its CER is read from the book's chapters.
# tesseract reads the same page images page after page (`tesseract PAGE out
# -l eng`, its default threads). It is a peer to measure against, never part
# of the product: installed here with apt-get when missing.
# OCR_BENCH_TESS_THREADS=N caps tesseract's OpenMP threads (OMP_THREAD_LIMIT):
# on a machine busy with other work its default threads spin and crawl.
# The plug-in's data goes into a private data folder through
# tools/install-ocr-data.sh. OCR_BENCH_BUILD=DIR takes the programs from that
# build (default build/test), building the few targets needed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${OCR_BENCH_BUILD:-$root/build/test}
epub=0
scans=()
for arg in "$@"; do
  case $arg in
    --epub) epub=1 ;;
    -*) echo "usage: tools/ocr-benchmark.sh [--epub] SCAN.pdf [SCAN.pdf ...]" >&2; exit 2 ;;
    *) scans+=("$arg") ;;
  esac
done
[ ${#scans[@]} -gt 0 ] || { echo "usage: tools/ocr-benchmark.sh [--epub] SCAN.pdf [SCAN.pdf ...]" >&2; exit 2; }
for scan in "${scans[@]}"; do
  [ -f "$scan" ] || { echo "ocr-benchmark: $scan is missing" >&2; exit 1; }
  [ -f "${scan%.pdf}.txt" ] || { echo "ocr-benchmark: ${scan%.pdf}.txt (the truth) is missing" >&2; exit 1; }
done

if ! command -v tesseract >/dev/null || [ ! -e /usr/share/tesseract-ocr/5/tessdata/eng.traineddata ]; then
  echo "ocr-benchmark: installing tesseract to measure against" >&2
  apt-get install -y -q tesseract-ocr tesseract-ocr-eng >/dev/null
fi
for program in pdfimages pdfinfo python3 tesseract; do
  command -v "$program" >/dev/null || { echo "ocr-benchmark: $program is missing" >&2; exit 1; }
done
if [ "$epub" = 1 ]; then
  command -v java >/dev/null && [ -f /usr/share/java/epubcheck.jar ] ||
    { echo "ocr-benchmark: epubcheck (java -jar /usr/share/java/epubcheck.jar) is missing" >&2; exit 1; }
fi

targets=(OrvantOCRConsole ocr_installer)
if [ "$epub" = 1 ]; then targets+=(pdfmodel-tool); else targets+=(ocr-host); fi
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target "${targets[@]}" >/dev/null
plugin=$build/app/libOrvantOCRConsole.so
host=$build/tools/ocr-host/ocr-host
tool=$build/tools/pdfmodel-tool/pdfmodel-tool

work=$(mktemp -d "${TMPDIR:-/tmp}/ocr-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data
"$root/tools/install-ocr-data.sh" "$build" >/dev/null
data=$XDG_DATA_HOME/TarnwickOCRHelper/

now() { date +%s.%N; }
# The CER of the whole document, pages joined: the converter's book has
# one chapter for all pages, so page by page would not line up.
cer() {
  python3 - "$root/tools/ocr-cer" "$1" "$2" <<'EOF'
import importlib.machinery, sys
ocr_cer = importlib.machinery.SourceFileLoader("ocr_cer", sys.argv[1]).load_module()
reference = ocr_cer.normalise("\n".join(ocr_cer.read_pages(sys.argv[2])))
recognised = ocr_cer.normalise("\n".join(ocr_cer.read_pages(sys.argv[3])))
print(f"{ocr_cer.rate(ocr_cer.levenshtein(reference, recognised), len(reference)):.2f}")
EOF
}

# Writes the scan's page images as $1/p-NNN.png with their resolution, one
# image a page (as make-scans makes them).
extract_pages() {
  local scan=$1 folder=$2
  mkdir -p "$folder"
  pdfimages -png "$scan" "$folder/p"
  pdfimages -list "$scan" | awk 'NR > 2 { print $13, $14 }' >"$folder/ppi"
  python3 - "$folder" <<'EOF'
import glob, struct, sys, zlib
folder = sys.argv[1]
ppi = [line.split() for line in open(folder + "/ppi")]
for path, (x, y) in zip(sorted(glob.glob(folder + "/p-*.png")), ppi):
    data = open(path, "rb").read()
    chunks, at = [], 8
    while at < len(data):
        n = struct.unpack(">I", data[at:at + 4])[0]
        chunks.append(data[at:at + 12 + n])
        at += 12 + n
    body = struct.pack(">IIB", round(float(x) / 0.0254), round(float(y) / 0.0254), 1)
    phys = struct.pack(">I", 9) + b"pHYs" + body + struct.pack(">I", zlib.crc32(b"pHYs" + body))
    chunks = [c for c in chunks if c[4:8] != b"pHYs"]
    open(path, "wb").write(data[:8] + chunks[0] + phys + b"".join(chunks[1:]))
EOF
}

# The text creator writes Windows-1252, lines ending in CR LF, and pages
# joined by a bare blank line (a page it could not read is empty);
# ocr-cer wants UTF-8 pages ending in form feeds.
text_pages() {
  python3 - "$1" "$2" <<'EOF'
import sys
text = open(sys.argv[1], encoding="cp1252", errors="replace", newline="").read()
pages = [p.replace("\0", "\r\n") for p in text.replace("\r\n", "\0").split("\n\n")]
open(sys.argv[2], "w", encoding="utf-8").write("".join(p + "\f" for p in pages))
EOF
}

# Sums the plug-in log's timed blocks ("End NAME - hh:mm:ss.mmm'uuu") by
# name, and the export from its two lines' time prefixes.
stage_times() {
  python3 - "$1" <<'EOF'
import re, sys
text = open(sys.argv[1], "rb").read().decode("utf-16", errors="replace")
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
order = ["Document init", "Processing page", "Autorotation", "Localization", "Recognition", "Reading order", "Export"]
print("  ".join(f"{k} {sums[k]:.2f}s" for k in order if k in sums))
EOF
}

results=$work/results
: >"$results"
for scan in "${scans[@]}"; do
  name=$(basename "$scan" .pdf)
  truth=${scan%.pdf}.txt
  pages=$(pdfinfo "$scan" | awk '/^Pages:/ {print $2}')
  images=$work/$name
  extract_pages "$scan" "$images"
  count=$(find "$images" -name 'p-*.png' | wc -l)
  [ "$count" = "$pages" ] || { echo "ocr-benchmark: $scan has $count images on $pages pages" >&2; exit 1; }

  rm -f "$data/OrvantOCRLog.txt"
  if [ "$epub" = 1 ]; then
    book=$work/$name.epub
    start=$(now)
    ORVANT_OCR_PLUGIN=$plugin "$tool" convert "$scan" "$book" >"$work/$name.log" 2>&1 ||
      { echo "ocr-benchmark: pdfmodel-tool convert failed on $scan:" >&2; tail -5 "$work/$name.log" >&2; exit 1; }
    ours_s=$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')
    java -jar /usr/share/java/epubcheck.jar "$book" >"$work/$name.epubcheck" 2>&1 ||
      { echo "ocr-benchmark: epubcheck rejects the book of $scan:" >&2; grep -E 'ERROR|FATAL' "$work/$name.epubcheck" | head -5 >&2; exit 1; }
    ours_cer=$(cer "$truth" "$book")
  else
    list=()
    for png in "$images"/p-*.png; do list+=("$png"); done
    start=$(now)
    ORVANT_OCR_STAGE_TIMES=1 TMPDIR=$work "$host" --plugin "$plugin" --format 3 --rotate --libdir "$data" \
      --output "$work/$name-ours.raw" --pages "${list[@]}" >"$work/$name.log" 2>&1 ||
      { echo "ocr-benchmark: ocr-host failed on $scan:" >&2; tail -5 "$work/$name.log" >&2; exit 1; }
    ours_s=$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')
    text_pages "$work/$name-ours.raw" "$work/$name-ours.txt"
    ours_cer=$(cer "$truth" "$work/$name-ours.txt")
  fi
  [ -f "$data/OrvantOCRLog.txt" ] && stages=$(stage_times "$data/OrvantOCRLog.txt") || stages=""

  : >"$work/$name-tess.txt"
  start=$(now)
  for png in "$images"/p-*.png; do
    env ${OCR_BENCH_TESS_THREADS:+OMP_THREAD_LIMIT=$OCR_BENCH_TESS_THREADS} tesseract "$png" "$work/tess" -l eng >/dev/null 2>&1 || { echo "ocr-benchmark: tesseract failed on $png" >&2; exit 1; }
    python3 -c 'import sys; t = open(sys.argv[1], encoding="utf-8").read().rstrip("\f"); open(sys.argv[2], "a", encoding="utf-8").write(t + "\f")' \
      "$work/tess.txt" "$work/$name-tess.txt"
  done
  tess_s=$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')
  tess_cer=$(cer "$truth" "$work/$name-tess.txt")
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$pages" "$ours_s" "$ours_cer" "$tess_s" "$tess_cer" "$stages" >>"$results"
done

mode="ocr-host, text"
[ "$epub" = 1 ] && mode="pdfmodel-tool convert to EPUB, rendering included; every book passed epubcheck"
threads=${OCR_BENCH_TESS_THREADS:-default}
echo "ocr-benchmark: $mode; $(nproc) processors; tesseract threads $threads; load $(cut -d' ' -f1-3 /proc/loadavg)"
awk -F'\t' '{
  ours = $2 / ($3 > 0 ? $3 : 0.001); tess = $2 / ($5 > 0 ? $5 : 0.001);
  printf "%-16s %2d pages  ours %6.3f pages/s CER %6.2f%%  tesseract %6.3f pages/s CER %6.2f%%  speed %.2fx\n",
         $1, $2, ours, $4, tess, $6, ours / tess;
  if ($7 != "") printf "%-16s ours per stage: %s\n", "", $7;
}' "$results"
