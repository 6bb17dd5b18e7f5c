#!/bin/bash
# The OCR development set: scanned-looking pages of Debian documentation of
# many producers and faces, each with its true text, for tools/ocr-benchmark.sh.
#   tools/make-dev-scans.sh OUTPUT_FOLDER
# Writes OUTPUT_FOLDER/pages/ID.pdf (one scanned page, img2pdf around the
# image) and ID.txt (its truth, ending in a form feed), and
# OUTPUT_FOLDER/index.tsv: one row a page with its source, producer, face,
# page number, degradation, resolution, turn, JPEG quality, and whether it
# is held out.
#
# Held out: a page whose id's SHA-256 (its first eight hex digits as a
# number) is 0, 1 or 2 modulo 10, about 30 % of the set. Those pages are
# never looked at while tuning: the benchmark reports them apart, and a rule
# or constant is judged by its effect on the other pages and then checked on
# them.
#
# Sources (packages fetched with `apt-get download` into a private
# temporary folder; "made here" ones typeset from packaged texts):
#   glpk      glpk-doc, pdfTeX, Computer Modern (the team's prose pages 11-15,
#             grey and 1-bit, as tools/make-scans.sh makes them)
#   licences  groff -ms two columns over /usr/share/common-licenses, Times
#             (the team's pages 1-5, grey and 1-bit, likewise)
#   freefem   freefem-doc, pdfTeX, Computer Modern with small capitals
#   camlidl   camlidl-doc, pdfTeX, Computer Modern, typewriter code
#   gri       gri-pdf-doc, Texinfo, Computer Modern, a contents page
#   why3      why3-doc-pdf, Sphinx, TeX Gyre Termes/Heros, coloured code
#   dblatex   docbook-xsl-doc-pdf, DocBook by dblatex, 7 pt Nimbus Roman
#   doxygen   siscone-doc-pdf, Doxygen LaTeX, Nimbus Sans, coloured links
#   reportlab python-reportlab-doc, ReportLab, Times, Helvetica, Courier
#   prawn     ruby-prawn-doc, Prawn, DejaVu Sans, code on dark boxes
#   mom       groff, the mom macros (gropdf), Times
#   pdfmark   groff, groff with Ghostscript, Times and Courier code
#   automake  groff, gropdf, Times
#   erlang    erlang-doc, DocBook by Apache FOP, Helvetica, Times, Courier
#   palatino  made here: pdflatex over the GNU FDL (base-files) in Palatino
#             (psnfss) with italics, small capitals, angle brackets, items
#             labelled A.-O., a contents list with dot leaders, a framed note
#             and a Courier listing (tools/dev-scan-docs.py latex)
#   writer    made here: LibreOffice Writer's PDF export of the Artistic
#             licence (Liberation Serif, Carlito headings), the BSD notice
#             (DejaVu Sans, 8 pt Carlito) and a shell script (DejaVu Sans
#             Mono) (tools/dev-scan-docs.py html)
# The truth is `pdftotext -raw` of the source page (see scan-lib.sh): every
# source here is set in reading order, the two-column licence pages
# included. Dropped: live-manual-pdf, whose xdvipdfmx pages give pdftotext
# no text to compare with.
# Degradations (scan-lib.sh's scan_degrade): grey JPEG of quality 50 to 85,
# 1-bit G4, a book's gutter shadow, a phone photo's uneven light in colour,
# colour on tinted paper; 200, 300 and 400 dpi; turned by -3 to +3 degrees
# (the team pages keep their own turns of 1 to 3 degrees).
# MAKE_SCANS_TOOL=path uses that pdfmodel-tool instead of building one in
# MAKE_SCANS_BUILD (default build/test).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=tools/scan-lib.sh
. "$root/tools/scan-lib.sh"
out=${1:-}
[ -n "$out" ] || { echo "usage: tools/make-dev-scans.sh OUTPUT_FOLDER" >&2; exit 2; }
scan_require convert identify img2pdf pdftotext pdfinfo pdffonts groff pdflatex soffice python3 sha256sum
kpsewhich mathpazo.sty pplr8r.tfm >/dev/null ||
  { echo "make-dev-scans: LaTeX's Palatino (texlive-fonts-recommended) is missing" >&2; exit 1; }
