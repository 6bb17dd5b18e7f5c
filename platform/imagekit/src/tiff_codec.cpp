// TIFF through libtiff over memory: single and multi-page, none/Group 4/LZW.

#include <algorithm>
#include <cstring>
#include <memory>

#include "grey_ramp.h"
#include "image_access.h"
#include "imagekit/multipage_tiff.h"
#include "tiff_library.h"

namespace imagekit {
namespace {

// A file in memory for libtiff: reading from the caller's bytes or writing
// into a growing vector.
struct MemoryFile {
  // The bytes of a file being read; Length and Read go by the sink instead once one is set.
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::vector<std::uint8_t>* sink = nullptr;
  // The next byte to read or write, shared by Read, Write and Seek as a file position would be.
  std::size_t pos = 0;
  std::size_t Length() const { return sink ? sink->size() : size; }
};

// Hands over what is left when less than the request remains: at position 8 of 10 bytes, a request
// for 4 copies 2. At or past the end it gives 0. It also serves a sink, so libtiff can read back
// what it has written.
tmsize_t Read(thandle_t h, void* buf, tmsize_t count) {
  auto* f = static_cast<MemoryFile*>(h);
  const std::uint8_t* base = f->sink ? f->sink->data() : f->data;
  const std::size_t length = f->Length();
  if (count < 0 || f->pos >= length) return 0;
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), length - f->pos);
  std::memcpy(buf, base + f->pos, n);
  f->pos += n;
  return static_cast<tmsize_t>(n);
}

// Overwrites in place where bytes exist and grows the sink only past its end: with 8 bytes held, 4
// written at position 4 leave the size at 8, and 4 at position 6 make it 10. A gap left by seeking
// past the end is filled with zeros by the resize. Read-only files answer -1.
tmsize_t Write(thandle_t h, void* buf, tmsize_t count) {
  auto* f = static_cast<MemoryFile*>(h);
  if (!f->sink || count < 0) return -1;
  const std::size_t end = f->pos + static_cast<std::size_t>(count);
  if (f->sink->size() < end) f->sink->resize(end);
  std::memcpy(f->sink->data() + f->pos, buf, static_cast<std::size_t>(count));
  f->pos = end;
  return count;
}

// The offset is unsigned, so a step backwards arrives as a huge number and the 64-bit sum wraps
// round to the right target. When reading, the end itself may be reached but nothing beyond it,
// and a refused seek leaves the position alone.
toff_t Seek(thandle_t h, toff_t offset, int whence) {
  auto* f = static_cast<MemoryFile*>(h);
  std::uint64_t base = whence == SEEK_CUR ? f->pos : whence == SEEK_END ? f->Length() : 0;
  const std::uint64_t target = base + offset;
  if (!f->sink && target > f->size) return static_cast<toff_t>(-1);
  f->pos = static_cast<std::size_t>(target);
  return target;
}

// Nothing to release: the MemoryFile belongs to whoever called Open.
int Close(thandle_t) { return 0; }
toff_t Size(thandle_t h) { return static_cast<MemoryFile*>(h)->Length(); }
// Zero says the file cannot be mapped, which sends libtiff through Read and leaves Unmap with
// nothing to do.
int Map(thandle_t, void**, toff_t*) { return 0; }
void Unmap(thandle_t, void*, toff_t) {}

// libtiff's functions once a handle is open (Open makes sure they loaded).
const internal::TiffLibrary& TiffLib() { return *internal::Tiff(); }

