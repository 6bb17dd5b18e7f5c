// BMP files and bare DIB blocks (the page model's raw records load as BMP).
#include "image_access.h"

namespace imagekit::internal {

bool DecodeBmp(const std::uint8_t* data, std::size_t size, Image& out) {
  if (size >= 14 && data[0] == 'B' && data[1] == 'M') {
    const std::uint32_t offBits = data[10] | data[11] << 8 | data[12] << 16 | static_cast<std::uint32_t>(data[13]) << 24;
    // The pixel offset is counted from the file start; LoadDib counts from the header.
    if (offBits != 0 && (offBits < 14 + 40 || offBits > size)) return false;
    return LoadDib(data + 14, size - 14, offBits ? offBits - 14 : 0, out);
  }
  return LoadDib(data, size, 0, out);
}

bool EncodeBmp(const Image& img, std::vector<std::uint8_t>& out) {
  const std::vector<std::uint8_t> dib = img.DibBlock();
  if (dib.empty()) return false;
  const std::uint64_t fileSize = 14 + static_cast<std::uint64_t>(dib.size());
  if (fileSize > 0xFFFFFFFFu) return false;
  const std::uint32_t offBits = 14 + 40 + static_cast<std::uint32_t>(img.Palette().size()) * 4;
  out.assign(14, 0);
  out[0] = 'B';
  out[1] = 'M';
  for (int i = 0; i < 4; ++i) {
    out[2 + i] = static_cast<std::uint8_t>(fileSize >> (8 * i));
    out[10 + i] = static_cast<std::uint8_t>(offBits >> (8 * i));
  }
  out.insert(out.end(), dib.begin(), dib.end());
  return true;
}

}  // namespace imagekit::internal
