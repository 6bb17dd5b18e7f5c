#pragma once
// Encoders that make the filter fixtures inside the tests, with the same
// libraries a PDF producer would use.

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

// A JPEG of interleaved 8-bit samples. colourSpace: "gray", "ycc" (RGB
// input, YCbCr in the file), "rgb" (RGB stored untransformed), "cmyk"
// (written with an Adobe marker, samples stored as given), "ycck" (CMYK input
// stored as YCCK under an Adobe marker).
Bytes EncodeJpeg(const Bytes& samples, int width, int height, const std::string& colourSpace, int quality = 95);

// A lossless JPEG 2000 file (jp2) or raw codestream (j2k); the last
// component is marked as opacity when withAlpha is set; sycc declares three
// components as sYCC (the samples are then Y, Cb, Cr). With step 2 every
// component after the first keeps only every second sample across and down.
Bytes EncodeJpx(const Bytes& samples, int width, int height, int components, bool jp2, bool withAlpha,
                bool sycc = false, int step = 1);

// Raw fax data of a packed 1-bit image (1 = black), made by libtiff.
// kind: "g4", "g3-1d", "g3-2d", "g3-1d-fill" (EOLs byte-aligned).
Bytes EncodeFax(const Bytes& packedRows, int width, int height, const std::string& kind);

// A packed 1-bit test picture (1 = black): a frame, a diagonal and a block.
Bytes MakeBilevelPicture(int width, int height);

}  // namespace fixtures
