#!/bin/bash
# Builds the fidelity development corpus: real PDFs from Debian packages,
# chosen for the variety of their producers (pdfTeX, XeTeX, LuaTeX, groff,
# Apache FOP, Ghostscript, Sphinx, Doxygen, ReportLab, cairo, Chromium,
# LibreOffice, Acrobat Distiller) and of their tables and columns.
#   tools/make-dev-corpus.sh [OUT]        (default build/dev-corpus)
# tools/dev-corpus/list.tsv names each file: the package it comes from, the
# file in it (or a `make:` recipe below, where no package ships a PDF of that
# producer and the script makes one from a packaged source text) and the pages
# kept (`qpdf --pages`, which copies the pages' content untouched). The files
# are written as OUT/NN-name.pdf in the list's order; the benchmark keeps
# every third of them out of tuning by that number.
# Packages are fetched with `apt-get download` into a private temporary
# folder (so it needs the network) and removed afterwards.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
list=$root/tools/dev-corpus/list.tsv
out=${1:-$root/build/dev-corpus}
for program in apt-get dpkg-deb qpdf groff ps2pdf pdftocairo xsltproc fop chromium soffice; do
  command -v "$program" >/dev/null || { echo "make-dev-corpus: $program is missing" >&2; exit 1; }
done
docbook_xsl=/usr/share/xml/docbook/stylesheet/docbook-xsl
[ -f "$docbook_xsl/fo/docbook.xsl" ] || { echo "make-dev-corpus: docbook-xsl is missing" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/dev-corpus-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$out" "$work/debs" "$work/tree" "$work/make"

# shellcheck disable=SC2046
packages=$(grep -v '^#' "$list" | cut -f2 | sort -u)
# shellcheck disable=SC2086
(cd "$work/debs" && apt-get download $packages >/dev/null 2>&1) || { echo "make-dev-corpus: apt-get download failed" >&2; exit 1; }
for deb in "$work"/debs/*.deb; do dpkg-deb -x "$deb" "$work/tree"; done
tree=$work/tree
man=$tree/usr/share/man

# The recipes for producers no package ships a PDF of. Each writes $2.
make_pdf() {
  local recipe=$1 target=$2 dir=$work/make/$1
  mkdir -p "$dir"
  case $recipe in
    fop-docbook)
      xsltproc --nonet -o "$dir/doc.fo" "$docbook_xsl/fo/docbook.xsl" "$docbook_xsl/roundtrip/specifications.xml" 2>/dev/null
      fop -q -fo "$dir/doc.fo" -pdf "$target" >/dev/null 2>&1 ;;
    fop-borders) fop -q -fo "$tree/usr/share/doc/fop/examples/fo/tables/borders.fo" -pdf "$target" >/dev/null 2>&1 ;;
    fop-background) fop -q -fo "$tree/usr/share/doc/fop/examples/fo/tables/background.fo" -pdf "$target" >/dev/null 2>&1 ;;
    man-gropdf) zcat "$man/man7/signal.7.gz" | groff -t -man -Tpdf > "$target" ;;
    man-ps2pdf)
      zcat "$man/man7/ascii.7.gz" "$man/man7/units.7.gz" | groff -t -man -Tps > "$dir/man.ps"
      ps2pdf "$dir/man.ps" "$target" ;;
    man-cairo)
      zcat "$man/man4/mouse.4.gz" | groff -t -man -Tpdf > "$dir/man.pdf"
      pdftocairo -pdf "$dir/man.pdf" "$target" ;;
    handbook-chromium)
      chromium --headless --no-sandbox --disable-gpu --no-pdf-header-footer --user-data-dir="$dir/profile" \
        --print-to-pdf="$target" "file://$tree/usr/share/doc/debian-handbook/html/en-US/sect.ldap-directory.html" \
        >/dev/null 2>&1 ;;
    handbook-libreoffice)
      cp "$tree/usr/share/doc/debian-handbook/html/en-US/sect.selinux.html" "$dir/selinux.html"
      soffice -env:UserInstallation="file://$dir/profile" --headless --convert-to pdf:writer_web_pdf_Export \
        --outdir "$dir" "$dir/selinux.html" >/dev/null 2>&1
      mv "$dir/selinux.pdf" "$target" ;;
    *) echo "make-dev-corpus: no recipe $recipe" >&2; return 1 ;;
  esac
}

n=0
while IFS=$'\t' read -r name _package source pages _what; do
  case $name in '#'* | '') continue ;; esac
  n=$((n + 1))
  target=$out/$(printf '%02d' "$n")-$name.pdf
  whole=$work/$name.pdf
  case $source in
    make:*) make_pdf "${source#make:}" "$whole" ;;
    *) if [ -f "$tree$source.gz" ]; then gzip -dc "$tree$source.gz" > "$whole"; else cp "$tree$source" "$whole"; fi ;;
  esac
  [ -s "$whole" ] || { echo "make-dev-corpus: $name was not made" >&2; exit 1; }
  if [ "$pages" = all ]; then
    cp "$whole" "$target"
  else
    qpdf --warning-exit-0 "$whole" --pages . "$pages" -- "$target"
  fi
  echo "$(basename "$target"): $(pdfinfo "$target" | awk -F': *' '/^Pages/ {p = $2} /^Producer/ {q = $2} END {print p " pages, " q}')"
done < "$list"
echo "make-dev-corpus: $n files in $out"
