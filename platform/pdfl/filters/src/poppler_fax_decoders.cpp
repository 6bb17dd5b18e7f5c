// CCITT fax and JBIG2 decoding by poppler's decoders, loaded with poppler
// the first time an image needs them.
#include <algorithm>
#include <climits>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include "decode_in_child.h"
#include "image_buffer.h"
#include "jbig2_size_guard.h"
#include "pdfl/filters/ccitt_decode.h"
#include "pdfl/filters/jbig2_decode.h"
#include "pdfl/poppler/poppler_module.h"

namespace pdfl::filters {
namespace {

const poppler::Entries& Poppler(const char* filter) {
  try {
    return poppler::Poppler();
  } catch (const std::runtime_error& e) {
    throw FilterError(std::string(filter) + ": " + e.what());
  }
}

// Reads the rows straight into the image: bytes the stream does not deliver
// keep the fill value, so a short stream leaves blank rows, never garbage.
void ReadRows(poppler::FilterStream& stream, DecodedImage& image) {
  const std::size_t got = stream.Read(image.pixels.data(), image.pixels.size());
  image.rowsDecoded = static_cast<int>(got / image.rowBytes);
}

}  // namespace

DecodedImage DecodeCcitt(const std::uint8_t* data, std::size_t size, const CcittParams& p) {
  if (!data) size = 0;
  if (p.columns <= 0 || p.columns > INT_MAX - 7 || p.rows < 0)
    throw FilterError("CCITTFaxDecode: bad Columns or Rows");
  const std::uint8_t white = p.blackIs1 ? 0x00 : 0xFF;
  // Sizes are checked before poppler allocates its per-row tables, which
  // grow with Columns.
  if (static_cast<std::uint64_t>(p.columns) > p.maxPixels) throw FilterError("CCITTFaxDecode: Columns beyond the limit");
  DecodedImage image;
  if (p.rows > 0) image = internal::AllocateImage(p.columns, p.rows, 1, 1, p.maxPixels, white, "CCITTFaxDecode");
  const std::unique_ptr<poppler::FilterStream> stream = Poppler("CCITTFaxDecode").openCcitt(data, size, p);
  if (p.rows > 0) {
    ReadRows(*stream, image);
    return image;
  }
  // Without a row count the data decides; read row by row up to the cap.
  const std::int64_t maxRows = static_cast<std::int64_t>(p.maxPixels / static_cast<std::uint64_t>(p.columns));
  const std::size_t rowBytes = (static_cast<std::size_t>(p.columns) + 7) / 8;
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> row(rowBytes);
  std::int64_t rows = 0;
  while (rows < maxRows) {
    const std::size_t got = stream->Read(row.data(), rowBytes);
    if (got == 0) break;
    std::fill(row.begin() + static_cast<std::ptrdiff_t>(got), row.end(), white);
    bytes.insert(bytes.end(), row.begin(), row.end());
    ++rows;
    if (got < rowBytes) break;
  }
  if (rows == 0) throw FilterError("CCITTFaxDecode: no rows in the data");
  image = internal::AllocateImage(p.columns, rows, 1, 1, p.maxPixels, white, "CCITTFaxDecode");
  image.pixels = std::move(bytes);
  image.rowsDecoded = static_cast<int>(rows);
  return image;
}

namespace {

DecodedImage DecodeJbig2Here(const poppler::Entries& decoders, const std::uint8_t* data, std::size_t size,
                             const Jbig2Params& p) {
  DecodedImage image = internal::AllocateImage(p.width, p.height, 1, 1, p.maxPixels, 0xFF, "JBIG2Decode");
  if (!data || size == 0) return image;
  // poppler sizes its bitmaps from the segments, not from the image
  // dictionary: refuse streams that declare more than the cap.
  std::vector<std::uint8_t> globals, segments;
  if (!internal::PrepareJbig2Segments(p.globals, p.globals ? p.globalsSize : 0, p.maxPixels, globals) ||
      !internal::PrepareJbig2Segments(data, size, p.maxPixels, segments))
    throw FilterError("JBIG2Decode: the data declares a bitmap beyond the limit");
  const std::unique_ptr<poppler::FilterStream> stream =
      decoders.openJbig2(segments.data(), segments.size(), globals.empty() ? nullptr : globals.data(), globals.size());
  ReadRows(*stream, image);
  return image;
}

}  // namespace

DecodedImage DecodeJbig2(const std::uint8_t* data, std::size_t size, const Jbig2Params& p) {
  // poppler's JBIG2 decoder can loop without end on damaged MMR data; it runs
  // in a child process that is given up after a few seconds, more for a
  // larger image.
  const double pixels = static_cast<double>(std::max(p.width, 0)) * std::max(p.height, 0);
  double seconds = kJbig2TimeScale *
                   (2.0 + 4.0 * std::min(1.0, pixels / static_cast<double>(std::max<std::uint64_t>(p.maxPixels, 1))));
  for (Jbig2Budget* budget : {p.pageBudget, p.documentBudget})
    if (budget) seconds = std::min(seconds, budget->Left());
  if (seconds <= 0) throw FilterError("JBIG2Decode: the time for unreadable images is spent");
  // Loaded here, never in the child: a child of a process with threads may
  // not take the loader's locks.
  const poppler::Entries& decoders = Poppler("JBIG2Decode");
  const auto start = std::chrono::steady_clock::now();
  try {
    return internal::DecodeInChild([&] { return DecodeJbig2Here(decoders, data, size, p); }, seconds, "JBIG2Decode");
  } catch (...) {
    const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (Jbig2Budget* budget : {p.pageBudget, p.documentBudget})
      if (budget) budget->Spend(spent);
    throw;
  }
}

}  // namespace pdfl::filters
