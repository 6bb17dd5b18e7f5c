# Shared by tools/make-scans.sh and tools/make-dev-scans.sh (sourced, not run):
# fetching Debian documentation, rendering a page, degrading it as a scanner
# or a camera would, and the page's true text.
# The caller sets $work (a private temporary folder) and $tool (pdfmodel-tool).

# ImageMagick's noise differs with the number of threads it spreads over, so
# the same page id gave other pixels on a machine with other cores.
export MAGICK_THREAD_LIMIT=1

scan_require() {
  local program
  for program in "$@"; do
    command -v "$program" >/dev/null || { echo "${0##*/}: $program is missing" >&2; exit 1; }
  done
}

# Builds pdfmodel-tool in $1 (a build folder) unless $2 names one; prints its path.
scan_tool() {
  local build=$1 given=${2:-}
  if [ -z "$given" ]; then
    [ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" --target pdfmodel-tool >/dev/null
    given=$build/tools/pdfmodel-tool/pdfmodel-tool
  fi
  [ -x "$given" ] || { echo "${0##*/}: $given is not a program" >&2; exit 1; }
  echo "$given"
}

# The files of a Debian package, fetched with `apt-get download` into the
# private folder once; prints the folder they are unpacked in.
scan_package() {
  local package=$1 folder=$work/pkg/$1
  if [ ! -d "$folder" ]; then
    mkdir -p "$work/deb" "$folder"
    # apt's warning that it downloads as root into a private folder is noise.
    (cd "$work/deb" && apt-get download "$package" >/dev/null 2>"$work/apt.log") ||
      { cat "$work/apt.log" >&2; echo "${0##*/}: apt-get download $package failed" >&2; exit 1; }
    dpkg-deb -x "$work/deb/${package}"_*.deb "$folder"
  fi
  echo "$folder"
}

# A PDF of a package, unpacked when it is shipped gzipped; prints its path.
scan_package_pdf() {
  local package=$1 path=$2 folder
  folder=$(scan_package "$package")
  case $path in
    *.gz)
      [ -f "$folder/${path%.gz}" ] || gzip -dc "$folder/$path" >"$folder/${path%.gz}"
      path=${path%.gz}
      ;;
  esac
  echo "$folder/$path"
}

# Licence texts typeset by groff -ms in two columns (.2C): a blank line
# starts a paragraph, and lines that groff would read as requests or
# escapes are quoted. Prints the PDF's path.
scan_twocol_pdf() {
  local doc=$work/twocol.ms licence
  if [ ! -f "$work/twocol.pdf" ]; then
    {
      printf '.nr PS 10\n.nr VS 12\n.nr PO 0.8i\n.nr LL 6.9i\n.nr HM 0.8i\n.nr FM 0.8i\n.ds CH\n.2C\n.LP\n'
      for licence in GPL-3 Apache-2.0 LGPL-2.1 MPL-2.0; do
        [ -f "/usr/share/common-licenses/$licence" ] || continue
        sed -e 's/\\/\\e/g' -e "s/^\\([.']\\)/\\\\\\&\\1/" -e 's/^[[:space:]]*$/.LP/' "/usr/share/common-licenses/$licence"
        printf '.LP\n'
      done
    } >"$doc"
    # Long addresses overflow a narrow column; that is expected here.
    groff -W break -ms -Tpdf "$doc" >"$work/twocol.pdf"
  fi
  echo "$work/twocol.pdf"
}

# The team scans' turn: between 1 and 3 degrees, alternating in sign, fixed
# per page number.
scan_angle() {
  awk -v n="$1" 'BEGIN { a = 1 + (n * 7 % 21) / 10; if (n % 2) a = -a; printf "%.1f", a }'
}

# The true text of one page: `pdftotext -raw`, the text in the order the
# producer set it, which is the reading order for the sources used here;
# pdftotext's default layout guess reads the last lines of two columns
# across the page and splits the labels of a code listing from their
# lines. Ends in a form feed.
scan_truth() {
  pdftotext -raw -f "$2" -l "$2" "$1" -
}

# scan_render PDF PAGE DPI OUT.png
scan_render() {
  "$tool" render "$1" "$2" --dpi "$3" "$4" >/dev/null
}

# scan_degrade IN.png OUT_BASE WAY ANGLE SEED DPI [QUALITY] — prints the file
# made (OUT_BASE.jpg or OUT_BASE.tif). Ways:
#   grey     turned, blurred, with noise, grey JPEG (quality 75 by default);
#   bilevel  turned and thresholded to a 1-bit CCITT G4 TIFF;
#   gutter   grey, with a book's gutter shadow darkening one side (the side
#            by the seed's parity);
#   phone    colour, light falling off away from one corner as on a phone
#            photo, a little more blur, JPEG;
#   colour   colour on tinted paper, evenly lit, JPEG.
# The blur grows with the resolution, so that every page is as sharp.
scan_degrade() {
  local in=$1 base=$2 way=$3 angle=$4 seed=$5 dpi=$6 quality=${7:-75}
  local size blur common
  size=$(identify -format '%wx%h' "$in")
  blur=$(awk -v d="$dpi" 'BEGIN { printf "%.2f", 0.7 * d / 300 }')
  common=(-virtual-pixel white -distort SRT "$angle")
  case $way in
    grey)
      convert "$in" -colorspace Gray "${common[@]}" -seed "$seed" -blur "0x$blur" -attenuate 0.4 +noise Gaussian \
        -units PixelsPerInch -density "$dpi" -depth 8 -quality "$quality" "$base.jpg"
      echo "$base.jpg"
      ;;
    bilevel)
      convert "$in" -colorspace Gray "${common[@]}" -threshold 55% -type bilevel \
        -units PixelsPerInch -density "$dpi" -compress Group4 -define tiff:rows-per-strip=1000000 "$base.tif"
      echo "$base.tif"
      ;;
    gutter)
      local flop=()
      [ $((seed % 2)) = 1 ] && flop=(-flop)
      convert "$in" -colorspace Gray "${common[@]}" \
        \( -size 256x1 xc: -fx '1 - 0.6 * exp(-(i / w) / 0.07)' "${flop[@]}" -resize "$size!" \) \
        -compose Multiply -composite -seed "$seed" -blur "0x$blur" -attenuate 0.4 +noise Gaussian \
        -units PixelsPerInch -density "$dpi" -depth 8 -quality "$quality" "$base.jpg"
      echo "$base.jpg"
      ;;
    phone)
      convert "$in" "${common[@]}" \
        \( -size 32x32 xc: -fx 'min(1, 1.02 - 0.42 * hypot(i / w - 0.25, j / h - 0.2))' -resize "$size!" \) \
        -compose Multiply -composite -seed "$seed" -blur "0x$(awk -v b="$blur" 'BEGIN { print b * 1.4 }')" \
        -attenuate 0.5 +noise Gaussian -units PixelsPerInch -density "$dpi" -quality "$quality" "$base.jpg"
      echo "$base.jpg"
      ;;
    colour)
      convert "$in" "${common[@]}" \( +clone -fill '#f4ecd9' -colorize 100 \) -compose Multiply -composite \
        -seed "$seed" -blur "0x$blur" -attenuate 0.3 +noise Gaussian \
        -units PixelsPerInch -density "$dpi" -quality "$quality" "$base.jpg"
      echo "$base.jpg"
      ;;
    *)
      echo "${0##*/}: unknown degradation $way" >&2
      exit 1
      ;;
  esac
}
