// JPEG through libjpeg-turbo.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "image_access.h"

namespace imagekit::internal {
namespace {

// base has to stay the first member: libjpeg holds only a pointer to it, and OnError casts that
// pointer back to the whole struct to reach jump.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return, so this jumps to the setjmp of the running
// codec call instead of ending the process as the default handler does.
void OnError(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }
// Drops warnings and trace text; data that libjpeg can patch over still decodes.
void OnMessage(j_common_ptr, int) {}

}  // namespace

// Decodes into a local image that is moved to out at the end, so out keeps its old contents on
// failure. One-component files give 8-bit images, the others 24-bit, CMYK included.
bool DecodeJpeg(const std::uint8_t* data, std::size_t size, Image& out) {
  jpeg_decompress_struct info{};
  ErrorManager err{};
  info.err = jpeg_std_error(&err.base);
  err.base.error_exit = OnError;
  err.base.emit_message = OnMessage;
  jpeg_create_decompress(&info);
  // Everything that needs cleaning lives outside this frame: a longjmp back
  // destroys the decompressor and reports failure.
  Image img;
  std::vector<std::uint8_t> line;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  const int comps = info.num_components;
  // Set after jpeg_read_header, which fills in defaults, and before jpeg_start_decompress, which
  // acts on the choice. libjpeg converts YCCK to CMYK but not on to RGB, so the pixel loop does
  // that step.
  if (comps == 1)
    info.out_color_space = JCS_GRAYSCALE;
  else if (comps == 4)
    info.out_color_space = JCS_CMYK;
  else
    info.out_color_space = JCS_RGB;
  if (!SizeAcceptable(info.image_width, info.image_height) ||
      !img.Create(static_cast<int>(info.image_width), static_cast<int>(info.image_height), comps == 1 ? 8 : 24)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  // Adobe applications store CMYK inverted.
  const bool inverted = info.saw_Adobe_marker;
  jpeg_start_decompress(&info);
  line.resize(static_cast<std::size_t>(info.output_width) * info.output_components);
  while (info.output_scanline < info.output_height) {
    // Taken before the read, because jpeg_read_scanlines advances output_scanline.
    const int y = static_cast<int>(info.output_scanline);
    JSAMPROW row = line.data();
    if (jpeg_read_scanlines(&info, &row, 1) != 1) break;
    std::uint8_t* dst = img.Row(y);
    for (JDIMENSION x = 0; x < info.output_width; ++x) {
      if (comps == 1) {
        dst[x] = line[x];
      } else if (comps == 4) {
        const std::uint8_t* p = &line[x * 4];
        int c = p[0], m = p[1], yy = p[2], k = p[3];
        // Example: plain ink values C 0 and K 127 become 255 and 128, so red is 255 * 128 / 255 =
        // 128. Rows are stored blue, green, red, hence yellow's value goes first.
        if (!inverted) c = 255 - c, m = 255 - m, yy = 255 - yy, k = 255 - k;
        // Now each value is the ink's complement: colour = value * (255 - ink K) / 255.
        dst[x * 3 + 0] = static_cast<std::uint8_t>(yy * k / 255);
        dst[x * 3 + 1] = static_cast<std::uint8_t>(m * k / 255);
        dst[x * 3 + 2] = static_cast<std::uint8_t>(c * k / 255);
      } else {
        dst[x * 3 + 0] = line[x * 3 + 2];
        dst[x * 3 + 1] = line[x * 3 + 1];
        dst[x * 3 + 2] = line[x * 3 + 0];
      }
    }
  }
  // Unit 1 is dots per inch, 2 is dots per centimetre; 0 states only a pixel aspect ratio and
  // leaves the image's resolution alone. 118 per centimetre is 299.72 per inch, rounded to 300.
  if (info.density_unit == 1) {
    img.SetXDpi(info.X_density);
    img.SetYDpi(info.Y_density);
  } else if (info.density_unit == 2) {
    img.SetXDpi(ClampDpi(info.X_density * 2.54));
    img.SetYDpi(ClampDpi(info.Y_density * 2.54));
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  out = std::move(img);
  return true;
}

bool EncodeJpeg(const Image& img, std::vector<std::uint8_t>& out) {
  const bool grey = (img.JpegOptions() & kJpegGrey) || (img.Bpp() == 8 && img.IsGrey());
  jpeg_compress_struct info{};
  ErrorManager err{};
  info.err = jpeg_std_error(&err.base);
  err.base.error_exit = OnError;
  err.base.emit_message = OnMessage;
  jpeg_create_compress(&info);
  // Given a null buffer, jpeg_mem_dest allocates one that the caller must free, hence std::free on
  // both ways out. Pointer and size are final only after jpeg_finish_compress.
  unsigned char* buffer = nullptr;
  unsigned long bufferSize = 0;
  std::vector<std::uint8_t> line;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return false;
  }
  jpeg_mem_dest(&info, &buffer, &bufferSize);
  info.image_width = static_cast<JDIMENSION>(img.Width());
  info.image_height = static_cast<JDIMENSION>(img.Height());
  info.input_components = grey ? 1 : 3;
  info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  // Depends on in_color_space and resets the other parameters, so quality, sampling, progression
  // and density have to be set after it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, img.JpegQuality(), TRUE);
  if (!grey && (img.JpegOptions() & kJpegSubsample444))
    for (int c = 0; c < info.num_components; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  if (img.JpegOptions() & kJpegOptimize) info.optimize_coding = TRUE;
  if (img.JpegOptions() & kJpegProgressive) jpeg_simple_progression(&info);
  info.write_JFIF_header = TRUE;
  info.density_unit = 1;
  // The JFIF density field has 16 bits: without the cap, 70000 would wrap to 4464.
  info.X_density = static_cast<UINT16>(std::min(img.XDpi(), 65535));
  info.Y_density = static_cast<UINT16>(std::min(img.YDpi(), 65535));
  jpeg_start_compress(&info, TRUE);
  line.resize(static_cast<std::size_t>(img.Width()) * info.input_components);
  while (info.next_scanline < info.image_height) {
    const int y = static_cast<int>(info.next_scanline);
    for (int x = 0; x < img.Width(); ++x) {
      const Rgb c = img.GetPixelColor(x, y);
      if (grey) {
        line[x] = Luminance(c);
      } else {
        line[x * 3 + 0] = c.red;
        line[x * 3 + 1] = c.green;
        line[x * 3 + 2] = c.blue;
      }
    }
    JSAMPROW row = line.data();
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  out.assign(buffer, buffer + bufferSize);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return true;
}

}  // namespace imagekit::internal
