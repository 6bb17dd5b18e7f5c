#!/bin/bash
# Fidelity of every output format on the development corpus of real PDFs:
# per file, the share of pdftotext's text each format keeps in order (EPUB,
# Mobi through calibre, .doc and .rtf through LibreOffice, .txt, .html, the
# .xls's cells), tables found against tables counted by eye, cells right in
# the tables written down by eye, and epubcheck. Every third file is held out
# of tuning and reported apart. Run it before and after a change to the
# layout or the writers.
#   tools/fidelity-benchmark.sh [NAME...]
# FIDELITY_TOOL=path measures that pdfmodel-tool instead of building one;
# FIDELITY_CORPUS=dir reads the corpus there (made when missing);
# FIDELITY_JOBS=N converts N files at once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
corpus=${FIDELITY_CORPUS:-$root/build/dev-corpus}
tool=${FIDELITY_TOOL:-}
if [ -z "$tool" ]; then
  build=$root/build/fidelity-bench
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target pdfmodel-tool >/dev/null
  tool=$build/tools/pdfmodel-tool/pdfmodel-tool
fi
[ -x "$tool" ] || { echo "fidelity-benchmark: $tool is not a program" >&2; exit 1; }
ls "$corpus"/[0-9][0-9]-*.pdf >/dev/null 2>&1 || bash "$root/tools/make-dev-corpus.sh" "$corpus" >/dev/null
jobs=()
[ -n "${FIDELITY_JOBS:-}" ] && jobs=(--jobs "$FIDELITY_JOBS")
exec python3 "$root/tools/fidelity-benchmark.py" --tool "$tool" --corpus "$corpus" "${jobs[@]}" "$@"
