#!/usr/bin/env bash
# The converter as users get it, from a finished build:
#   install_test.sh installed BUILD VERSION LIBDIR BINDIR DATADIR MANDIR DOCDIR
#     `cmake --install` into a private root (DESTDIR): every file where the
#     layout puts it, the desktop entry and the AppStream metainfo through
#     their validators, one version everywhere, and the installed
#     orvant-convert, started through its bin link, converting a text PDF.
#   install_test.sh scan ...
#     the installed orvant-convert reads a scanned page with the installed
#     OCR data only: no data in the user's folder, no variable naming it.
#   install_test.sh package BUILD VERSION
#     the Debian package: built by cpack into BUILD/package (kept there for
#     `apt-get install`), its contents listed, its control fields checked.
set -euo pipefail
mode=$1 build=$2 version=$3
libdir=${4:-} bindir=${5:-} datadir=${6:-} mandir=${7:-} docdir=${8:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/orvant-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
finish() {
  [ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
  echo "ok"
}

install_root() {
  root=$work/root
  if ! DESTDIR=$root cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1; then
    cat "$work/install.log" >&2
    exit 1
  fi
  programs=$root/usr/$libdir/orvant
  data=$root/usr/$datadir
  home=$work/home
  mkdir -p "$home"
}

# Runs an installed program as a user with a bare environment: nothing but
# the installed files tells it where its data lies.
run_installed() {
  env -i PATH=/usr/bin:/bin HOME="$home" XDG_DATA_DIRS="$data" TMPDIR="$work" "$@"
}

# A one-page PDF of Helvetica text.
text_pdf() {
  python3 - "$1" "$2" <<'PY'
import sys
path, text = sys.argv[1], sys.argv[2]
content = "BT /F1 18 Tf 72 700 Td (%s) Tj ET" % text
objects = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    "<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content),
]
out = b"%PDF-1.4\n"
offsets = []
for number, body in enumerate(objects, 1):
    offsets.append(len(out))
    out += b"%d 0 obj\n%s\nendobj\n" % (number, body.encode())
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
open(path, "wb").write(out)
PY
}

book_text() {
  unzip -p "$1" 'OEBPS/Text/*.xhtml' | sed 's/<[^>]*>//g' | tr -s ' \n' '  '
}

check_installed() {
  install_root
  local file
  for file in "$programs/OrvantPdfConverter" "$programs/orvant-convert" "$programs/libOrvantOCRConsole.so" \
      "$programs/libOrvantPoppler.so" "$programs/RecData.bin" "$programs/default.pdf" \
      "$data/TarnwickOCRHelper/OCR_Languages/English.lpck" \
      "$data/applications/OrvantPdfConverter.desktop" \
      "$data/metainfo/com.tarnwick.OrvantPdfConverter.metainfo.xml" \
      "$root/usr/$mandir/man1/OrvantPdfConverter.1.gz" "$root/usr/$mandir/man1/orvant-convert.1.gz" \
      "$root/usr/$docdir/README.md" "$root/usr/$docdir/LICENSE"; do
    [ -f "$file" ] || fail "${file#$root} is not installed"
  done
  [ -d "$data/TarnwickOCRHelper/OCR_Languages/OCR3" ] || fail "the installed marker folder OCR3 is missing"
  # The dictionary is a copy of the system's, never a link into its folder.
  for file in "$data"/TarnwickOCRHelper/Dictionary/en_US.{aff,dic}; do
    [ -f "$file" ] && [ ! -L "$file" ] && [ -r "$file" ] || fail "${file#$root} is no readable copy of the dictionary"
  done
  for size in 16 22 24 32 48 64 128 256; do
    file "$data/icons/hicolor/${size}x$size/apps/OrvantPdfConverter.png" | grep -q "PNG image data, $size x $size," ||
      fail "no $size-pixel icon"
  done
  grep -q "GNU GENERAL PUBLIC LICENSE" "$root/usr/$docdir/LICENSE" && grep -q "Version 2, June 1991" "$root/usr/$docdir/LICENSE" ||
    fail "LICENSE is not the GPL version 2"
  # The commands in bin are links to the programs beside their files.
  local program
  for program in OrvantPdfConverter orvant-convert; do
    [ -L "$root/usr/$bindir/$program" ] && [ "$(readlink -f "$root/usr/$bindir/$program")" = "$(readlink -f "$programs/$program")" ] ||
      fail "$bindir/$program is no link to $libdir/orvant/$program"
  done

  local desktop=$data/applications/OrvantPdfConverter.desktop
  desktop-file-validate "$desktop" || fail "desktop-file-validate refused the desktop entry"
  grep -qx 'MimeType=application/pdf;' "$desktop" || fail "the desktop entry does not open PDFs"
  grep -qx 'Exec=OrvantPdfConverter %F' "$desktop" || fail "the desktop entry does not pass files"
  local metainfo=$data/metainfo/com.tarnwick.OrvantPdfConverter.metainfo.xml
  appstreamcli validate --no-net "$metainfo" || fail "appstreamcli refused the metainfo"

  # One version: the programs (the window's without a display), the
  # metainfo and the manual pages.
  for program in OrvantPdfConverter orvant-convert; do
    local line
    line=$(run_installed "$root/usr/$bindir/$program" --version | head -n 1) || fail "$program --version failed"
    [ "$line" = "$program (Orvant PDF To EPUB Converter) $version" ] || fail "$program --version says \"$line\""
    zcat "$root/usr/$mandir/man1/$program.1.gz" | grep -q "^\.TH .*$version" || fail "the manual page of $program lacks $version"
  done
  grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo's release is not $version"
  zcat "$root/usr/$mandir/man1/orvant-convert.1.gz" | grep -qi "exit status" || fail "the manual page lacks the exit statuses"

  text_pdf "$work/text.pdf" "Installed converters write books"
  run_installed "$root/usr/$bindir/orvant-convert" --quiet "$work/text.pdf" "$work/text.epub" ||
    fail "the installed orvant-convert failed on a text PDF ($?)"
  book_text "$work/text.epub" | grep -q "Installed converters write books" || fail "the text PDF's book lacks its text"
}

check_scan() {
  install_root
  command -v convert >/dev/null && command -v img2pdf >/dev/null || { fail "ImageMagick and img2pdf are needed"; return; }
  # One page at 300 dpi, a few lines of plain serif text.
  convert -size 2550x1200 xc:white -font Liberation-Serif -pointsize 44 -fill black \
    -annotate +200+300 "The quick brown fox jumps over the lazy dog." \
    -annotate +200+420 "Reading a scanned page needs the installed data." \
    -type Grayscale -depth 8 -units PixelsPerInch -density 300 "$work/scan.png"
  img2pdf -o "$work/scan.pdf" "$work/scan.png"
  local status=0
  run_installed "$root/usr/$bindir/orvant-convert" --quiet "$work/scan.pdf" "$work/scan.epub" || status=$?
  [ "$status" -eq 0 ] || fail "the installed orvant-convert ended with $status on a scanned page"
  local text
  text=$(book_text "$work/scan.epub" 2>/dev/null || true)
  for word in quick brown jumps lazy scanned installed; do
    grep -qi "$word" <<<"$text" || fail "the scanned page's book lacks \"$word\": $text"
  done
}

check_package() {
  local out=$build/package
  rm -rf "$out"
  if ! cpack --config "$build/CPackConfig.cmake" -B "$out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    exit 1
  fi
  rm -rf "$out/_CPack_Packages"
  local deb
  deb=$(ls "$out"/orvant-pdf-converter_"$version"_*.deb)
  echo "$deb:"
  dpkg-deb -c "$deb" | tee "$work/contents.txt"
  local path
  for path in ./usr/bin/OrvantPdfConverter ./usr/bin/orvant-convert /orvant/OrvantPdfConverter /orvant/orvant-convert \
      /orvant/libOrvantOCRConsole.so /orvant/libOrvantPoppler.so /orvant/RecData.bin /orvant/default.pdf \
      ./usr/share/TarnwickOCRHelper/OCR_Languages/English.lpck ./usr/share/TarnwickOCRHelper/OCR_Languages/OCR3/ \
      ./usr/share/TarnwickOCRHelper/Dictionary/en_US.dic ./usr/share/applications/OrvantPdfConverter.desktop \
      ./usr/share/metainfo/com.tarnwick.OrvantPdfConverter.metainfo.xml \
      ./usr/share/icons/hicolor/256x256/apps/OrvantPdfConverter.png ./usr/share/man/man1/orvant-convert.1.gz \
      ./usr/share/doc/orvant-pdf-converter/LICENSE; do
    grep -qF -- "$path" "$work/contents.txt" || fail "the package lacks $path"
  done
  ! grep -qE "_CPack_Packages|/tests?/|gtest" "$work/contents.txt" || fail "the package holds build or test files"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
  local depends recommends
  depends=$(dpkg-deb -f "$deb" Depends)
  recommends=$(dpkg-deb -f "$deb" Recommends)
  echo "Depends: $depends"
  echo "Recommends: $recommends"
  for package in libqt6widgets6 libqpdf libpoppler poppler-data libzip libhunspell hunspell-en-us fonts-liberation2 fonts-dejavu-core; do
    grep -q "\b$package" <<<"$depends" || fail "the package does not depend on $package"
  done
  for package in libreoffice calibre chromium texlive epubcheck libgtest; do
    ! grep -q "\b$package" <<<"$depends" || fail "the package depends on $package, which only building or testing needs"
  done
  grep -q "libreoffice-writer" <<<"$recommends" || fail "the package does not recommend LibreOffice"
}

case $mode in
  installed) check_installed ;;
  scan) check_scan ;;
  package) check_package ;;
  *) echo "install_test.sh: unknown mode $mode" >&2; exit 2 ;;
esac
finish
