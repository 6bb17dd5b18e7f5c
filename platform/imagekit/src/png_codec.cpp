// PNG through libpng: palette, grey and colour images, alpha and tRNS.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "byte_reader.h"
#include "grey_ramp.h"
#include "image_access.h"

namespace imagekit::internal {
namespace {

// pos never passes size, so the subtraction cannot wrap, whereas pos + count could overflow.
// png_error does not return, so the copy runs only when enough bytes are left.
void ReadData(png_structp png, png_bytep out, png_size_t count) {
  auto* r = static_cast<Reader*>(png_get_io_ptr(png));
  if (count > r->size - r->pos) png_error(png, "truncated");
  std::memcpy(out, r->data + r->pos, count);
  r->pos += count;
}

void WriteData(png_structp png, png_bytep in, png_size_t count) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), in, in + count);
}
// Nothing to flush for a vector, but the function is needed: given a null one, libpng falls back
// to a default that treats the io pointer as a FILE.
void Flush(png_structp) {}
// Warnings are dropped and work goes on; only errors end a call.
void Quiet(png_structp, png_const_charp) {}
// libpng's error handler must not return; this one skips the message and
// jumps back like the default does.
void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// The one fully transparent palette entry, when the tRNS chunk marks exactly
// one entry transparent and leaves the others opaque: that is a transparent
// colour. Anything else needs an alpha plane.
int SingleTransparentIndex(const png_bytep alpha, int count) {
  // Returns the entry's index, -1 when the table has no transparency, or -2 when an alpha plane is
  // needed. {255, 0, 255} gives 1; {255, 128} and {0, 0} both give -2.
  int found = -1;
  for (int i = 0; i < count; ++i) {
    if (alpha[i] == 255) continue;
    if (alpha[i] != 0 || found >= 0) return -2;
    found = i;
  }
  return found;
}

}  // namespace

