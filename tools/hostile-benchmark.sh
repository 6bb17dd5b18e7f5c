#!/bin/bash
# Memory and time of pdfmodel-tool convert on hostile files, measured with
# /usr/bin/time -v: a content bomb (Flate-compressed blanks), forms nested
# 2,000 and 4,000 deep, a page of 40 JBIG2 images that loop the decoder,
# script links, a million-point page, an image past the pixel cap, the
# longest output name and an output named as its input.
# Each must end well under 1 GB and 30 s in the sanitizer build, with the
# sound result (a book, or a clear refusal), and the 4,000-level file must
# end without a crash under `ulimit -v 2097152` in the normal build.
#   tools/hostile-benchmark.sh [SANITIZER-BUILD [NORMAL-BUILD]]
# (defaults build/asan and build/test, both built beforehand).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
asan=$(realpath "${1:-$root/build/asan}")
normal=$(realpath "${2:-$root/build/test}")
tool=$asan/tools/pdfmodel-tool/pdfmodel-tool
plain=$normal/tools/pdfmodel-tool/pdfmodel-tool
for t in "$tool" "$plain"; do [ -x "$t" ] || { echo "missing $t: build it first" >&2; exit 2; }; done

work=$(mktemp -d "${TMPDIR:-/tmp}/hostile-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import sys, zlib
work = sys.argv[1]

def pdf(path, page_content, resources=b"<< >>", extra=(), content_dict=b"", box=b"[0 0 200 100]"):
    # extra: (dict, data) streams numbered from 5 on.
    objs = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            b"<< /Type /Page /Parent 2 0 R /MediaBox " + box + b" /Contents 4 0 R /Resources " + resources + b" >>",
            (b"<< " + content_dict + b" >>", page_content)]
    objs += list(extra)
    out = bytearray(b"%PDF-1.5\n")
    offsets = []
    for i, o in enumerate(objs, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % i
        if isinstance(o, tuple):
            d, data = o
            out += d[:-2] + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"
        else:
            out += o
        out += b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
    for off in offsets:
        out += b"%010d 00000 n \n" % off
    out += b"trailer << /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, xref)
    open(path, "wb").write(out)

font = b"<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>"
text = b"BT /F1 12 Tf 10 50 Td (Hostile) Tj ET\n"

# 1 GiB of blanks after a line of text, Flate-compressed (about 1 MB).
z = zlib.compressobj(9)
bomb = z.compress(text)
chunk = b" " * (1 << 20)
for _ in range(1024):
    bomb += z.compress(chunk)
bomb += z.flush()
pdf(f"{work}/bomb.pdf", bomb, font, content_dict=b"/Filter /FlateDecode")

# Forms nested n deep, each drawing the next and a line of text.
for n in (2000, 4000):
    forms = []
    for k in range(n):
        nxt = b"/XObject << /N %d 0 R >>" % (6 + k) if k + 1 < n else b""
        forms.append((b"<< /Type /XObject /Subtype /Form /BBox [0 0 200 100] /Resources << " + nxt +
                      b" /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>",
                      text + (b"/N Do" if k + 1 < n else b"")))
    pdf(f"{work}/nested-{n}.pdf", b"/N Do", b"<< /XObject << /N 5 0 R >> >>", forms)

# 40 JBIG2 images whose MMR data loops poppler's decoder.
loop = bytes([0x00, 0x00, 0x00, 0x00, 0x30, 0x00, 0x01, 0x00, 0x00, 0x00, 0x13, 0x00, 0x00, 0x00, 0x18, 0x00,
              0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
              0x00, 0x01, 0x27, 0x00, 0x01, 0x00, 0x00, 0x00, 0x38, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00,
              0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x72, 0x65, 0x61, 0x6d, 0x0a])
images = [(b"<< /Type /XObject /Subtype /Image /Width 24 /Height 16 /ColorSpace /DeviceGray /BitsPerComponent 1 "
           b"/Filter /JBIG2Decode >>", loop) for _ in range(40)]
names = b" ".join(b"/I%d %d 0 R" % (i, 5 + i) for i in range(40))
draw = text + b"".join(b"q 24 0 0 16 %d %d cm /I%d Do Q\n" % (i % 8 * 25, i // 8 * 20, i) for i in range(40))
pdf(f"{work}/jbig2-loops.pdf", draw, b"<< /XObject << " + names + b" >> " + font[2:-2] + b" >>", images)

# Links with script targets over text.
pdf(f"{work}/links.pdf", text, font)

# A page a million points wide whose second word lies past the range of a
# page's places, and a 1-bit image of 36 million pixels beside a line.
pdf(f"{work}/wide.pdf", text + b"BT /F1 12 Tf 500000 50 Td (Far) Tj ET\n", font, box=b"[0 0 1000000 100]")
big = (b"<< /Type /XObject /Subtype /Image /Width 6000 /Height 6000 /ColorSpace /DeviceGray /BitsPerComponent 1 "
       b"/Filter /FlateDecode >>", zlib.compress(b"\x55" * (6000 * 750), 9))
pdf(f"{work}/big-image.pdf", text + b"q 100 0 0 50 0 0 cm /I Do Q\n",
    b"<< /XObject << /I 5 0 R >> " + font[2:-2] + b" >>", [big])
PY
# The links fixture gets its annotations by hand; qpdf mends the offsets.
python3 - "$work/links.pdf" <<'PY'
import sys, re
path = sys.argv[1]
data = open(path, "rb").read()
annots = b" /Annots [<< /Type /Annot /Subtype /Link /Rect [5 45 100 65] /A << /S /URI /URI (javascript:alert\\(1\\)) >> >> << /Type /Annot /Subtype /Link /Rect [5 20 100 40] /A << /S /URI /URI (VBScript:msgbox) >> >>]"
data = data.replace(b"/Contents 4 0 R", b"/Contents 4 0 R" + annots, 1)
open(path + ".tmp", "wb").write(data)
PY
qpdf "$work/links.pdf.tmp" "$work/links.pdf" 2>/dev/null; rm -f "$work/links.pdf.tmp"

export ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$root/tools/lsan.supp
failed=0
# run NAME EXPECTED-STATUS COMMAND...: the peak memory and wall time of one run.
run() {
  local name=$1 expected=$2
  shift 2
  /usr/bin/time -v -o "$work/time.txt" "$@" >"$work/out.txt" 2>&1
  local status=$?
  local kb secs
  kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
  secs=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time.txt" | awk -F: '{ if (NF == 3) print $1*3600+$2*60+$3; else print $1*60+$2 }')
  local verdict=ok
  if [ "$status" != "$expected" ] || [ "$kb" -gt 1000000 ] || awk "BEGIN {exit !($secs >= 30)}"; then
    verdict=FAILED; failed=1
  fi
  printf '%-28s status %3s (want %s)  %6d MB  %6.2f s  %s\n' "$name" "$status" "$expected" "$((kb / 1024))" "$secs" \
    "$verdict"
  [ "$verdict" = ok ] || tail -n 5 "$work/out.txt"
}
cd "$work"
run "content bomb" 0 "$tool" convert bomb.pdf bomb.epub
run "forms nested 2,000 deep" 0 "$tool" convert nested-2000.pdf nested-2000.epub
run "forms nested 4,000 deep" 0 "$tool" convert nested-4000.pdf nested-4000.mobi
run "40 looping JBIG2 images" 0 "$tool" convert jbig2-loops.pdf jbig2-loops.epub
run "script links" 0 "$tool" convert links.pdf links.epub
if unzip -p links.epub 'OEBPS/Text/*' | grep -qi 'script:'; then echo "script link in the book: FAILED"; failed=1; fi
# said: run NAME WORDS: the last run's messages hold WORDS.
said() { grep -q "$2" "$work/out.txt" || { echo "$1: no notice \"$2\": FAILED"; failed=1; }; }
run "a million-point page" 0 "$tool" convert wide.pdf wide.epub
said "a million-point page" "characters placed farther than 32767 points"
run "a 36-megapixel image" 0 "$tool" convert big-image.pdf big-image.epub
said "a 36-megapixel image" "an image larger than 25 million pixels was left out"
long=$(printf 'x%.0s' $(seq 250)).epub
run "a 255-byte output name" 0 "$tool" convert links.pdf "$long"
cp links.pdf same.epub
run "output named as its input" 5 "$tool" convert same.epub same.epub
cmp -s links.pdf same.epub || { echo "the input was changed: FAILED"; failed=1; }
run "4,000 deep, ulimit -v 2 GiB" 0 bash -c "ulimit -v 2097152 && exec '$plain' convert nested-4000.pdf limited.epub"
exit $failed