tool=$(scan_tool "${MAKE_SCANS_BUILD:-$root/build/test}" "${MAKE_SCANS_TOOL:-}")

work=$(mktemp -d "${TMPDIR:-/tmp}/make-dev-scans-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$out/pages"

# Prints the PDF of a source.
source_pdf() {
  case $1 in
    glpk) scan_package_pdf glpk-doc usr/share/doc/glpk-doc/glpk.pdf ;;
    licences) scan_twocol_pdf ;;
    freefem) scan_package_pdf freefem-doc usr/share/doc/freefem-doc/freefem.pdf ;;
    camlidl) scan_package_pdf camlidl-doc usr/share/doc/camlidl/camlidl-1.04.doc.pdf ;;
    gri) scan_package_pdf gri-pdf-doc usr/share/doc/gri/gri.pdf.gz ;;
    why3) scan_package_pdf why3-doc-pdf usr/share/doc/why3-doc-pdf/manual.pdf ;;
    dblatex) scan_package_pdf docbook-xsl-doc-pdf usr/share/doc/docbook-xsl-doc-pdf/doc/reference.pdf.gz ;;
    doxygen) scan_package_pdf siscone-doc-pdf usr/share/doc/siscone-doc-pdf/pdf/refman.pdf.gz ;;
    reportlab) scan_package_pdf python-reportlab-doc usr/share/doc/python-reportlab-doc/reportlab-userguide.pdf ;;
    prawn) scan_package_pdf ruby-prawn-doc usr/share/doc/ruby-prawn/manual.pdf.gz ;;
    mom) scan_package_pdf groff usr/share/doc/groff-base/examples/mom/sample_docs.pdf.gz ;;
    pdfmark) scan_package_pdf groff usr/share/doc/groff-base/pdf/pdfmark.pdf.gz ;;
    automake) scan_package_pdf groff usr/share/doc/groff-base/pdf/automake.pdf.gz ;;
    erlang)
      local folder
      folder=$(scan_package erlang-doc)
      echo "$(ls "$folder"/usr/share/doc/erlang-doc/lib/asn1-*/doc/pdf/asn1-*.pdf)"
      ;;
    palatino)
      if [ ! -f "$work/palatino/fdl.pdf" ]; then
        mkdir -p "$work/palatino"
        python3 "$root/tools/dev-scan-docs.py" latex /usr/share/common-licenses/GFDL-1.3 >"$work/palatino/fdl.tex"
        # Twice, for the contents list.
        for _ in 1 2; do
          (cd "$work/palatino" && pdflatex -interaction=batchmode fdl.tex >/dev/null) ||
            { echo "make-dev-scans: pdflatex failed (see fdl.log)" >&2; exit 1; }
        done
      fi
      echo "$work/palatino/fdl.pdf"
      ;;
    writer)
      if [ ! -f "$work/writer/licences.pdf" ]; then
        mkdir -p "$work/writer"
        python3 "$root/tools/dev-scan-docs.py" html /usr/share/common-licenses/Artistic /usr/share/common-licenses/BSD \
          "$(readlink -f /usr/bin/which)" >"$work/writer/licences.html"
        soffice --headless "-env:UserInstallation=file://$work/writer/profile" --infilter="HTML (StarWriter)" \
          --convert-to pdf:writer_pdf_Export --outdir "$work/writer" "$work/writer/licences.html" >/dev/null 2>&1 ||
          { echo "make-dev-scans: LibreOffice could not export the Writer page" >&2; exit 1; }
      fi
      echo "$work/writer/licences.pdf"
      ;;
    *) echo "make-dev-scans: unknown source $1" >&2; exit 1 ;;
  esac
}