// Reads the header, picks the libpng transformations that lead to one of the image's layouts,
// reads all rows, then splits off alpha and sets palette, transparent colour and resolution. out
// is assigned only at the end, so a failed decode leaves it alone.
bool DecodePng(const std::uint8_t* data, std::size_t size, Image& out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, Quiet);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  Reader reader{data, size, 0};
  Image img;
  std::vector<std::uint8_t> rows;
  std::vector<png_bytep> rowPointers;
  // Also taken when info could not be made; the destroy call accepts a null info. Later png_error
  // calls land here too.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &reader, ReadData);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  const int depth = png_get_bit_depth(png, info);
  const int type = png_get_color_type(png, info);
  if (!SizeAcceptable(width, height)) png_error(png, "too large");

  png_bytep transAlpha = nullptr;
  int transCount = 0;
  png_color_16p transValue = nullptr;
  // For palette files tRNS fills transAlpha, one value per entry and possibly fewer than the
  // palette has, the rest being opaque. For grey and RGB files it names one colour in transValue.
  const bool hasTrns = png_get_tRNS(png, info, &transAlpha, &transCount, &transValue) != 0;
  std::vector<Rgb> palette;
  if (type == PNG_COLOR_TYPE_PALETTE) {
    png_colorp entries = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &entries, &count);
    for (int i = 0; i < count; ++i) palette.push_back(Rgb::Of(entries[i].red, entries[i].green, entries[i].blue));
  }
  const int singleTransparent = hasTrns && type == PNG_COLOR_TYPE_PALETTE ? SingleTransparentIndex(transAlpha, transCount) : -1;
  const bool paletteAlpha = type == PNG_COLOR_TYPE_PALETTE && hasTrns && singleTransparent == -2;

  // The layout libpng delivers: 1-bit bilevel stays packed, other palette
  // and grey images one byte per pixel, colour as BGR with alpha last.
  int bpp;
  int channels;  // bytes per pixel delivered (0 for packed 1-bit)
  // Keeps the high byte of each sample, so the branches below deal with at most 8 bits.
  if (depth == 16) png_set_strip_16(png);
  if ((type == PNG_COLOR_TYPE_PALETTE || type == PNG_COLOR_TYPE_GRAY) && depth == 1 && !paletteAlpha) {
    bpp = 1;
    channels = 0;
  } else if (type == PNG_COLOR_TYPE_PALETTE && !paletteAlpha) {
    // Spreads 2- and 4-bit indexes to one byte each without changing their values, since an index
    // must not be scaled.
    png_set_packing(png);
    bpp = 8;
    channels = 1;
  } else if (type == PNG_COLOR_TYPE_GRAY) {
    // Unlike packing, this scales the sample to the full range: 2-bit grey 2 becomes 170.
    if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    bpp = 8;
    channels = 1;
  } else if (type == PNG_COLOR_TYPE_GRAY_ALPHA) {
    bpp = 8;
    channels = 2;
  } else {
    // The palettes that reach this branch are those needing an alpha plane. Their pixels become
    // colours, since transparency is then kept per pixel and not per entry.
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (paletteAlpha) png_set_tRNS_to_alpha(png);
    png_set_bgr(png);
    bpp = 24;
    channels = paletteAlpha || type == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 3;
  }
  // Lets png_read_image run the passes of an interlaced file. They revisit rows, so the whole
  // image has to be in memory, not one line at a time.
  png_set_interlace_handling(png);
  // Must follow the last transformation: only then does png_get_rowbytes report the size of the
  // rows as delivered.
  png_read_update_info(png, info);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  if (!img.Create(static_cast<int>(width), static_cast<int>(height), bpp)) png_error(png, "no memory");
  const bool alpha = channels == 2 || channels == 4;
  // Rows without alpha come in the image's own layout: a page is read into
  // its rows at once, not through a second copy of it.
  const bool inPlace = !alpha && rowBytes == (channels == 0 ? (width + 7) / 8 : std::size_t{width} * channels);
  // libpng interleaves alpha with the pixel, while the image keeps it in a plane of its own, so
  // such rows are read here first and split below.
  if (!inPlace) rows.resize(rowBytes * height);
  rowPointers.resize(height);
  for (png_uint_32 y = 0; y < height; ++y)
    rowPointers[y] = inPlace ? img.Row(static_cast<int>(y)) : rows.data() + y * rowBytes;
  png_read_image(png, rowPointers.data());
  // Reads the chunks up to the end marker, so a file cut off after its last pixel row still fails.
  png_read_end(png, nullptr);

  // An 8-bit grey image gets no palette here and relies on the one Create gave it.
  if (type == PNG_COLOR_TYPE_PALETTE && bpp <= 8)
    img.SetPalette(palette);
  else if (bpp == 1)
    img.SetPalette({Rgb::Of(0, 0, 0), Rgb::Of(255, 255, 255)});
  if (alpha) img.AlphaCreate();
  for (png_uint_32 y = 0; y < height; ++y) {
    const std::uint8_t* src = rowPointers[y];
    std::uint8_t* dst = img.Row(static_cast<int>(y));
    if (inPlace) {
      // Only 8-bit palette rows need a second look: a 4-bit file with 10 entries can still hold
      // index 12, which becomes 0 so that later lookups stay inside the palette.
      if (type != PNG_COLOR_TYPE_PALETTE || bpp != 8) continue;
      for (png_uint_32 x = 0; x < width; ++x)
        if (dst[x] >= palette.size()) dst[x] = 0;
      continue;
    }
    for (png_uint_32 x = 0; x < width; ++x) {
      // With 4 channels, pixel 2 starts at byte 8: its colour goes to bytes 6 to 8 of the image
      // row, and byte 11 goes to the alpha plane.
      const std::uint8_t* p = src + x * channels;
      if (bpp == 8) {
        dst[x] = p[0];
        if (type == PNG_COLOR_TYPE_PALETTE && dst[x] >= palette.size()) dst[x] = 0;
      } else {
        std::memcpy(dst + x * 3, p, 3);
      }
      if (alpha) ImageAccess::AlphaRow(img, static_cast<int>(y))[x] = p[channels - 1];
    }
  }
  // With an alpha plane the transparency is already in the pixels, so no transparent colour is
  // set.
  if (hasTrns && !alpha) {
    if (type == PNG_COLOR_TYPE_PALETTE && singleTransparent >= 0 && static_cast<std::size_t>(singleTransparent) < palette.size())
      img.SetTransColor(palette[static_cast<std::size_t>(singleTransparent)]);
    else if (type == PNG_COLOR_TYPE_RGB && transValue)
      img.SetTransColor(Rgb::Of(static_cast<std::uint8_t>(transValue->red), static_cast<std::uint8_t>(transValue->green),
                                static_cast<std::uint8_t>(transValue->blue)));
    else if (type == PNG_COLOR_TYPE_GRAY && transValue) {
      // The grey value is in the file's bit depth; scale it to 8 bits.
      const int max = (1 << std::min(depth, 8)) - 1;
      // Example: 4-bit grey 7 gives 7 * 255 / 15 = 119, the value the expanded pixels have, so the
      // colour matches them. A 16-bit value keeps its high byte, as the samples do.
      const auto v = static_cast<std::uint8_t>((depth == 16 ? transValue->gray >> 8 : transValue->gray) * 255 / max);
      img.SetTransColor(bpp == 1 ? (transValue->gray ? Rgb::Of(255, 255, 255) : Rgb::Of(0, 0, 0)) : Rgb::Of(v, v, v));
    }
  }
  png_uint_32 resX = 0, resY = 0;
  int unit = 0;
  // Without the metre unit pHYs gives only an aspect ratio, which is ignored. 2835 per metre
  // becomes 72 dpi.
  if (png_get_pHYs(png, info, &resX, &resY, &unit) && unit == PNG_RESOLUTION_METER) {
    img.SetXDpi(DpiFromPerMetre(resX));
    img.SetYDpi(DpiFromPerMetre(resY));
  }
  png_destroy_read_struct(&png, &info, nullptr);
  out = std::move(img);
  return true;
}

