#!/bin/bash
# Whether a build of pdfmodel-tool still makes the same books (or Word,
# Excel, RTF files) as an earlier one. `record` converts each PDF and keeps
# the output, a book unpacked, with the book identifier (a fresh UUID per
# book) and any dates set aside, in a folder; `check` converts them again and
# compares file by file, lists the PDFs whose outputs differ and exits 1 if
# there is one.
#   tools/compare-books.sh record|check BOOKS-FOLDER TOOL FILE.pdf|FOLDER...
# A folder stands for the PDFs in it (not in its subfolders); PDFs are told
# apart by their file names. COMPARE_BOOKS_OPTIONS adds options to every
# conversion (say "--threads 1" or "--ocr always"). COMPARE_BOOKS_FORMAT
# (epub, mobi, doc, xls, rtf, html or txt; default epub) is the output: the
# formats other than EPUB keep their dates in places a text edit cannot
# reach, so those conversions run at one fixed wall-clock time (faketime).
# A conversion that fails is kept as such.
set -euo pipefail
usage() { echo "usage: tools/compare-books.sh record|check BOOKS-FOLDER TOOL FILE.pdf|FOLDER..." >&2; exit 2; }
[ $# -ge 4 ] || usage
mode=$1 books=$2 tool=$3
shift 3
case $mode in record | check) ;; *) usage ;; esac
[ -x "$tool" ] || { echo "compare-books: $tool is not a program" >&2; exit 2; }
command -v unzip >/dev/null || { echo "compare-books: unzip is missing" >&2; exit 1; }
format=${COMPARE_BOOKS_FORMAT:-epub}
case $format in epub | mobi | doc | xls | rtf | html | txt) ;; *) echo "compare-books: no format $format" >&2; exit 2 ;; esac
clock=()
if [ "$format" != epub ]; then
  command -v faketime >/dev/null || { echo "compare-books: faketime is missing" >&2; exit 1; }
  # Timeouts and waits keep the real monotonic clock.
  clock=(env FAKETIME_DONT_FAKE_MONOTONIC=1 faketime -f "2020-01-02 03:04:05")
fi
pdfs=()
for arg in "$@"; do
  if [ -d "$arg" ]; then
    while IFS= read -r -d '' f; do pdfs+=("$f"); done < <(find -L "$arg" -maxdepth 1 -type f -name '*.pdf' -print0 | sort -z)
  else
    pdfs+=("$arg")
  fi
done
work=$(mktemp -d "${TMPDIR:-/tmp}/compare-books-XXXXXX")
trap 'rm -rf "$work"' EXIT
read -r -a options <<<"${COMPARE_BOOKS_OPTIONS:-}"

# Converts $1 and unpacks the book (or keeps the output) in folder $2 with
# the identifier and dates replaced.
unpack() {
  local pdf=$1 into=$2
  mkdir -p "$into"
  if ! "${clock[@]}" "$tool" convert "$pdf" "$work/book.$format" "${options[@]}" >/dev/null 2>&1; then
    echo failed >"$into/failed"
    return
  fi
  if [ "$format" != epub ]; then
    mv "$work/book.$format" "$into/output.$format"
    return
  fi
  unzip -q -o "$work/book.epub" -d "$into"
  rm -f "$work/book.epub"
  find "$into" -type f \( -name '*.opf' -o -name '*.ncx' -o -name '*.xhtml' -o -name '*.html' \) -exec \
    sed -i -E -e 's/urn:uuid:[0-9A-Fa-f-]+/urn:uuid:ID/g' \
      -e 's#(<dc:date[^>]*>)[^<]*#\1DATE#g' -e 's#(property="dcterms:modified">)[^<]*#\1DATE#g' {} +
}

mkdir -p "$books"
differ=0 same=0
for pdf in "${pdfs[@]}"; do
  name=$(basename "$pdf")
  if [ "$mode" = record ]; then
    rm -rf "${books:?}/$name"
    unpack "$pdf" "$books/$name"
    echo "recorded: $name"
    continue
  fi
  [ -d "$books/$name" ] || { echo "compare-books: no book recorded for $name" >&2; exit 2; }
  rm -rf "$work/new"
  unpack "$pdf" "$work/new"
  if diff -r -q "$books/$name" "$work/new" >"$work/diff"; then
    same=$((same + 1))
  else
    differ=$((differ + 1))
    echo "differs: $pdf"
    sed 's/^/  /' "$work/diff" | head -5
  fi
done
[ "$mode" = record ] && exit 0
echo "$same the same, $differ different"
[ "$differ" = 0 ]
