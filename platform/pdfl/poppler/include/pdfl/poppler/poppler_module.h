#pragma once
// poppler, loaded the first time a page is drawn or a fax or JBIG2 image is
// decoded. poppler and the libraries only it needs cost a one-page
// conversion more start-up time than the conversion itself; a conversion
// that draws nothing never loads them. The module is built with the
// programs and installed beside them, so the types below cross into it as
// they are (one compiler, one C++ library).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace pdfl::filters {
struct CcittParams;
struct Jbig2Params;
}  // namespace pdfl::filters

namespace pdfl::render {
struct PageBox;
struct RenderRequest;
}  // namespace pdfl::render

namespace pdfl::poppler {

// The bytes one of poppler's decode filters gives, in order.
class FilterStream {
 public:
  virtual ~FilterStream() = default;
  // Up to `count` bytes into `out`; fewer only at the end of the data.
  virtual std::size_t Read(std::uint8_t* out, std::size_t count) = 0;
};

// The document as poppler reads it, and the Splash rasteriser that draws
// its pages.
class Document {
 public:
  virtual ~Document() = default;
  virtual int PageCount() const = 0;
  // poppler's crop box of the page (already limited to its media box).
  virtual render::PageBox CropBox(int page_index) const = 0;
  // Throws RenderError (kRenderFailed) when poppler cannot read the page.
  virtual void CheckPageReadable(int page_index) const = 0;
  // Draws the checked request, clipped to `clip_box` (user space), into
  // `buffer` laid out as RowStride x height. Throws RenderError.
  virtual void Draw(const render::RenderRequest& request, const render::PageBox& clip_box,
                    std::uint8_t* buffer) = 0;
};

// Whether a JBIG2 image can be read. poppler's own decoder can loop for
// ever on damaged data, so a drawing asks the PDF layer's guarded decoder
// first; the answer never throws.
using Jbig2Check = bool (*)(const std::uint8_t* data, std::size_t size, const filters::Jbig2Params& params);

struct Entries {
  // Null when poppler cannot open the file (damaged, or it cannot decrypt
  // it with this password).
  std::unique_ptr<Document> (*openDocument)(const std::string& path, const std::string& password,
                                            Jbig2Check jbig2_check);
  // CCITTFaxDecode over the caller's bytes, which must outlive the stream.
  // Throws FilterError.
  std::unique_ptr<FilterStream> (*openCcitt)(const std::uint8_t* data, std::size_t size,
                                             const filters::CcittParams& params);
  // JBIG2Decode over the embedded stream's segments and the shared ones
  // (globals may be null); both must outlive the stream. Throws FilterError.
  std::unique_ptr<FilterStream> (*openJbig2)(const std::uint8_t* data, std::size_t size,
                                             const std::uint8_t* globals, std::size_t globals_size);
};

// The function the module exports; its name changes whenever Entries does.
inline constexpr char kEntriesFunction[] = "orvant_poppler_entries_v1";

// The module's entry points, loaded on the first call (from any thread).
// Throws std::runtime_error saying why when the module cannot be loaded.
const Entries& Poppler();

}  // namespace pdfl::poppler