namespace {

using internal::IsGreyRamp;

// The choice EncodePng hands to WritePng: type and depth go into the header, channels and alpha
// steer how each row is built. They must agree, or libpng would read rows of another shape than
// those written.
struct PngLayout {
  int type;
  int depth;
  int channels;  // bytes per pixel written (0 for packed 1-bit rows)
  bool alpha;
};

bool WritePng(const Image& img, const PngLayout& layout, std::vector<std::uint8_t>& out);

}  // namespace

// Keeps the stored form where PNG has one. With alpha, an image that is not an 8-bit grey ramp is
// written as RGBA, because a PNG palette cannot carry alpha per pixel.
bool EncodePng(const Image& img, std::vector<std::uint8_t>& out) {
  const bool alpha = img.HasAlpha();
  // Grey output writes the stored index as the sample, which is right only when entry i is the
  // grey level i.
  const bool greyRamp = img.Bpp() == 8 && IsGreyRamp(img.Palette());
  const int type = alpha ? (greyRamp ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_RGB_ALPHA)
                   : img.Bpp() == 24 ? PNG_COLOR_TYPE_RGB
                   : greyRamp        ? PNG_COLOR_TYPE_GRAY
                                     : PNG_COLOR_TYPE_PALETTE;
  const int depth = type == PNG_COLOR_TYPE_PALETTE ? img.Bpp() : 8;
  const int channels = type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                       : type == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                       : type == PNG_COLOR_TYPE_RGB       ? 3
                       : type == PNG_COLOR_TYPE_GRAY      ? 1
                                                          : (img.Bpp() == 1 ? 0 : 1);
  return WritePng(img, PngLayout{type, depth, channels, alpha}, out);
}

