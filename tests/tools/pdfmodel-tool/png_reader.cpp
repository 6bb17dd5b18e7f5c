/*
 * Decodes a PNG through libpng into one tightly packed pixel buffer, either converted to 8-bit RGB
 * or with its samples as stored; failure to open or decode gives false.
 */
#include "png_reader.h"

#include <png.h>

#include <cstdio>

namespace {

bool Read(const std::string& path, bool asRgb, RgbImage* out) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  volatile bool ok = true;
  // With no error handlers given, libpng jumps back here on an error in the calls below, so the
  // cleanup still runs; out may then be partly filled.
  if (setjmp(png_jmpbuf(png))) {
    ok = false;
  } else {
    png_init_io(png, file);
    png_read_info(png, info);
    if (asRgb) {
      png_set_expand(png);
      png_set_strip_16(png);
      png_set_strip_alpha(png);
      png_set_gray_to_rgb(png);
    }
    // Must follow the transforms, so that the sizes read below describe converted rows: 10 pixels
    // of 16-bit RGBA shrink from 80 bytes to 30.
    png_read_update_info(png, info);
    out->width = static_cast<int>(png_get_image_width(png, info));
    out->height = static_cast<int>(png_get_image_height(png, info));
    out->channels = png_get_channels(png, info);
    out->bitDepth = png_get_bit_depth(png, info);
    const std::size_t stride = png_get_rowbytes(png, info);
    out->pixels.assign(stride * static_cast<std::size_t>(out->height), 0);
    for (int y = 0; y < out->height; ++y) png_read_row(png, out->pixels.data() + stride * static_cast<std::size_t>(y), nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return ok;
}

}  // namespace

bool ReadPngAsRgb(const std::string& path, RgbImage* out) { return Read(path, true, out); }
bool ReadPngRaw(const std::string& path, RgbImage* out) { return Read(path, false, out); }
