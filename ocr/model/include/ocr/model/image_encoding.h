// Pictures cut from the page image, encoded for the output creators that
// embed them (BMP, JPEG, PNG, GIF, TIFF), and encoded pictures re-encoded
// as BMP at a new size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ocr {

class OImage;

enum ImageEncoding : int32_t {
  kEncodeBmp = 1,
  kEncodeJpeg = 2,
  kEncodePng = 3,
  kEncodeGif = 4,
  kEncodeTiff = 5,
  kEncodeMetafile = 6,
};

struct ImageEncodeParams {
  int16_t jpegQuality = 100;  // JPEG only; outside 1..100 it is 100
  // PNG only: the stored fourth byte of each pixel of a 32-bit image is its
  // alpha. Images of other depths have no such byte and encode opaque.
  uint8_t rawAlpha = 0;
};

// The header flag 255 drops the 14-byte BMP file header, so the bytes begin
// with the bitmap information header.
constexpr uint8_t kDropBmpFileHeader = 255;

class OImageSource {
 public:
  virtual ~OImageSource() = default;
  // 0 with the file's bytes in `out`, -1 on failure (no bytes).
  virtual int32_t EncodeImage(const OImage* image, std::vector<uint8_t>& out, int32_t type,
                              const ImageEncodeParams* params);
  // The image drawn at width x height, as BMP.
  virtual int32_t EncodeScaledImage(const OImage* image, std::vector<uint8_t>& out, int32_t width, int32_t height,
                                    uint8_t headerFlag);
  // Encoded bytes of any readable format drawn at width x height, as BMP.
  virtual int32_t ReencodeImage(const uint8_t* data, size_t length, std::vector<uint8_t>& out, int32_t width,
                                int32_t height, uint8_t headerFlag);
};

// Encodes with the image kit. Metafiles are not made (-1).
class OWinImageSource : public OImageSource {
 public:
  int32_t EncodeImage(const OImage* image, std::vector<uint8_t>& out, int32_t type,
                      const ImageEncodeParams* params) override;
  int32_t EncodeScaledImage(const OImage* image, std::vector<uint8_t>& out, int32_t width, int32_t height,
                            uint8_t headerFlag) override;
  int32_t ReencodeImage(const uint8_t* data, size_t length, std::vector<uint8_t>& out, int32_t width, int32_t height,
                        uint8_t headerFlag) override;
};

}  // namespace ocr
