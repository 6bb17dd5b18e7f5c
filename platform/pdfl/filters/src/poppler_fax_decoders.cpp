// CCITT fax and JBIG2 decoding through poppler's stream classes. poppler's
// private API is pinned to Debian 12's version; keep every use of it here.
// The decoder classes themselves are not exported from libpoppler, so the
// streams are made the way poppler makes them for a PDF stream dictionary:
// through Stream::addFilters with a stream dictionary naming the filter and
// its /DecodeParms.
#include <poppler/Object.h>  // brings Dict.h and Stream.h in the order poppler needs

#include <algorithm>
#include <climits>
#include <chrono>
#include <memory>
#include <string>

#include "decode_in_child.h"
#include "image_buffer.h"
#include "jbig2_size_guard.h"
#include "pdfl/filters/ccitt_decode.h"
#include "pdfl/filters/jbig2_decode.h"

namespace pdfl::filters {
namespace {

// A stream over the caller's bytes; poppler never writes through it.
Stream* MakeMemoryStream(const std::uint8_t* data, std::size_t size) {
  return new MemStream(reinterpret_cast<const char*>(data), 0, static_cast<Goffset>(size), Object(objNull));
}

// Reads up to `count` bytes; gives how many arrived before the end of data.
std::size_t ReadBytes(Stream& stream, std::uint8_t* out, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    const int chunk = static_cast<int>(std::min<std::size_t>(count - got, 1 << 20));
    const int n = stream.doGetChars(chunk, out + got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

// Reads the rows straight into the image: bytes the stream does not deliver
// keep the fill value, so a short stream leaves blank rows, never garbage.
void ReadRows(Stream& stream, DecodedImage& image) {
  const std::size_t got = ReadBytes(stream, image.pixels.data(), image.pixels.size());
  image.rowsDecoded = static_cast<int>(got / image.rowBytes);
}

Object NewDict() { return Object(new Dict(static_cast<XRef*>(nullptr))); }

// A filter of the given name over the caller's bytes; deleting it deletes
// the memory stream under it too.
std::unique_ptr<Stream> MakeFilter(const char* name, const std::uint8_t* data, std::size_t size, Object&& params) {
  static const std::uint8_t kNothing = 0;
  Object streamDict = NewDict();
  streamDict.getDict()->add("Filter", Object(objName, name));
  streamDict.getDict()->add("DecodeParms", std::move(params));
  Stream* base = MakeMemoryStream(size ? data : &kNothing, size);
  Stream* filter = base->addFilters(streamDict.getDict());
  if (!filter || filter == base) {
    delete base;
    throw FilterError(std::string(name) + ": poppler has no such filter");
  }
  return std::unique_ptr<Stream>(filter);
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
  Object params = NewDict();
  Dict* d = params.getDict();
  d->add("K", Object(p.k));
  d->add("EndOfLine", Object(p.endOfLine));
  d->add("EncodedByteAlign", Object(p.encodedByteAlign));
  d->add("Columns", Object(p.columns));
  d->add("Rows", Object(p.rows));
  d->add("EndOfBlock", Object(p.endOfBlock));
  d->add("BlackIs1", Object(p.blackIs1));
  d->add("DamagedRowsBeforeError", Object(p.damagedRowsBeforeError));
  const std::unique_ptr<Stream> stream = MakeFilter("CCITTFaxDecode", data, size, std::move(params));
  stream->reset();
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
    const std::size_t got = ReadBytes(*stream, row.data(), rowBytes);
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

DecodedImage DecodeJbig2Here(const std::uint8_t* data, std::size_t size, const Jbig2Params& p) {
  DecodedImage image = internal::AllocateImage(p.width, p.height, 1, 1, p.maxPixels, 0xFF, "JBIG2Decode");
  if (!data || size == 0) return image;
  // poppler sizes its bitmaps from the segments, not from the image
  // dictionary: refuse streams that declare more than the cap.
  std::vector<std::uint8_t> globals, segments;
  if (!internal::PrepareJbig2Segments(p.globals, p.globals ? p.globalsSize : 0, p.maxPixels, globals) ||
      !internal::PrepareJbig2Segments(data, size, p.maxPixels, segments))
    throw FilterError("JBIG2Decode: the data declares a bitmap beyond the limit");
  Object params = NewDict();
  if (!globals.empty())
    params.getDict()->add("JBIG2Globals", Object(MakeMemoryStream(globals.data(), globals.size())));
  const std::unique_ptr<Stream> stream = MakeFilter("JBIG2Decode", segments.data(), segments.size(), std::move(params));
  stream->reset();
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
  const auto start = std::chrono::steady_clock::now();
  try {
    return internal::DecodeInChild([&] { return DecodeJbig2Here(data, size, p); }, seconds, "JBIG2Decode");
  } catch (...) {
    const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (Jbig2Budget* budget : {p.pageBudget, p.documentBudget})
      if (budget) budget->Spend(spent);
    throw;
  }
}

}  // namespace pdfl::filters
