/*
 * Finds the document a Cos object belongs to, hands out PDFont records for font dictionaries, and
 * answers questions about them. A registry maps each QPDF object to its DocCore, and
 * PDFontFromCosObj uses it to store the record in the right document. The core owns those records,
 * so a PDFont is valid only as long as its document. The queries read the font dictionary through
 * the resources code and copy the answers into the caller's buffers. PDDocEnumFonts walks page
 * resources, and on request the forms nested in them, and passes each font found to a callback.
 */
#include "pdfl/font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>

#include "document_internal.h"
#include "page_internal.h"
#include "pdfl/errors.h"

#include "pdfl/resources/font_dict.h"
#include "pdfl/resources/font_encoding.h"
#include "pdfl/resources/font_text.h"
#include "pdfl/resources/pdf_object.h"
#include "pdfl/resources/pdf_function.h"
#include "pdfl/resources/standard_fonts.h"

using pdfl::internal::HandleOf;
using pdfl::internal::ToCosObj;

struct PDFontRec {
  QPDFObjectHandle dict;
  std::unique_ptr<pdfl::resources::FontText> text;  // made on first use
};

namespace pdfl::internal {

// Documents by their qpdf object, so that a Cos object finds its document.
namespace {
// Guards every access to Registry(), since documents may be opened and closed on different
// threads.
std::mutex registryLock;
std::map<const QPDF*, DocCore*>& Registry() {
  static std::map<const QPDF*, DocCore*> registry;
  return registry;
}
}  // namespace

// The registry holds a plain pointer and does not keep the core alive, so the core has to be
// unregistered before it is destroyed.
void RegisterDocument(DocCore* core) {
  std::lock_guard<std::mutex> guard(registryLock);
  Registry()[core->qpdf.get()] = core;
}

void UnregisterDocument(DocCore* core) {
  std::lock_guard<std::mutex> guard(registryLock);
  auto it = Registry().find(core->qpdf.get());
  // Removes the entry only if it still names this core; one that another core has since registered
  // for the same QPDF stays.
  if (it != Registry().end() && it->second == core) Registry().erase(it);
}

// The lock is released on return, so the caller must keep the document alive while it uses the
// pointer.
DocCore* DocumentOf(QPDFObjectHandle obj) {
  QPDF* owner = obj.getOwningQPDF();
  std::lock_guard<std::mutex> guard(registryLock);
  auto it = Registry().find(owner);
  return it == Registry().end() ? nullptr : it->second;
}

}  // namespace pdfl::internal

namespace {

PDFontRec* RequireFont(PDFont font) {
  if (!font) ASRaise(genErrBadParm);
  return font;
}

// The decoder is built at the first call that needs text and kept in the record, so fonts that are
// only listed or measured do not pay for it.
const pdfl::resources::FontText& TextOf(PDFont font) {
  if (!font->text) font->text = std::make_unique<pdfl::resources::FontText>(font->dict);
  return *font->text;
}

}  // namespace

// A font that is an indirect object has one record per object and generation, so asking again
// gives the same PDFont.
PDFont PDFontFromCosObj(CosObj fontDict) {
  QPDFObjectHandle dict = HandleOf(fontDict);
  if (!dict.isInitialized() || !dict.isDictionary()) ASRaise(pdErrBadFont);
  DocCore* core = pdfl::internal::DocumentOf(dict);
  if (!core) ASRaise(pdErrBadFont);
  if (dict.isIndirect()) {
    auto& slot = core->fonts[dict.getObjGen()];
    if (!slot) slot = std::make_shared<PDFontRec>(PDFontRec{dict, {}});
    return slot.get();
  }
  // A direct dictionary has no object number to look it up by, so each call adds a new record that
  // stays until the document goes. The vector holds pointers, so its growth does not move records
  // already handed out.
  core->directFonts.push_back(std::make_shared<PDFontRec>(PDFontRec{dict, {}}));
  return core->directFonts.back().get();
}

CosObj PDFontGetCosObj(PDFont font) { return ToCosObj(RequireFont(font)->dict); }

