/*
 * Draws small synthetic pictures, codes each with one of the image codecs a PDF can hold, and
 * wraps the coded bytes in a hand-built one-page PDF. JPEG is coded in memory, while JPEG 2000 and
 * Group 4 go through scratch files in the output folder, which must therefore exist beforehand.
 * The Group 4 bytes are made once and serve both the CCITT and the JBIG2 fixture. A coder that
 * returns empty bytes makes the PDF writer return false, which ends the run.
 */
#include "filter_fixtures.h"

#include <jpeglib.h>
#include <openjpeg.h>
#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::string;
constexpr int kW = kFixtureWidth, kH = kFixtureHeight;

}  // namespace

// A picture with smooth ramps in every channel.
std::vector<unsigned char> FixtureSamples(int components) {
  std::vector<unsigned char> s;
  // Samples are interleaved row by row: x = 2, y = 1, c = 1 gives 20 + 7 + 60 = 87. Larger sums
  // wrap, so x = 23, y = 15, c = 0 gives 335 % 256 = 79.
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      for (int c = 0; c < components; ++c) s.push_back(static_cast<unsigned char>((x * 10 + y * 7 + c * 60) % 256));
  return s;
}

namespace {

std::vector<unsigned char> Samples(int components) { return FixtureSamples(components); }

// A packed 1-bit picture, 1 = black: a frame and a diagonal.
std::vector<unsigned char> Bilevel() {
  // Rows are padded to whole bytes: (24 + 7) / 8 = 3. The leftmost pixel is the highest bit, so x
  // = 10 sets 0x20 in byte 1.
  const int stride = (kW + 7) / 8;
  std::vector<unsigned char> rows(static_cast<std::size_t>(stride * kH), 0);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (x == 0 || y == 0 || x == kW - 1 || y == kH - 1 || x == y) rows[y * stride + x / 8] |= 0x80 >> (x % 8);
  return rows;
}

Bytes Jpeg(const std::vector<unsigned char>& samples, int components, bool cmyk) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  // The error manager has to be in place before jpeg_create_compress, which may already report
  // through it.
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Given a null buffer, libjpeg allocates the output itself; jpeg_destroy_compress does not
  // release it, hence the separate free below.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = kW;
  cinfo.image_height = kH;
  cinfo.input_components = components;
  cinfo.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  // The defaults depend on in_color_space, so that must be set first.
  jpeg_set_defaults(&cinfo);
  if (cmyk) jpeg_set_colorspace(&cinfo, JCS_CMYK);  // written with an Adobe marker
  jpeg_set_quality(&cinfo, 95, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<unsigned char*>(samples.data()) + cinfo.next_scanline * kW * components;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  Bytes out(reinterpret_cast<char*>(buffer), size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

Bytes Jpx(const std::vector<unsigned char>& samples, const std::string& folder) {
  opj_image_cmptparm_t params[3] = {};
  for (auto& p : params) {
    p.dx = p.dy = 1;
    p.w = kW;
    p.h = kH;
    p.prec = 8;
  }
  opj_image_t* image = opj_image_create(3, params, OPJ_CLRSPC_SRGB);
  // opj_image_create leaves the image's extent unset; the encoder takes the picture area from x1
  // and y1.
  image->x1 = kW;
  image->y1 = kH;
  // OpenJPEG wants one plane per component, so the interleaved samples are split: pixel 5,
  // component 2 comes from samples[17].
  for (int i = 0; i < kW * kH; ++i)
    for (int c = 0; c < 3; ++c) image->comps[c].data[i] = samples[static_cast<std::size_t>(i * 3 + c)];
  opj_cparameters_t cp;
  opj_set_default_encoder_parameters(&cp);
  cp.numresolution = 3;  // a small picture allows few resolution levels
  cp.tcp_numlayers = 1;
  cp.tcp_rates[0] = 0;   // lossless
  cp.cp_disto_alloc = 1;
  opj_codec_t* codec = opj_create_compress(OPJ_CODEC_J2K);
  const std::string path = folder + "/jpx.j2k";
  bool ok = opj_setup_encoder(codec, &cp, image);
  opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE);
  ok = ok && stream && opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
       opj_end_compress(codec, stream);
  // Destroying the stream closes the file, so it must come before ReadAll or the last bytes could
  // still be unwritten.
  if (stream) opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  opj_image_destroy(image);
  return ok ? ReadAll(path) : Bytes();
}

Bytes G4(const std::vector<unsigned char>& rows, const std::string& folder) {
  const std::string path = folder + "/g4.tif";
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return {};
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kW);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kH);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  // Zero is white here, matching the set bits that Bilevel uses for black.
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  // One strip holds all rows, so strip 0 read back raw is the whole Group 4 coding without any
  // TIFF structure.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kH);
  for (int y = 0; y < kH; ++y)
    TIFFWriteScanline(tif, const_cast<unsigned char*>(rows.data()) + y * ((kW + 7) / 8), static_cast<uint32_t>(y), 0);
  TIFFClose(tif);
  tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return {};
  Bytes raw(static_cast<std::size_t>(TIFFRawStripSize(tif, 0)), '\0');
  TIFFReadRawStrip(tif, 0, raw.data(), static_cast<tmsize_t>(raw.size()));
  TIFFClose(tif);
  return raw;
}

