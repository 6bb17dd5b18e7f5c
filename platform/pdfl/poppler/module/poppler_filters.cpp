// CCITT fax and JBIG2 decoding through poppler's stream classes. The
// decoder classes themselves are not exported from libpoppler, so the
// streams are made the way poppler makes them for a PDF stream dictionary:
// through Stream::addFilters with a stream dictionary naming the filter and
// its /DecodeParms.
#include <poppler/Object.h>  // brings Dict.h and Stream.h in the order poppler needs

#include <algorithm>
#include <string>

#include "module_parts.h"
#include "pdfl/filters/ccitt_decode.h"

namespace pdfl::poppler::internal {
namespace {

using filters::FilterError;

// A stream over the caller's bytes; poppler never writes through it.
Stream* MakeMemoryStream(const std::uint8_t* data, std::size_t size) {
  return new MemStream(reinterpret_cast<const char*>(data), 0, static_cast<Goffset>(size), Object(objNull));
}

Object NewDict() { return Object(new Dict(static_cast<XRef*>(nullptr))); }

class PopplerFilterStream final : public FilterStream {
 public:
  explicit PopplerFilterStream(std::unique_ptr<Stream> stream) : stream_(std::move(stream)) { stream_->reset(); }

  std::size_t Read(std::uint8_t* out, std::size_t count) override {
    std::size_t got = 0;
    while (got < count) {
      const int chunk = static_cast<int>(std::min<std::size_t>(count - got, 1 << 20));
      const int n = stream_->doGetChars(chunk, out + got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    return got;
  }

 private:
  std::unique_ptr<Stream> stream_;
};

// A filter of the given name over the caller's bytes; deleting it deletes
// the memory stream under it too.
std::unique_ptr<FilterStream> MakeFilter(const char* name, const std::uint8_t* data, std::size_t size,
                                         Object&& params) {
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
  return std::make_unique<PopplerFilterStream>(std::unique_ptr<Stream>(filter));
}

}  // namespace

std::unique_ptr<FilterStream> OpenCcitt(const std::uint8_t* data, std::size_t size, const filters::CcittParams& p) {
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
  return MakeFilter("CCITTFaxDecode", data, size, std::move(params));
}

std::unique_ptr<FilterStream> OpenJbig2(const std::uint8_t* data, std::size_t size, const std::uint8_t* globals,
                                        std::size_t globals_size) {
  Object params = NewDict();
  if (globals && globals_size)
    params.getDict()->add("JBIG2Globals", Object(MakeMemoryStream(globals, globals_size)));
  return MakeFilter("JBIG2Decode", data, size, std::move(params));
}

}  // namespace pdfl::poppler::internal
