#!/bin/bash
# Pages per second of the element walk next to pdftotext on the same file:
# the walk alone (pdfl_walk_bench: open, acquire and walk every page) and
# pdfmodel-tool tree over every page (the walk plus printing every
# character). The walk should stay within 3x of pdftotext's time.
#   tools/pdfl-benchmark.sh [FILE.pdf]
# Without a file, a 400-page text-heavy PDF is generated into a private
# temporary folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PDFL_BENCH_BUILD:-$root/build/pdfl-bench}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANT_PDFL_BENCH=ON >/dev/null
cmake --build "$build" --target pdfmodel-tool pdfl_walk_bench >/dev/null
tool=$build/tools/pdfmodel-tool/pdfmodel-tool
bench=$build/tests/platform/pdfl/core/pdfl_walk_bench

work=$(mktemp -d "${TMPDIR:-/tmp}/pdfl-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
pdf=${1:-}
if [ -z "$pdf" ]; then
  pdf=$work/large.pdf
  python3 - "$pdf" <<'PY'
import sys
pages, objects = 400, []
def add(body):
    objects.append(body)
    return len(objects)
catalog = add(None)
tree = add(None)
font = add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
kids = []
words = b"the quick brown fox jumps over a lazy dog while seven wizards quietly hex".split()
for p in range(pages):
    lines = [b"BT /F1 9 Tf 50 760 Td 11 TL"]
    for n in range(60):
        ws = [words[(p * 7 + n * 3 + k) % len(words)] for k in range(12)]
        lines.append(b"[(" + b" ".join(ws[:6]) + b") -120 (" + b" ".join(ws[6:]) + b")] TJ T*")
    lines.append(b"ET 0.5 w 50 40 m 550 40 l S q 0 0 1 rg 50 30 500 4 re f Q")
    data = b"\n".join(lines)
    content = add(b"<< /Length %d >>\nstream\n" % len(data) + data + b"\nendstream")
    kids.append(add(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 %d 0 R >> >> /Contents %d 0 R >>" % (font, content)))
objects[catalog - 1] = b"<< /Type /Catalog /Pages 2 0 R >>"
objects[tree - 1] = b"<< /Type /Pages /Kids [" + b" ".join(b"%d 0 R" % k for k in kids) + b"] /Count %d >>" % pages
out, offsets = bytearray(b"%PDF-1.7\n"), []
for i, body in enumerate(objects):
    offsets.append(len(out))
    out += b"%d 0 obj\n" % (i + 1) + body + b"\nendobj\n"
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
for o in offsets:
    out += b"%010d 00000 n \n" % o
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
open(sys.argv[1], "wb").write(out)
PY
fi

pages=$("$tool" info "$pdf" | sed -n 's/^Pages: //p')
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }
seconds() { local start end; start=$(date +%s.%N); "$@" >/dev/null; end=$(date +%s.%N); calc "$end - $start"; }
# Best of three runs of each, so that a busy machine disturbs less.
best() { local b=999999 t; for _ in 1 2 3; do t=$(seconds "$@"); b=$(calc "($t < $b) ? $t : $b"); done; echo "$b"; }
walk=$(best "$bench" "$pdf")
tree=$(best "$tool" tree "$pdf" all)
text=$(best pdftotext "$pdf" -)
rate() { calc "$pages / $1"; }
printf 'pages: %d\n' "$pages"
printf 'element walk:       %7.3f s, %8.1f pages/s\n' "$walk" "$(rate "$walk")"
printf 'pdfmodel-tool tree: %7.3f s, %8.1f pages/s\n' "$tree" "$(rate "$tree")"
printf 'pdftotext:          %7.3f s, %8.1f pages/s\n' "$text" "$(rate "$text")"
printf 'walk / pdftotext:   %.2fx (target: at most 3x); tree / pdftotext: %.2fx\n' \
  "$(calc "$walk / $text")" "$(calc "$tree / $text")"