// A unique_ptr skips its deleter when null, so TiffLib is not dereferenced here for a library that
// failed to load.
struct TiffCloser {
  void operator()(TIFF* t) const { TiffLib().Close(t); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

// libtiff's messages go nowhere: the kit answers with false instead. The
// handlers belong to this handle only, so other users of libtiff keep theirs.
int Silent(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// The handle keeps the address of the file and calls back into it until closed, so the file must
// outlive the returned pointer. Null means the library, the options or the TIFF itself could not
// be had.
TiffPtr Open(MemoryFile& file, const char* mode) {
  if (!internal::Tiff()) return nullptr;
  TIFFOpenOptions* options = TiffLib().OpenOptionsAlloc();
  if (!options) return nullptr;
  TiffLib().OpenOptionsSetErrorHandlerExtR(options, Silent, nullptr);
  TiffLib().OpenOptionsSetWarningHandlerExtR(options, Silent, nullptr);
  TiffPtr tif(TiffLib().ClientOpenExt("memory", mode, &file, Read, Write, Seek, Close, Size, Map, Unmap, options));
  // The handle took over the handlers while opening, so the options can go whether or not that
  // succeeded.
  TiffLib().OpenOptionsFree(options);
  return tif;
}

void ReadResolution(TIFF* tif, Image& img) {
  float x = 0, y = 0;
  uint16_t unit = RESUNIT_INCH;
  TiffLib().GetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  // Dots per centimetre become dots per inch: 100 turns into 254.
  const double factor = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
  // Without a unit the two numbers give only the pixel's proportions, so the image keeps the
  // resolution it has.
  if (unit == RESUNIT_NONE) return;
  if (TiffLib().GetField(tif, TIFFTAG_XRESOLUTION, &x) && x > 0) img.SetXDpi(internal::ClampDpi(x * factor));
  if (TiffLib().GetField(tif, TIFFTAG_YRESOLUTION, &y) && y > 0) img.SetYDpi(internal::ClampDpi(y * factor));
}

// Bilevel and 8-bit grey pages are read row by row and keep their depth.
bool ReadGreyScanlines(TIFF* tif, int width, int height, int bits, bool minIsWhite, Image& img) {
  // For one bit, white-is-zero is settled in the palette and the bits stay as stored; 8-bit levels
  // are inverted below instead, 0 becoming 255.
  if (!img.Create(width, height, bits)) return false;
  if (bits == 1 && minIsWhite) img.SetPalette({Rgb::Of(255, 255, 255), Rgb::Of(0, 0, 0)});
  std::vector<std::uint8_t> line(static_cast<std::size_t>(TiffLib().ScanlineSize(tif)));
  const std::size_t rowBytes = bits == 1 ? (static_cast<std::size_t>(width) + 7) / 8 : static_cast<std::size_t>(width);
  // The copy below takes rowBytes from the line, 2 for a bilevel width of 10, so a shorter
  // scanline must be turned away first.
  if (line.size() < rowBytes) return false;
  for (int y = 0; y < height; ++y) {
    // Rows are asked for from the top down, since compressed strips can only be decoded in
    // sequence. A failure leaves img half filled; DecodeTiffPage then drops it.
    if (TiffLib().ReadScanline(tif, line.data(), static_cast<uint32_t>(y), 0) < 0) return false;
    std::uint8_t* dst = img.Row(y);
    std::memcpy(dst, line.data(), rowBytes);
    if (bits == 8 && minIsWhite)
      for (std::size_t x = 0; x < rowBytes; ++x) dst[x] = static_cast<std::uint8_t>(255 - dst[x]);
  }
  return true;
}

// Takes the pages ReadGreyScanlines does not: libtiff converts colour, palettes, tiles and other
// depths to packed RGBA, with the top row first whatever the stored orientation.
bool ReadAsRgba(TIFF* tif, int width, int height, Image& img) {
  std::vector<uint32_t> raster(static_cast<std::size_t>(width) * height);
  if (!TiffLib().ReadRGBAImageOriented(tif, static_cast<uint32_t>(width), static_cast<uint32_t>(height), raster.data(),
                                 ORIENTATION_TOPLEFT, 0))
    return false;
  if (!img.Create(width, height, 24)) return false;
  bool translucent = false;
  // Pages without alpha come back as 255 throughout, so an alpha plane is made only when at least
  // one pixel differs.
  for (uint32_t p : raster) translucent |= TIFFGetA(p) != 255;
  if (translucent) img.AlphaCreate();
  for (int y = 0; y < height; ++y) {
    std::uint8_t* dst = img.Row(y);
    for (int x = 0; x < width; ++x) {
      const uint32_t p = raster[static_cast<std::size_t>(y) * width + x];
      // The image stores blue, green, red.
      dst[x * 3 + 0] = static_cast<std::uint8_t>(TIFFGetB(p));
      dst[x * 3 + 1] = static_cast<std::uint8_t>(TIFFGetG(p));
      dst[x * 3 + 2] = static_cast<std::uint8_t>(TIFFGetR(p));
      if (translucent) img.AlphaSet(x, y, static_cast<std::uint8_t>(TIFFGetA(p)));
    }
  }
  return true;
}

using internal::IsGreyRamp;

// Writes one page into the current directory.
bool WritePage(TIFF* tif, const Image& img, int pageNumber, int pageCount) {
  const int width = img.Width(), height = img.Height();
  const TiffCompression compression = img.GetTiffCompression();
  // Group 4 codes bilevel rows only, so other depths are refused before a tag is set.
  if (compression == TiffCompression::Group4 && img.Bpp() != 1) return false;
  TiffLib().SetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
  TiffLib().SetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
  TiffLib().SetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TiffLib().SetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  // The enum's value goes into the tag unchanged, so its numbers must be TIFF's own compression
  // codes.
  TiffLib().SetField(tif, TIFFTAG_COMPRESSION, static_cast<uint16_t>(compression));
  TiffLib().SetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(img.XDpi()));
  TiffLib().SetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(img.YDpi()));
  TiffLib().SetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  if (pageCount > 1) {
    TiffLib().SetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    // This tag takes two values, the page counted from 0 and the total.
    TiffLib().SetField(tif, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(pageNumber), static_cast<uint16_t>(pageCount));
  }
  // How a row of the image becomes a scanline in the loop below; each branch sets it along with
  // the matching tags.
  enum class Layout { Bits, GreyFromPalette, Palette, Rgb } layout;
  if (img.Bpp() == 1) {
    // Two colours: the darker one is black, whichever index it has.
    const auto& pal = img.Palette();
    // The bits are written untouched and the photometric tag carries the palette's order: white at
    // index 0 gives MINISWHITE. Equal luminances count as MINISBLACK.
    const bool zeroIsWhite = Luminance(pal[0]) > Luminance(pal[1]);
    TiffLib().SetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TiffLib().SetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TiffLib().SetField(tif, TIFFTAG_PHOTOMETRIC, zeroIsWhite ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
    layout = Layout::Bits;
  } else if (img.Bpp() == 8 && img.IsGrey()) {
    TiffLib().SetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TiffLib().SetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TiffLib().SetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    // In a ramp the index already is the grey level and rows can be copied; otherwise each index
    // is looked up.
    layout = IsGreyRamp(img.Palette()) ? Layout::Bits : Layout::GreyFromPalette;
  } else if (img.Bpp() == 8) {
    // libtiff reads 256 entries from each array at 8 bits, so a shorter palette is filled up with
    // black.
    std::vector<uint16_t> r(256, 0), g(256, 0), b(256, 0);
    for (std::size_t i = 0; i < img.Palette().size(); ++i) {
      // Multiplying by 257 stretches 8 bits over the full 16: 255 becomes 65535 and 128 becomes
      // 32896.
      r[i] = static_cast<uint16_t>(img.Palette()[i].red * 257);
      g[i] = static_cast<uint16_t>(img.Palette()[i].green * 257);
      b[i] = static_cast<uint16_t>(img.Palette()[i].blue * 257);
    }
    TiffLib().SetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TiffLib().SetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TiffLib().SetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
    TiffLib().SetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
    layout = Layout::Palette;
  } else {
    TiffLib().SetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TiffLib().SetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TiffLib().SetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    layout = Layout::Rgb;
  }
  // This must follow the size, depth, sample and compression tags, because libtiff works out the
  // strip height from them, as it does the scanline size below.
  TiffLib().SetField(tif, TIFFTAG_ROWSPERSTRIP, TiffLib().DefaultStripSize(tif, 0));
  std::vector<std::uint8_t> line(static_cast<std::size_t>(TiffLib().ScanlineSize(tif)));
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* src = img.Row(y);
    switch (layout) {
      case Layout::Bits:
      // The scanline's length is copied, not the image row's, which leaves out any padding at the
      // row's end.
      case Layout::Palette: std::memcpy(line.data(), src, line.size()); break;
      case Layout::GreyFromPalette:
        // Red stands for all three channels, which are equal in a grey palette.
        for (int x = 0; x < width; ++x) line[static_cast<std::size_t>(x)] = img.Palette()[src[x]].red;
        break;
      case Layout::Rgb:
        for (int x = 0; x < width; ++x) {
          line[x * 3 + 0] = src[x * 3 + 2];
          line[x * 3 + 1] = src[x * 3 + 1];
          line[x * 3 + 2] = src[x * 3 + 0];
        }
        break;
    }
    if (TiffLib().WriteScanline(tif, line.data(), static_cast<uint32_t>(y), 0) < 0) return false;
  }
  // Finishes this page and leaves an empty directory, which is why every page sets all its tags
  // again.
  return TiffLib().WriteDirectory(tif) != 0;
}

}  // namespace