# The pages: source, page, degradation, dpi, JPEG quality ("-" for G4), the
# face most of the page is set in.
pages() {
  local n
  for n in 11 12 13 14 15; do
    printf 'glpk %s grey 300 75 CM\nglpk %s bilevel 300 - CM\n' "$n" "$n"
  done
  for n in 1 2 3 4 5; do
    printf 'licences %s grey 300 75 Times\nlicences %s bilevel 300 - Times\n' "$n" "$n"
  done
  cat <<'EOF'
freefem 12 grey 200 60 CM
freefem 23 bilevel 300 - CM
camlidl 8 grey 300 50 CM
camlidl 13 gutter 300 75 CM
gri 5 grey 300 85 CM
gri 22 bilevel 400 - CM
why3 12 colour 300 80 Times
why3 30 phone 300 70 Courier
why3 45 grey 200 65 Times
dblatex 45 grey 400 85 Times
doxygen 21 colour 300 80 Helvetica
doxygen 60 bilevel 300 - Helvetica
reportlab 6 gutter 300 75 Times
reportlab 12 grey 300 70 Times
reportlab 15 bilevel 300 - Times
reportlab 22 phone 300 70 Times
prawn 20 colour 300 80 DejaVuSans
prawn 10 grey 200 55 DejaVuSans
mom 5 grey 300 75 Times
mom 10 gutter 300 75 Times
pdfmark 3 bilevel 300 - Times
automake 4 grey 400 80 Times
erlang 5 grey 300 70 Helvetica
erlang 11 bilevel 200 - Helvetica
erlang 22 gutter 300 75 Helvetica
palatino 1 grey 300 75 Palatino
palatino 3 bilevel 300 - Palatino
palatino 5 phone 300 70 Palatino
writer 1 grey 300 75 LiberationSerif
writer 2 grey 200 50 DejaVuSans
writer 3 colour 300 80 DejaVuMono
EOF
}

# A number from eight hex digits of the id's SHA-256, starting at digit $2.
id_hash() {
  local h
  h=$(printf '%s' "$1" | sha256sum | cut -c"$2-$(($2 + 7))")
  echo $((16#$h))
}

index=$work/index.tsv
printf 'id\tsource\tproducer\tface\tpage\tdegradation\tdpi\tangle\tquality\theld_out\n' >"$index"
pages | while read -r source page way dpi quality face; do
  pdf=$(source_pdf "$source")
  id=$source-$page-$way
  case $source in
    glpk | licences) angle=$(scan_angle "$page") seed=$page ;;
    *)
      seed=$(($(id_hash "$id" 9) % 100000))
      angle=$(awk -v h="$(id_hash "$id" 17)" 'BEGIN { printf "%.1f", (h % 61 - 30) / 10 }')
      ;;
  esac
  held=no note=
  [ $(($(id_hash "$id" 1) % 10)) -lt 3 ] && held=yes note=", held out"
  png=$work/$id.png
  scan_render "$pdf" "$page" "$dpi" "$png"
  q=$quality
  [ "$q" = - ] && q=75
  image=$(scan_degrade "$png" "$work/$id" "$way" "$angle" "$seed" "$dpi" "$q")
  img2pdf -o "$out/pages/$id.pdf" "$image"
  scan_truth "$pdf" "$page" >"$out/pages/$id.txt"
  producer=$(pdfinfo "$pdf" | sed -n 's/^Producer: *//p' | tr '\t' ' ')
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$id" "$source" "${producer:-unknown}" "$face" "$page" "$way" \
    "$dpi" "$angle" "$quality" "$held" >>"$index"
  rm -f "$png" "$image"
  echo "$id ($way, $dpi dpi, $angle degrees$note)" >&2
done
cp "$index" "$out/index.tsv"
echo "make-dev-scans: $(($(wc -l <"$index") - 1)) pages in $out (index.tsv, pages/)"