// Returns the name's full length without the slash, even when the buffer is null or too short.
// "/Helvetica" returns 9, and a buffer of 5 receives "Helv" and a terminator.
ASInt32 PDFontGetName(PDFont font, char* buffer, ASInt32 bufferSize) {
  QPDFObjectHandle base = RequireFont(font)->dict.getKey("/BaseFont");
  const std::string name = base.isName() ? base.getName().substr(1) : std::string();
  if (buffer && bufferSize > 0) {
    const std::size_t n = std::min(name.size(), static_cast<std::size_t>(bufferSize - 1));
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<ASInt32>(name.size());
}

namespace res = pdfl::resources;

// widths must have room for 256 entries, one for each single-byte code.
void PDFontGetWidths(PDFont font, ASInt16* widths) {
  if (!widths) ASRaise(genErrBadParm);
  const std::array<std::int16_t, 256> w = res::SimpleFontWidths(RequireFont(font)->dict);
  std::copy(w.begin(), w.end(), widths);
}

// size is the size of the caller's struct. At most that many bytes are written, so a shorter
// struct receives only the leading fields and a longer one keeps its tail unchanged.
void PDFontGetMetrics(PDFont font, PDFontMetrics* metrics, ASUns32 size) {
  if (!metrics) ASRaise(genErrBadParm);
  const res::FontMetrics m = res::ReadFontMetrics(RequireFont(font)->dict);
  PDFontMetrics out{};
  auto clamp16 = [](int v) { return static_cast<ASInt16>(std::clamp(v, -32768, 32767)); };
  out.flags = m.flags;
  // The rectangle is filled as left, top, right, bottom, hence the index order 0, 3, 2, 1. Values
  // are clamped first because the whole part of an ASFixed has 16 bits: 40000 becomes 32767.
  out.fontBBox = {Int32ToFixed(std::clamp(m.bbox[0], -32768, 32767)), Int32ToFixed(std::clamp(m.bbox[3], -32768, 32767)),
                  Int32ToFixed(std::clamp(m.bbox[2], -32768, 32767)), Int32ToFixed(std::clamp(m.bbox[1], -32768, 32767))};
  out.missingWidth = clamp16(m.missing_width);
  out.stemV = clamp16(m.stem_v);
  out.stemH = clamp16(m.stem_h);
  out.capHeight = clamp16(m.cap_height);
  out.xHeight = clamp16(m.x_height);
  out.ascent = clamp16(m.ascent);
  out.descent = clamp16(m.descent);
  out.leading = clamp16(m.leading);
  out.maxWidth = clamp16(m.max_width);
  out.avgWidth = clamp16(m.avg_width);
  out.italicAngle = FloatToASFixed(m.italic_angle);
  std::copy(m.panose.begin(), m.panose.end(), out.style.panose);
  if (!m.from_descriptor) {
    // A standard font named without a descriptor: its published metrics.
    const int index = res::StandardFontIndex(res::FontBaseName(font->dict));
    // Only the fields set here are replaced; the widths, leading and panose values from
    // ReadFontMetrics stay.
    if (const res::StandardFontHeader* h = index >= 0 ? res::StandardFontHeaderMetrics(index) : nullptr) {
      out.flags = static_cast<ASUns32>(h->flags);
      out.fontBBox = {Int32ToFixed(h->bbox[0]), Int32ToFixed(h->bbox[3]), Int32ToFixed(h->bbox[2]), Int32ToFixed(h->bbox[1])};
      out.capHeight = clamp16(h->cap_height);
      out.xHeight = clamp16(h->x_height);
      out.ascent = clamp16(h->ascent);
      out.descent = clamp16(h->descent);
      out.stemV = clamp16(h->stem_v);
      out.stemH = clamp16(h->stem_h);
      out.italicAngle = FloatToASFixed(h->italic_angle);
    }
  }
  std::memcpy(metrics, &out, std::min<std::size_t>(size, sizeof out));
}

void PDFontGetFontMatrix(PDFont font, ASFixedMatrix* matrix) {
  if (!matrix) ASRaise(genErrBadParm);
  // Small entries lose precision here: 0.001 becomes 66 / 65536, about 0.001007.
  const std::array<double, 6> m = res::FontMatrix(RequireFont(font)->dict);
  *matrix = {FloatToASFixed(m[0]), FloatToASFixed(m[1]), FloatToASFixed(m[2]),
             FloatToASFixed(m[3]), FloatToASFixed(m[4]), FloatToASFixed(m[5])};
}

// Returns null for a multi-byte font, otherwise 256 entries in which null marks a code without a
// name. The array and its strings are copies the caller must give back through
// PDFontEncodingArrayRelease.
const char** PDFontAcquireEncodingArray(PDFont font) {
  if (TextOf(RequireFont(font)).multi_byte()) return nullptr;
  const res::EncodingArray names = res::FontEncodingArray(font->dict);
  auto** out = new const char*[256];
  for (std::size_t i = 0; i < 256; ++i) {
    if (names[i].empty()) {
      out[i] = nullptr;
    } else {
      char* copy = new char[names[i].size() + 1];
      std::memcpy(copy, names[i].c_str(), names[i].size() + 1);
      out[i] = copy;
    }
  }
  return out;
}

void PDFontEncodingArrayRelease(PDFont, const char** names) {
  if (!names) return;
  // Relies on the array having exactly 256 entries; delete[] does nothing for the null ones.
  for (std::size_t i = 0; i < 256; ++i) delete[] names[i];
  delete[] names;
}

// Converts only the first character code in text and returns the bytes its Unicode text takes, or
// 0 if there is none. A caller can pass a null ucs to learn the size first.
ASInt32 PDFontXlateToUCS(PDFont font, const ASUns8* text, ASInt32 textLength, ASUns8* ucs, ASInt32 ucsSize) {
  if (!text || textLength <= 0) return 0;
  const res::FontText& decoder = TextOf(RequireFont(font));
  std::uint32_t code = 0;
  const std::size_t length = decoder.NextCode(text, static_cast<std::size_t>(textLength), &code);
  if (length == 0) return 0;
  const std::u16string unicode = decoder.ToUnicode(code, length);
  const ASInt32 bytes = static_cast<ASInt32>(unicode.size() * 2);
  // The text is written whole or not at all, high byte first: U+20AC becomes 0x20 0xAC. A
  // character outside the basic plane is a surrogate pair and needs 4 bytes.
  if (ucs && ucsSize >= bytes) {
    for (std::size_t i = 0; i < unicode.size(); ++i) {
      ucs[2 * i] = static_cast<ASUns8>(unicode[i] >> 8);
      ucs[2 * i + 1] = static_cast<ASUns8>(unicode[i] & 0xFF);
    }
  }
  return bytes;
}

// No lengths are passed, so both arrays must be as long as the function's own counts of inputs and
// outputs.
void PDApplyFunction(CosObj function, const float* inputs, float* outputs) {
  std::string error;
  std::shared_ptr<const res::PdfFunction> f = res::PdfFunction::Load(HandleOf(function), &error);
  if (!f) ASRaiseWithDetail(genErrBadParm, error);
  if (!f->Evaluate(inputs, outputs)) ASRaise(genErrBadParm);
}

namespace {

// One instance serves the whole page range, so a font or form shared by several pages is handled
// once.
struct FontEnumeration {
  std::set<QPDFObjGen> seenFonts;
  std::set<QPDFObjGen> seenForms;
  PDFontEnumProc proc;
  void* clientData;
  bool inForms;
  bool stopped = false;
};

void EnumerateResources(QPDFObjectHandle resources, FontEnumeration& e, int depth) {
  // The depth limit bounds the recursion through nested forms: levels 0 to 16 are read, deeper
  // ones skipped.
  if (e.stopped || !resources.isDictionary() || depth > 16) return;
  QPDFObjectHandle fonts = resources.getKey("/Font");
  if (fonts.isDictionary()) {
    for (const std::string& key : fonts.getKeys()) {
      QPDFObjectHandle dict = fonts.getKey(key);
      if (!dict.isDictionary()) continue;
      // Direct dictionaries have no identity to remember, so they are reported wherever they
      // occur.
      if (dict.isIndirect() && !e.seenFonts.insert(dict.getObjGen()).second) continue;
      PDFont font = PDFontFromCosObj(ToCosObj(dict));
      QPDFObjectHandle descriptor = dict.getKey("/FontDescriptor");
      QPDFObjectHandle descendants = dict.getKey("/DescendantFonts");
      // A composite font has no descriptor of its own; it sits in the descendant font, and without
      // this step the font would be reported as not embedded.
      if (!descriptor.isDictionary() && descendants.isArray() && descendants.getArrayNItems() > 0)
        descriptor = descendants.getArrayItem(0).getKey("/FontDescriptor");
      PDFontFlags flags{0};
      if (descriptor.isDictionary() && (descriptor.hasKey("/FontFile") || descriptor.hasKey("/FontFile2") ||
                                        descriptor.hasKey("/FontFile3")))
        flags.embedded = 1;
      // A false return ends the whole enumeration: stopped also halts the enclosing forms and the
      // page loop.
      if (!e.proc(font, &flags, e.clientData)) {
        e.stopped = true;
        return;
      }
    }
  }
  if (!e.inForms) return;
  QPDFObjectHandle xobjects = resources.getKey("/XObject");
  if (!xobjects.isDictionary()) return;
  for (const std::string& key : xobjects.getKeys()) {
    QPDFObjectHandle x = xobjects.getKey(key);
    if (!x.isStream()) continue;
    QPDFObjectHandle subtype = x.getDict().getKey("/Subtype");
    if (!subtype.isName() || subtype.getName() != "/Form") continue;
    // Marking the form before descending keeps a form that lists itself in its resources from
    // being entered again.
    if (x.isIndirect() && !e.seenForms.insert(x.getObjGen()).second) continue;
    EnumerateResources(x.getDict().getKey("/Resources"), e, depth + 1);
  }
}

}  // namespace

void PDDocEnumFonts(PDDoc doc, ASInt32 firstPage, ASInt32 lastPage, PDFontEnumProc proc, void* clientData,
                    ASBool inForms) {
  if (!doc || !doc->core || !proc) ASRaise(genErrBadParm);
  FontEnumeration e{{}, {}, proc, clientData, inForms};
  const ASInt32 count = static_cast<ASInt32>(doc->core->pages.size());
  // The range is clamped to the pages that exist: 0 to 99 in a document of 3 pages visits 0 to 2,
  // and an empty range makes no calls.
  for (ASInt32 i = std::max(firstPage, 0); i <= std::min(lastPage, count - 1) && !e.stopped; ++i) {
    try {
      EnumerateResources(pdfl::internal::InheritedAttribute(doc->core->pages[static_cast<std::size_t>(i)], "/Resources"), e, 0);
    } catch (const PdflError&) {
      throw;
    } catch (...) {
      // The callback runs inside this try as well, so an exception of another type thrown by it
      // also comes out as a PdflError.
      pdfl::RethrowAsPdflError(pdErrBadFont);
    }
  }
}
