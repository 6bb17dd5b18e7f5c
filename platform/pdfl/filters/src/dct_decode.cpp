#include "pdfl/filters/dct_decode.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include <jpeglib.h>

#include "image_buffer.h"

namespace pdfl::filters {
namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnError(j_common_ptr info) {
  auto* err = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, err->message);
  std::longjmp(err->jump, 1);
}

void OnMessage(j_common_ptr, int) {}  // warnings of damaged data are not worth a line on stderr

struct Decompressor {
  jpeg_decompress_struct info{};
  ErrorManager err{};
  Decompressor() {
    info.err = jpeg_std_error(&err.base);
    err.base.error_exit = OnError;
    err.base.emit_message = OnMessage;
    jpeg_create_decompress(&info);
  }
  ~Decompressor() { jpeg_destroy_decompress(&info); }
};

// Chooses the colour conversion libjpeg applies from /ColorTransform.
void ApplyColorTransform(jpeg_decompress_struct& info, int colorTransform) {
  if (info.num_components == 3) {
    if (colorTransform == 0) info.jpeg_color_space = JCS_RGB;
    if (colorTransform == 1) info.jpeg_color_space = JCS_YCbCr;
    info.out_color_space = JCS_RGB;
  } else if (info.num_components == 4) {
    if (colorTransform == 0) info.jpeg_color_space = JCS_CMYK;
    if (colorTransform == 1) info.jpeg_color_space = JCS_YCCK;
    // Without the entry or a marker, four components are plain CMYK.
    if (colorTransform < 0 && !info.saw_Adobe_marker) info.jpeg_color_space = JCS_CMYK;
    info.out_color_space = JCS_CMYK;
  } else if (info.num_components == 1) {
    info.out_color_space = JCS_GRAYSCALE;
  }
}

}  // namespace

DecodedImage DecodeDct(const std::uint8_t* data, std::size_t size, const DctParams& params) {
  if (!data || size == 0) throw FilterError("DCTDecode: no data");
  Decompressor d;
  DecodedImage image;
  volatile bool started = false;
  // Nothing with a destructor is created between here and the last
  // libjpeg call: a longjmp back must skip no cleanup.
  if (setjmp(d.err.jump)) {
    if (!started) throw FilterError(std::string("DCTDecode: ") + d.err.message);
    // Damaged scan: the rows read so far, zero rows after them (the row
    // being read when the data broke off is kept as far as it got).
    image.pixels.resize(static_cast<std::size_t>(image.height) * image.rowBytes, 0);
    return image;
  }
  jpeg_mem_src(&d.info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&d.info, TRUE);
  if (d.info.num_components != 1 && d.info.num_components != 3 && d.info.num_components != 4)
    throw FilterError("DCTDecode: unsupported component count " + std::to_string(d.info.num_components));
  ApplyColorTransform(d.info, params.colorTransform);
  image = internal::ReserveImage(d.info.image_width, d.info.image_height, d.info.num_components, 8, params.maxPixels,
                                 "DCTDecode");
  const bool invert = d.info.num_components == 4 && d.info.saw_Adobe_marker;
  started = true;
  jpeg_start_decompress(&d.info);
  if (static_cast<int>(d.info.output_components) != image.components ||
      d.info.output_width != static_cast<JDIMENSION>(image.width))
    throw FilterError("DCTDecode: unexpected output layout");
  while (d.info.output_scanline < d.info.output_height) {
    // Within the room reserved: the row's place never moves.
    image.pixels.resize(image.pixels.size() + image.rowBytes);
    JSAMPROW row = image.pixels.data() + static_cast<std::size_t>(d.info.output_scanline) * image.rowBytes;
    if (jpeg_read_scanlines(&d.info, &row, 1) != 1) break;
    if (invert)
      for (std::size_t i = 0; i < image.rowBytes; ++i) row[i] = static_cast<std::uint8_t>(255 - row[i]);
    image.rowsDecoded = static_cast<int>(d.info.output_scanline);
  }
  jpeg_finish_decompress(&d.info);
  image.pixels.resize(static_cast<std::size_t>(image.height) * image.rowBytes, 0);
  return image;
}

}  // namespace pdfl::filters
