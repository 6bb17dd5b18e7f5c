/*
 * Decodes a JPEG 2000 image held in memory into packed 8-bit samples through openjpeg. The library
 * pulls its input through the Read, Skip and Seek callbacks, which share one MemoryReader.
 * DecodeJpx reads the header, checks the size, decodes the planes and sorts the components into
 * colour and alpha. ComponentReader then brings each sample to the full pixel grid and to 8 bits.
 * Colour goes into the image; the first alpha component becomes the soft mask when the caller asks
 * for it.
 */
#include "pdfl/filters/jpx_decode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include <openjpeg.h>

#include "image_buffer.h"

namespace pdfl::filters {
namespace {

// The callbacks keep pos between 0 and size, so size - pos cannot wrap.
struct MemoryReader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
};

OPJ_SIZE_T Read(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* r = static_cast<MemoryReader*>(user);
  // openjpeg takes -1, not 0, as the end of the stream.
  if (r->pos >= r->size) return static_cast<OPJ_SIZE_T>(-1);
  const std::size_t n = std::min<std::size_t>(count, r->size - r->pos);
  std::memcpy(buffer, r->data + r->pos, n);
  r->pos += n;
  return n;
}

OPJ_OFF_T Skip(OPJ_OFF_T count, void* user) {
  auto* r = static_cast<MemoryReader*>(user);
  if (count < 0) {
    const auto back = static_cast<std::size_t>(-count);
    if (back > r->pos) return -1;
    r->pos -= back;
  } else {
    // With size 100 and pos 90, a skip of 20 stops at 100 and still reports 20; the next Read then
    // signals the end.
    r->pos = std::min<std::size_t>(r->size, r->pos + static_cast<std::size_t>(count));
  }
  return count;
}

OPJ_BOOL Seek(OPJ_OFF_T offset, void* user) {
  auto* r = static_cast<MemoryReader*>(user);
  // An offset equal to size is accepted and leaves nothing to read.
  if (offset < 0 || static_cast<std::uint64_t>(offset) > r->size) return OPJ_FALSE;
  r->pos = static_cast<std::size_t>(offset);
  return OPJ_TRUE;
}

void Quiet(const char*, void*) {}

struct CodecDeleter {
  void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamDeleter {
  void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageDeleter {
  void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};

// Chooses the codec: data without the signature, or shorter than it, is handed to openjpeg as a
// bare codestream.
bool IsJp2File(const std::uint8_t* data, std::size_t size) {
  static const std::uint8_t kSignature[] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  return size >= sizeof kSignature && std::memcmp(data, kSignature, sizeof kSignature) == 0;
}

// One component's sample at full-grid pixel (x, y), brought to 8 bits.
class ComponentReader {
 public:
  ComponentReader(const opj_image_comp_t& c, OPJ_UINT32 x0, OPJ_UINT32 y0) : c_(c), x0_(x0), y0_(y0) {}
  std::uint8_t At(std::uint32_t x, std::uint32_t y) const {
    // A declared step of 0 counts as 1, which keeps the divisions below defined.
    const std::uint32_t dx = std::max<OPJ_UINT32>(1, c_.dx), dy = std::max<OPJ_UINT32>(1, c_.dy);
    // The component's first sample sits at its own origin, which may lie
    // after the image's when the component is subsampled.
    std::uint32_t cx = (x + x0_) / dx, cy = (y + y0_) / dy;
    // With x0 = 1, dx = 2 and a component origin of 1, pixels 0 and 1 read sample 0 and pixel 3
    // reads sample 1. The comparison keeps the unsigned subtraction from wrapping.
    cx = cx > c_.x0 ? cx - c_.x0 : 0;
    cy = cy > c_.y0 ? cy - c_.y0 : 0;
    // Pixels past the last sample repeat it. w and h must not be 0 here; DecodeJpx rejects such
    // components before it builds a reader.
    cx = std::min<std::uint32_t>(cx, c_.w - 1);
    cy = std::min<std::uint32_t>(cy, c_.h - 1);
    std::int64_t v = c_.data[static_cast<std::size_t>(cy) * c_.w + cx];
    const int prec = std::clamp<int>(static_cast<int>(c_.prec), 1, 31);
    // Signed samples move up by half their range: at 8 bits, -128 becomes 0 and 127 becomes 255.
    if (c_.sgnd) v += std::int64_t{1} << (prec - 1);
    v = std::clamp<std::int64_t>(v, 0, (std::int64_t{1} << prec) - 1);
    // Deep samples lose their low bits (12-bit 4095 gives 255); shallow ones are scaled so that
    // their maximum, such as 15 at 4 bits, also reaches 255.
    if (prec > 8) return static_cast<std::uint8_t>(v >> (prec - 8));
    if (prec < 8) return static_cast<std::uint8_t>(v * 255 / ((1 << prec) - 1));
    return static_cast<std::uint8_t>(v);
  }

 private:
  // A reference into the openjpeg image, which must outlive the reader.
  const opj_image_comp_t& c_;
  OPJ_UINT32 x0_, y0_;
};

std::uint8_t ClampByte(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// Converts in place, so all three inputs are read before the first write. For 128, 128, 228 the
// red value 268.2 is clamped to 255, green becomes 57 and blue stays 128.
void SyccToRgb(std::uint8_t* p) {
  const double y = p[0], cb = p[1] - 128.0, cr = p[2] - 128.0;
  p[0] = ClampByte(y + 1.402 * cr);
  p[1] = ClampByte(y - 0.344136 * cb - 0.714136 * cr);
  p[2] = ClampByte(y + 1.772 * cb);
}

}  // namespace

JpxImage DecodeJpx(const std::uint8_t* data, std::size_t size, const JpxParams& params) {
  if (!data || size == 0) throw FilterError("JPXDecode: no data");
  MemoryReader reader{data, size, 0};
  std::unique_ptr<opj_codec_t, CodecDeleter> codec(opj_create_decompress(IsJp2File(data, size) ? OPJ_CODEC_JP2
                                                                                               : OPJ_CODEC_J2K));
  opj_set_info_handler(codec.get(), Quiet, nullptr);
  opj_set_warning_handler(codec.get(), Quiet, nullptr);
  opj_set_error_handler(codec.get(), Quiet, nullptr);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  if (!opj_setup_decoder(codec.get(), &parameters)) throw FilterError("JPXDecode: decoder set-up failed");

  std::unique_ptr<opj_stream_t, StreamDeleter> stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
  // The stream only borrows reader, hence no free function; reader is declared first and so
  // outlives it.
  opj_stream_set_user_data(stream.get(), &reader, nullptr);
  opj_stream_set_user_data_length(stream.get(), size);
  opj_stream_set_read_function(stream.get(), Read);
  opj_stream_set_skip_function(stream.get(), Skip);
  opj_stream_set_seek_function(stream.get(), Seek);

  opj_image_t* raw = nullptr;
  if (!opj_read_header(stream.get(), codec.get(), &raw)) {
    // No smart pointer owns raw yet, so a failed header read has to free it here.
    opj_image_destroy(raw);
    throw FilterError("JPXDecode: unreadable header");
  }
  std::unique_ptr<opj_image_t, ImageDeleter> img(raw);
  // Widened before subtracting: corners in the wrong order give a negative size, which the layout
  // check refuses, instead of a huge unsigned one.
  const std::int64_t width = std::int64_t{img->x1} - img->x0, height = std::int64_t{img->y1} - img->y0;
  // Check the size before openjpeg allocates the planes (one per component).
  if (img->numcomps > 32 || !ComputeImageLayout(width, height, static_cast<int>(img->numcomps), 8, params.maxPixels))
    throw FilterError("JPXDecode: image size is empty or beyond the limit");
  if (!opj_decode(codec.get(), stream.get(), img.get()) || img->numcomps == 0)
    throw FilterError("JPXDecode: undecodable data");
  opj_end_decompress(codec.get(), stream.get());

  std::vector<int> colour, alpha;
  for (OPJ_UINT32 i = 0; i < img->numcomps; ++i) {
    const opj_image_comp_t& c = img->comps[i];
    if (!c.data || c.w == 0 || c.h == 0) throw FilterError("JPXDecode: component without samples");
    (c.alpha ? alpha : colour).push_back(static_cast<int>(i));
  }
  if (colour.empty()) throw FilterError("JPXDecode: no colour component");

  JpxImage result;
  // Checked against the limit again, now with the count of colour components found after decoding.
  result.image = internal::AllocateImage(width, height, static_cast<int>(colour.size()), 8, params.maxPixels, 0,
                                         "JPXDecode");
  std::vector<ComponentReader> readers;
  for (int i : colour) readers.emplace_back(img->comps[i], img->x0, img->y0);
  // Only the first three colour components are converted; further ones keep their values.
  const bool sycc = (img->color_space == OPJ_CLRSPC_SYCC || img->color_space == OPJ_CLRSPC_EYCC) && colour.size() >= 3;
  for (std::int64_t y = 0; y < height; ++y) {
    std::uint8_t* row = result.image.pixels.data() + static_cast<std::size_t>(y) * result.image.rowBytes;
    for (std::int64_t x = 0; x < width; ++x) {
      std::uint8_t* px = row + static_cast<std::size_t>(x) * colour.size();
      for (std::size_t k = 0; k < readers.size(); ++k)
        px[k] = readers[k].At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
      if (sycc) SyccToRgb(px);
    }
  }
  result.image.rowsDecoded = result.image.height;

  switch (img->color_space) {
    case OPJ_CLRSPC_SRGB:
    case OPJ_CLRSPC_SYCC:
    case OPJ_CLRSPC_EYCC: result.colorSpace = JpxColorSpace::RGB; break;
    case OPJ_CLRSPC_GRAY: result.colorSpace = JpxColorSpace::Gray; break;
    case OPJ_CLRSPC_CMYK: result.colorSpace = JpxColorSpace::CMYK; break;
    default:
      // Without a known colour space the count decides, alpha left out: four components with one
      // alpha among them give RGB.
      result.colorSpace = colour.size() == 1   ? JpxColorSpace::Gray
                          : colour.size() == 3 ? JpxColorSpace::RGB
                          : colour.size() == 4 ? JpxColorSpace::CMYK
                                               : JpxColorSpace::Unknown;
  }
  // Copied because img frees its own buffer on return.
  if (img->icc_profile_buf && img->icc_profile_len > 0)
    result.iccProfile.assign(img->icc_profile_buf, img->icc_profile_buf + img->icc_profile_len);

  if (params.smaskInData != 0 && !alpha.empty()) {
    // One 8-bit component makes rowBytes equal to width, so y * width + x addresses the sample
    // directly.
    result.softMask = internal::AllocateImage(width, height, 1, 8, params.maxPixels, 0, "JPXDecode");
    const ComponentReader a(img->comps[alpha.front()], img->x0, img->y0);
    for (std::int64_t y = 0; y < height; ++y)
      for (std::int64_t x = 0; x < width; ++x)
        result.softMask.pixels[static_cast<std::size_t>(y * width + x)] =
            a.At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    result.softMask.rowsDecoded = result.softMask.height;
  }
  return result;
}

}  // namespace pdfl::filters
