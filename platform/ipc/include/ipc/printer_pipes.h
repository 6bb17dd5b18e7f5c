#pragma once
// What passes between the print task and the PDF printer driver: the three
// pipe names, the progress record and the stop event's name.

#include <array>
#include <cstdint>

namespace ipc {

constexpr char16_t kPreprocessPipe[] = u"\\\\.\\Pipe\\Tarnwick PDF Printer (demo) Preprocess";
constexpr char16_t kProgressPipe[] = u"\\\\.\\Pipe\\Tarnwick PDF Printer (demo) Progress";
constexpr char16_t kPrinterClientPipe[] = u"\\\\.\\Pipe\\Tarnwick PDF Printer (demo) Printer Client";
constexpr char16_t kHelperStopEvent[] = u"Orvant PDF To EPUB Converter Helper Stop Signal";

// The driver's progress message: 12 bytes, little-endian. Only byte 0 says
// whether the driver has finished; bytes 1 to 3 are not read.
struct PrinterProgressRecord {
  static constexpr std::size_t kSize = 12;
  bool finished = false;
  std::int32_t page = 0;
  std::int32_t total = 0;

  static PrinterProgressRecord Decode(const std::uint8_t* bytes) {
    const auto at = [&](int offset) {
      return static_cast<std::int32_t>(
          static_cast<std::uint32_t>(bytes[offset]) | static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
          static_cast<std::uint32_t>(bytes[offset + 2]) << 16 | static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
    };
    return {bytes[0] != 0, at(4), at(8)};
  }
  std::array<std::uint8_t, kSize> Encode() const {
    std::array<std::uint8_t, kSize> bytes{};
    bytes[0] = finished ? 1 : 0;
    for (int i = 0; i < 4; ++i) {
      bytes[4 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(page) >> (8 * i));
      bytes[8 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(total) >> (8 * i));
    }
    return bytes;
  }
};

}  // namespace ipc