namespace {

// Expects a layout from EncodePng. The settings and chunks must be in place before png_write_info,
// which writes all that precedes the pixels.
bool WritePng(const Image& img, const PngLayout& layout, std::vector<std::uint8_t>& out) {
  const int type = layout.type, channels = layout.channels;
  const bool alpha = layout.alpha;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, Quiet);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  std::vector<std::uint8_t> line;
  std::vector<png_color> plte;
  std::vector<png_byte> trns;
  png_color_16 transColour{};
  out.clear();
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    // WriteData may already have appended part of a file, so failure leaves out empty rather than
    // cut short.
    out.clear();
    return false;
  }
  png_set_write_fn(png, &out, WriteData, Flush);
  // A negative level keeps the library's default compression.
  if (img.PngCompressionLevel() >= 0) png_set_compression_level(png, img.PngCompressionLevel());
  if (!img.PngRowFilters()) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(img.Width()), static_cast<png_uint_32>(img.Height()), layout.depth, layout.type,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  const std::optional<Rgb> trans = img.TransColor();
  if (type == PNG_COLOR_TYPE_PALETTE) {
    for (const Rgb& c : img.Palette()) plte.push_back(png_color{c.red, c.green, c.blue});
    png_set_PLTE(png, info, plte.data(), static_cast<int>(plte.size()));
    if (trans) {
      // Every entry of exactly the transparent colour becomes transparent.
      for (std::size_t i = 0; i < plte.size(); ++i)
        if (img.Palette()[i].SameColour(*trans)) {
          // Growing with 255 marks the skipped entries opaque and keeps earlier zeros: matches at
          // 1 and 3 give {255, 0, 255, 0}. Entries after the last match are left out and count as
          // opaque.
          trns.resize(i + 1, 255);
          trns[i] = 0;
        }
      if (!trns.empty()) png_set_tRNS(png, info, trns.data(), static_cast<int>(trns.size()), nullptr);
    }
  } else if (trans && !alpha) {
    if (type == PNG_COLOR_TYPE_RGB) {
      transColour.red = trans->red, transColour.green = trans->green, transColour.blue = trans->blue;
      png_set_tRNS(png, info, nullptr, 0, &transColour);
    } else if (trans->red == trans->green && trans->green == trans->blue) {
      // A grey file can name only a grey level; a coloured transparent colour matches no pixel in
      // it and is not written.
      transColour.gray = trans->red;
      png_set_tRNS(png, info, nullptr, 0, &transColour);
    }
  }
  png_set_pHYs(png, info, PerMetreFromDpi(img.XDpi()), PerMetreFromDpi(img.YDpi()), PNG_RESOLUTION_METER);
  png_write_info(png, info);
  if (img.PngCompressionLevel() == 0) {
    // Stored rows make a file of a known size: one buffer, instead of a
    // growing one copied again at every doubling of a page-sized image.
    const std::size_t raw = (png_get_rowbytes(png, info) + 1) * static_cast<std::size_t>(img.Height());
    out.reserve(out.size() + raw + raw / 256 + 2048);
  }
  // A packed row is copied with its stride padding; libpng reads only the bytes the width needs.
  line.resize(channels ? static_cast<std::size_t>(img.Width()) * channels : img.Stride());
  for (int y = 0; y < img.Height(); ++y) {
    const std::uint8_t* src = img.Row(y);
    if (channels == 0) {
      std::memcpy(line.data(), src, line.size());
    } else {
      for (int x = 0; x < img.Width(); ++x) {
        std::uint8_t* p = line.data() + static_cast<std::size_t>(x) * channels;
        if (type == PNG_COLOR_TYPE_PALETTE || type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) {
          p[0] = src[x];
        } else {
          // Looks up the palette where there is one, so 1- and 8-bit images with alpha come out as
          // colours. The order is red first, as no BGR swap is set for writing.
          const Rgb c = img.GetPixelColor(x, y);
          p[0] = c.red, p[1] = c.green, p[2] = c.blue;
        }
        if (alpha) p[channels - 1] = img.AlphaGet(x, y);
      }
    }
    // One row at a time is enough because the file is written without interlacing.
    png_write_row(png, line.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace
}  // namespace imagekit::internal
