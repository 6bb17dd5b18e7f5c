/*
 * Turns raw samples into JPEG, JPEG 2000 and fax data through libjpeg, OpenJPEG and libtiff, and
 * draws a bilevel picture that suits the fax encoder. The JPEG is built in a buffer that libjpeg
 * allocates, while OpenJPEG writes through callbacks into a growing Sink. Fax data takes a detour
 * through a temporary TIFF, whose single strip is read back undecoded. Input rows follow each
 * other without gaps, and 1-bit rows are padded to whole bytes with the leftmost pixel in the high
 * bit.
 */
#include "fixture_encoders.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

#include <jpeglib.h>
#include <openjpeg.h>
#include <tiffio.h>

namespace fixtures {

Bytes EncodeJpeg(const Bytes& samples, int width, int height, const std::string& colourSpace, int quality) {
  jpeg_compress_struct info{};
  jpeg_error_mgr err{};
  // The error manager has to be in place before jpeg_create_compress, which may already report
  // through it. The standard one exits the process on a fatal error, so no call below returns a
  // failure to check.
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  // Starting from null makes jpeg_mem_dest allocate the buffer and grow it as needed. It belongs
  // to the caller, hence the free at the end.
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&info, &out, &outSize);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  // Describes the input samples, not the file. Any name not listed here, "ycc" and "rgb" included,
  // is read as three-component RGB.
  if (colourSpace == "gray") {
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
  } else if (colourSpace == "cmyk" || colourSpace == "ycck") {
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
  } else {
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
  }
  // Needs the input colour space set above and picks the file's from it: RGB becomes YCbCr, which
  // is all "ycc" needs. The overrides must follow, or the defaults would undo them, and so must
  // the sampling factors, which both calls reset.
  jpeg_set_defaults(&info);
  if (colourSpace == "rgb") jpeg_set_colorspace(&info, JCS_RGB);
  if (colourSpace == "cmyk") jpeg_set_colorspace(&info, JCS_CMYK);  // writes the Adobe marker
  if (colourSpace == "ycck") jpeg_set_colorspace(&info, JCS_YCCK);  // Adobe marker, transform 2
  // Full-resolution chroma keeps single-pixel colours exact enough to compare.
  for (int c = 0; c < info.num_components; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  const std::size_t stride = static_cast<std::size_t>(width) * info.input_components;
  // jpeg_write_scanlines advances next_scanline, so the loop needs no counter of its own. With 4
  // RGB pixels a row, row 2 starts at byte 24.
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(samples.data() + info.next_scanline * stride);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  // out and outSize are final only after jpeg_finish_compress. Destroying the compressor does not
  // release the buffer, so it is copied here and freed separately.
  Bytes result(out, out + outSize);
  jpeg_destroy_compress(&info);
  std::free(out);
  return result;
}

namespace {

// An in-memory output file. pos is kept apart from the size because the encoder can seek back and
// patch bytes already written.
struct Sink {
  Bytes bytes;
  std::size_t pos = 0;
};

OPJ_SIZE_T SinkWrite(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* s = static_cast<Sink*>(user);
  // Grows only when the write passes the end. With 100 bytes stored and pos at 40, writing 4
  // replaces bytes 40 to 43 and the size stays 100.
  if (s->bytes.size() < s->pos + count) s->bytes.resize(s->pos + count);
  std::memcpy(s->bytes.data() + s->pos, buffer, count);
  s->pos += count;
  return count;
}
OPJ_OFF_T SinkSkip(OPJ_OFF_T count, void* user) {
  auto* s = static_cast<Sink*>(user);
  s->pos += static_cast<std::size_t>(count);
  // A skip past the end leaves zero bytes in the gap.
  if (s->bytes.size() < s->pos) s->bytes.resize(s->pos);
  return count;
}
OPJ_BOOL SinkSeek(OPJ_OFF_T offset, void* user) {
  // Moves the position only; if it lies past the end, the next write or skip does the growing.
  static_cast<Sink*>(user)->pos = static_cast<std::size_t>(offset);
  return OPJ_TRUE;
}

}  // namespace

Bytes EncodeJpx(const Bytes& samples, int width, int height, int components, bool jp2, bool withAlpha, bool sycc,
                int step) {
  std::vector<opj_image_cmptparm_t> params(static_cast<std::size_t>(components));
  for (std::size_t c = 0; c < params.size(); ++c) {
    opj_image_cmptparm_t& p = params[c];
    std::memset(&p, 0, sizeof p);
    // The first component keeps full resolution. The others round their size up so that the last
    // column and row are covered: width 9 at step 2 gives 5 samples, for columns 0, 2, 4, 6 and 8.
    const int s = c == 0 ? 1 : step;
    p.dx = p.dy = static_cast<OPJ_UINT32>(s);
    p.w = static_cast<OPJ_UINT32>((width + s - 1) / s);
    p.h = static_cast<OPJ_UINT32>((height + s - 1) / s);
    p.prec = 8;
  }
  const int colourComponents = withAlpha ? components - 1 : components;
  // Opacity does not count as colour, so two components with alpha are grey and four with alpha
  // are sRGB. Four without alpha are declared sRGB too.
  const OPJ_COLOR_SPACE space = sycc ? OPJ_CLRSPC_SYCC : colourComponents == 1 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB;
  opj_image_t* image = opj_image_create(static_cast<OPJ_UINT32>(components), params.data(), space);
  // opj_image_create takes sizes per component only; the extent of the whole image has to be
  // filled in by hand.
  image->x1 = static_cast<OPJ_UINT32>(width);
  image->y1 = static_cast<OPJ_UINT32>(height);
  // Subsampling picks samples and does no averaging. At width 9 with 3 components and step 2,
  // sample (4, 2) of component 1 comes from pixel (8, 4), index (4 * 9 + 8) * 3 + 1 = 133.
  for (int c = 0; c < components; ++c) {
    const opj_image_comp_t& comp = image->comps[c];
    const int s = static_cast<int>(comp.dx);
    for (OPJ_UINT32 y = 0; y < comp.h; ++y)
      for (OPJ_UINT32 x = 0; x < comp.w; ++x)
        comp.data[y * comp.w + x] = samples[static_cast<std::size_t>(((y * s) * width + x * s) * components + c)];
  }
  // Must precede opj_setup_encoder, which reads the flag when it prepares the JP2 header.
  if (withAlpha) image->comps[components - 1].alpha = 1;
  opj_cparameters_t cp;
  opj_set_default_encoder_parameters(&cp);
  cp.tcp_numlayers = 1;
  cp.tcp_rates[0] = 0;  // lossless
  cp.cp_disto_alloc = 1;
  // Two resolutions mean a single halving, which images of a few pixels can still take.
  cp.numresolution = 2;
  opj_codec_t* codec = opj_create_compress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  opj_setup_encoder(codec, &cp, image);
  Sink sink;
  opj_stream_t* stream = opj_stream_default_create(OPJ_FALSE);
  opj_stream_set_user_data(stream, &sink, nullptr);
  opj_stream_set_write_function(stream, SinkWrite);
  opj_stream_set_skip_function(stream, SinkSkip);
  opj_stream_set_seek_function(stream, SinkSeek);
  // The steps must run in this order, and a failed one skips the rest. The result is kept so that
  // all three objects are released before the throw.
  const bool ok = opj_start_compress(codec, image, stream) && opj_encode(codec, stream) && opj_end_compress(codec, stream);
  opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  opj_image_destroy(image);
  if (!ok) throw std::runtime_error("openjpeg could not encode the fixture");
  return sink.bytes;
}

Bytes EncodeFax(const Bytes& packedRows, int width, int height, const std::string& kind) {
  char path[] = "/tmp/fax-fixture-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  // mkstemp is used for the unique name it writes into path; libtiff opens the file by that name
  // itself.
  close(fd);
  TIFF* tif = TIFFOpen(path, "w");
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  // Puts the whole picture into strip 0, the only strip read back below.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
  TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
  if (kind == "g4") {
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  } else {
    // The compression must be chosen first, because libtiff knows the Group 3 options tag only
    // once that codec is active. "g3-1d" leaves the options at 0.
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
    uint32_t options = 0;
    if (kind == "g3-2d") options |= GROUP3OPT_2DENCODING;
    if (kind == "g3-1d-fill") options |= GROUP3OPT_FILLBITS;
    TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, options);
  }
  const std::size_t rowBytes = (static_cast<std::size_t>(width) + 7) / 8;
  for (int y = 0; y < height; ++y)
    TIFFWriteScanline(tif, const_cast<std::uint8_t*>(packedRows.data() + y * rowBytes), static_cast<uint32_t>(y), 0);
  // Closing writes out the strip and the directory, which the reopening below depends on.
  TIFFClose(tif);
  tif = TIFFOpen(path, "r");
  // libtiff points this at its own array, so it is not freed here and must be used before
  // TIFFClose.
  uint64_t* counts = nullptr;
  TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts);
  Bytes raw(static_cast<std::size_t>(counts[0]));
  TIFFReadRawStrip(tif, 0, raw.data(), static_cast<tmsize_t>(raw.size()));
  TIFFClose(tif);
  std::remove(path);
  return raw;
}

Bytes MakeBilevelPicture(int width, int height) {
  const std::size_t rowBytes = (static_cast<std::size_t>(width) + 7) / 8;
  Bytes rows(rowBytes * static_cast<std::size_t>(height), 0);
  // Pixel 10 is byte 1, mask 0x80 >> 2 = 0x20. There is no bounds check; the loops below keep x
  // and y inside the picture.
  auto set = [&](int x, int y) { rows[y * rowBytes + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8)); };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool frame = x == 0 || y == 0 || x == width - 1 || y == height - 1;
      const bool diagonal = x == y;
      // At 29 x 17 the block covers columns 14 to 18 and rows 3 to 8. It sits off the diagonal's
      // start, so the picture is not symmetric and a flip would show.
      const bool block = x >= width / 2 && x < width / 2 + 5 && y >= 3 && y < 9;
      if (frame || diagonal || block) set(x, y);
    }
  return rows;
}

}  // namespace fixtures