// Appends big-endian: 24 becomes 00 00 00 18.
void Put32(Bytes& out, unsigned v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift & 0xFF));
}

// An embedded JBIG2 stream: page information and one immediate generic
// region coded with MMR, whose data is the Group 4 coding of the bitmap.
Bytes Jbig2(const Bytes& mmr) {
  Bytes page, region, out;
  Put32(page, kW), Put32(page, kH), Put32(page, 0), Put32(page, 0);
  // The explicit length keeps the zero bytes, at which a plain literal would end. The page data
  // comes to 4 * 4 + 3 = 19 bytes.
  page += std::string("\0\0\0", 3);
  Put32(region, kW), Put32(region, kH), Put32(region, 0), Put32(region, 0);
  // The last byte is the generic region's flags; its low bit selects MMR coding.
  region += std::string("\0\1", 2);
  region += mmr;
  auto segment = [&](unsigned number, char type, const Bytes& data) {
    Put32(out, number);
    out += type;
    out += std::string("\0\1", 2);  // no referred-to segments, page 1
    Put32(out, static_cast<unsigned>(data.size()));
    out += data;
  };
  segment(0, 48, page);
  segment(1, 39, region);
  return out;
}

bool WritePdf(const std::string& path, const std::string& imageDict, const Bytes& data) {
  // Position fixes the object number, index + 1, and the references are written out by hand, so
  // reordering entries breaks them. The image is drawn at 4 points per pixel, 96 x 64, centred on
  // the page by the offsets 24 and 16.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 144 96] /Resources << /XObject << /Im 5 0 R >> >> "
      "/Contents 4 0 R >>",
      "<< /Length 29 >>\nstream\nq 96 0 0 64 24 16 cm /Im Do Q\nendstream",
      "<< /Type /XObject /Subtype /Image /Width " + std::to_string(kW) + " /Height " + std::to_string(kH) + " " +
          imageDict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream"};
  std::string pdf = "%PDF-1.7\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // Taken before the object is appended: the header is 9 bytes, so object 1 starts at offset 9.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t o : offsets) {
    char line[24];
    // Each cross-reference entry must be exactly 20 bytes, including the space before the newline;
    // with the terminator, 21 fit in line.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  std::ofstream(path, std::ios::binary) << pdf;
  // The file is written even when data is empty; the result passes the coder's failure on.
  return !data.empty();
}

}  // namespace

std::string FixtureJpeg() { return Jpeg(Samples(3), 3, false); }

bool WriteFilterFixtures(const std::string& folder) {
  std::vector<unsigned char> cmyk = Samples(4);
  for (unsigned char& v : cmyk) v = static_cast<unsigned char>(255 - v);  // Adobe stores CMYK inverted
  const Bytes g4 = G4(Bilevel(), folder);
  const std::string cols = "/DecodeParms << /K -1 /Columns " + std::to_string(kW) + " /Rows " + std::to_string(kH) + " >>";
  // The chain stops at the first failure. An empty Group 4 strip is caught at ccitt-g4.pdf, before
  // Jbig2 would wrap it in segment headers and make it non-empty.
  return WritePdf(folder + "/dct-rgb.pdf", "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
                  Jpeg(Samples(3), 3, false)) &&
         WritePdf(folder + "/dct-cmyk.pdf", "/ColorSpace /DeviceCMYK /BitsPerComponent 8 /Filter /DCTDecode",
                  Jpeg(cmyk, 4, true)) &&
         WritePdf(folder + "/jpx.pdf", "/Filter /JPXDecode", Jpx(Samples(3), folder)) &&
         WritePdf(folder + "/ccitt-g4.pdf", "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode " + cols,
                  g4) &&
         WritePdf(folder + "/jbig2.pdf", "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode", Jbig2(g4));
}