int CountTiffPages(const std::uint8_t* data, std::size_t size) {
  if (!data || size == 0) return 0;
  MemoryFile file{data, size, nullptr, 0};
  TiffPtr tif = Open(file, "rm");
  if (!tif) return 0;
  int pages = 0;
  // Opening has already read the first directory, so it is counted before the next one is asked
  // for. The cap bounds the walk through a long chain.
  do ++pages;
  while (TiffLib().ReadDirectory(tif.get()) && pages < 65535);
  return pages;
}

// Pages count from 0. The result is built in a local image and moved at the end, so out is
// untouched on failure.
bool DecodeTiffPage(const std::uint8_t* data, std::size_t size, int page, Image& out) {
  if (!data || size == 0 || page < 0) return false;
  MemoryFile file{data, size, nullptr, 0};
  TiffPtr tif = Open(file, "rm");
  if (!tif || !TiffLib().SetDirectory(tif.get(), static_cast<tdir_t>(page))) return false;
  uint32_t width = 0, height = 0;
  // A missing photometric tag has no default in libtiff, so the value set here stands and the page
  // is read as white-is-zero.
  uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISWHITE;
  TiffLib().GetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
  TiffLib().GetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
  TiffLib().GetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
  TiffLib().GetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
  TiffLib().GetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric);
  // Checked before the casts to int and before any buffer is sized from these numbers.
  if (!internal::SizeAcceptable(width, height)) return false;
  Image img;
  const bool greyPhotometric = photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK;
  bool ok = false;
  // Scanline reading works on strips only, so tiled grey pages go the RGBA way too, as does 4-bit
  // grey.
  if (samples == 1 && greyPhotometric && (bits == 1 || bits == 8) && !TiffLib().IsTiled(tif.get()))
    ok = ReadGreyScanlines(tif.get(), static_cast<int>(width), static_cast<int>(height), bits,
                           photometric == PHOTOMETRIC_MINISWHITE, img);
  else
    ok = ReadAsRgba(tif.get(), static_cast<int>(width), static_cast<int>(height), img);
  if (!ok) return false;
  ReadResolution(tif.get(), img);
  out = std::move(img);
  return true;
}

// All pages are checked before the first is written, and out is emptied even when the call fails.
bool EncodeMultiPageTiff(const std::vector<const Image*>& pages, std::vector<std::uint8_t>& out) {
  out.clear();
  if (pages.empty()) return false;
  for (const Image* p : pages)
    if (!p || !p->IsValid()) return false;
  MemoryFile file;
  file.sink = &out;
  bool ok = true;
  {
    // The inner scope closes the handle before out is judged: closing can still write through the
    // sink, which must not happen after the clear.
    TiffPtr tif = Open(file, "w");
    if (!tif) return false;
    for (std::size_t i = 0; ok && i < pages.size(); ++i)
      ok = WritePage(tif.get(), *pages[i], static_cast<int>(i), static_cast<int>(pages.size()));
  }
  if (!ok) out.clear();
  return ok;
}

namespace internal {

// With a single page, WritePage leaves out the page-number and subfile tags.
bool EncodeTiff(const Image& img, std::vector<std::uint8_t>& out) { return EncodeMultiPageTiff({&img}, out); }

}  // namespace internal
}  // namespace imagekit
