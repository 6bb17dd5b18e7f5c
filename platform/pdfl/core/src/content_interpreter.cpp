// Our content interpreter: runs a content stream's operators over a graphic
// state and builds the element tree. Broken content never raises out of it:
// an operator with bad operands is counted as a warning and skipped, and a
// stream that cannot be read ends the content where it stops, keeping what
// came before.
#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <zlib.h>

#include <array>
#include <cmath>
#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <unordered_map>

#include "capped_sink.h"
#include "content_parser.h"
#include "pde_internal.h"
#include "pdfl/atoms.h"
#include "pdfl/errors.h"

namespace pdfl::internal {
namespace {

// Row-vector affine matrices [a b c d e f]: p' = p × M.
using Mat = std::array<double, 6>;
constexpr Mat kIdentity{1, 0, 0, 1, 0, 0};
// The bound on nested q operators. A q past it is counted as a warning and saves nothing, so a
// stream of endless q cannot grow the stack without end.
constexpr std::size_t kMaxSaveDepth = 4096;
// A signed 16.16 number ends just below 32768; MakePath scales a path down once a coordinate
// passes this slightly lower limit.
constexpr double kFixedLimit = 32000.0;
// The most a page's (or a form's) content may decode to: far above any real
// page (the largest maps and plans hold a few tens of MiB), and a bound on
// what a small compressed stream can make us hold; qpdf's parser copies the
// data once or twice more while it reads it.
constexpr std::size_t kMaxContentBytes = std::size_t{64} << 20;

// Counts decoded bytes and raises past the limit.
class CountingSink : public Pipeline {
 public:
  // The null next stage makes this the end of the pipeline: the bytes are counted and dropped, so
  // measuring a stream needs no memory for its decoded data.
  CountingSink() : Pipeline("content size", nullptr) {}
  void write(unsigned char const*, size_t len) override {
    // The bytes are added before the test, so the total stays above the limit after the throw.
    // ContentWithinLimit relies on that: it swallows the exception and looks at the total.
    total_ += len;
    if (total_ > kMaxContentBytes) throw std::length_error("content beyond the size limit");
  }
  // The total is kept here, so one sink can add up several streams in a row.
  void finish() override {}
  std::size_t total() const { return total_; }

 private:
  std::size_t total_ = 0;
};

// A stream whose only filter is Flate without a predictor: the one case
// decoded again below when qpdf gives up on it.
bool PlainFlate(QPDFObjectHandle stream) {
  QPDFObjectHandle dict = stream.getDict();
  QPDFObjectHandle filter = dict.getKey("/Filter");
  // A one-entry array means the same as its entry, so [/FlateDecode] is accepted like
  // /FlateDecode. A longer array stays an array and fails the name test below.
  if (filter.isArray() && filter.getArrayNItems() == 1) filter = filter.getArrayItem(0);
  if (!filter.isNameAndEquals("/FlateDecode")) return false;
  QPDFObjectHandle parms = dict.getKey("/DecodeParms");
  if (parms.isArray() && parms.getArrayNItems() == 1) parms = parms.getArrayItem(0);
  // Without a parameter dictionary there can be no predictor.
  if (!parms.isDictionary()) return true;
  QPDFObjectHandle predictor = parms.getKey("/Predictor");
  // Predictor 1 means none, the same as a missing key. With a higher value the inflated bytes
  // would still need the predictor undone, which InflateUpToDamage does not do.
  return !predictor.isInteger() || predictor.getIntValue() <= 1;
}

// Inflates raw Flate data into out, up to the cap, in small steps so that
// everything decoded before damaged data is kept. (qpdf's own Flate stage
// holds back up to 64 KB of output, so a damaged page of ordinary size came
// out empty.) False when nothing could be decoded.
bool InflateUpToDamage(const std::string& raw, std::string& out, std::size_t cap) {
  // Zeroed fields make zlib use its own allocator and start with no input.
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
  // zlib counts its input in a uInt, so a larger size is cut to what that type can hold instead of
  // wrapping round.
  z.avail_in = static_cast<uInt>(std::min<std::size_t>(raw.size(), std::numeric_limits<uInt>::max()));
  // The caller may pass data of earlier streams in out, so success is judged by growth and not by
  // out being non-empty.
  const std::size_t before = out.size();
  unsigned char chunk[4096];
  int status = Z_OK;
  // Ends at the end of the Flate data, at an error or at the cap. Each turn yields at most 4096
  // bytes.
  while (status == Z_OK && out.size() < cap) {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    status = inflate(&z, Z_SYNC_FLUSH);
    const std::size_t got = sizeof chunk - z.avail_out;
    // Appended before the status is looked at, so bytes produced by the very call that meets the
    // damage are kept. With 100 bytes left to the cap and 4096 decoded, only 100 are added.
    out.append(reinterpret_cast<const char*>(chunk), std::min(got, cap - out.size()));
    // Z_BUF_ERROR with no output means that the input is used up, and then the loop must end; only
    // a call that did produce something is allowed another turn.
    if (status == Z_BUF_ERROR && got > 0) status = Z_OK;  // more output may follow
  }
  inflateEnd(&z);
  return out.size() > before;
}

// qpdf's decoding of a content stream, appended to out.
ASUns32 ReadContentThroughQpdf(QPDFObjectHandle stream, std::string& out) {
  CappedSink<std::string> sink(out, kMaxContentBytes);
  bool attempted = false;
  bool ok = false;
  // qpdf reads past some damage (bad Flate data) with only a warning, which
  // its document records (our documents never print them).
  QPDF* owner = stream.getOwningQPDF();
  // The count is taken before decoding, because the document may already hold warnings from other
  // objects; only a rise during this call points at this stream.
  const std::size_t warnings = owner ? owner->numWarnings() : 0;
  try {
    // Warnings must not be suppressed here: damage that qpdf reads past shows only in the warning
    // count compared below.
    ok = stream.pipeStreamData(&sink, &attempted, 0, qpdf_dl_generalized, /*suppress_warnings=*/false,
                               /*will_retry=*/false);
  } catch (const std::exception&) {
    ok = false;
  }
  // Tested before the damage checks, since a decode stopped at the cap may look like a failure
  // too. Reported as damage, it would make ReadContent inflate the same oversized data again.
  if (sink.full()) return kPDEContentTooLarge;
  if (!ok || (owner && owner->numWarnings() > warnings)) return kPDEContentDamaged;
  QPDFObjectHandle filter = stream.getDict().getKey("/Filter");
  // An empty filter array counts as no filter, so plain data is not mistaken for data that could
  // not be decoded.
  const bool filtered = !filter.isNull() && !(filter.isArray() && filter.getArrayNItems() == 0);
  return filtered && !attempted ? kPDEContentDamaged : 0;  // a filter we cannot undo
}

// Appends the decoded data of a content stream to out. Damaged data keeps
// the part before the damage.
ASUns32 ReadContent(QPDFObjectHandle stream, std::string& out) {
  // Marks where this stream's data begins in out, so a second attempt can replace this stream's
  // part and leave earlier ones alone.
  const std::size_t start = out.size();
  const ASUns32 damage = ReadContentThroughQpdf(stream, out);
  if (damage == kPDEContentDamaged && PlainFlate(stream)) {
    std::string raw;
    try {
      std::shared_ptr<Buffer> data = stream.getRawStreamData();
      raw.assign(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    } catch (const std::exception&) {
      return damage;
    }
    // The second attempt starts from a copy of the earlier streams' data, so the cap still covers
    // the content as a whole.
    std::string again = out.substr(0, start);
    // The second result wins only if it is longer. If qpdf delivered 8000 bytes and inflating by
    // hand gives 6000, the 8000 stay.
    if (InflateUpToDamage(raw, again, kMaxContentBytes) && again.size() > out.size()) out.swap(again);
  }
  // The damage is reported even when more data was recovered, so Run stops at this stream and
  // marks the content.
  return damage;
}

// First m1, then m2.
Mat Mul(const Mat& m1, const Mat& m2) {
  // The order matters. A shift by (10, 0) followed by a scale of 2 gives [2 0 0 2 20 0], while the
  // scale followed by the shift gives [2 0 0 2 10 0].
  return {m1[0] * m2[0] + m1[1] * m2[2],        m1[0] * m2[1] + m1[1] * m2[3],
          m1[2] * m2[0] + m1[3] * m2[2],        m1[2] * m2[1] + m1[3] * m2[3],
          m1[4] * m2[0] + m1[5] * m2[2] + m2[4], m1[4] * m2[1] + m1[5] * m2[3] + m2[5]};
}

// Matrices are kept in double while they are combined and turned to fixed point only when stored
// in an element, so rounding errors do not pile up over many operators.
ASFixedMatrix ToFixed(const Mat& m) {
  return {FloatToASFixed(m[0]), FloatToASFixed(m[1]), FloatToASFixed(m[2]),
          FloatToASFixed(m[3]), FloatToASFixed(m[4]), FloatToASFixed(m[5])};
}

ASFixedPoint Apply(const Mat& m, double x, double y) {
  return {FloatToASFixed(x * m[0] + y * m[2] + m[4]), FloatToASFixed(x * m[1] + y * m[3] + m[5])};
}

// Besides NaN and infinity this refuses magnitudes from 1e30 up, which leaves plenty of room in a
// double for products of accepted values.
bool Finite(double v) { return std::isfinite(v) && std::fabs(v) < 1e30; }

// A colour space with the current colour in it; the default is black in DeviceGray. The two must
// change together, since values is read by the component count of space.
struct ColorState {
  Ref<PDEColorSpaceRec> space = DeviceColorSpace("DeviceGray");
  std::vector<double> values{0.0};
  Ref<PDEObjectRec> obj;  // pattern or DeviceN colours
};

// What q saves and Q restores, copied as a whole. The path being built, the text matrices and the
// open containers are kept in the Interpreter instead, so Q does not touch them. The defaults are
// the state at the start of the content.
struct GState {
  Mat ctm = kIdentity;
  Ref<PDEClipRec> clip;
  ColorState fill, stroke;
  double lineWidth = 1, miterLimit = 10, flatness = 0;
  int lineCap = 0, lineJoin = 0;
  double dashPhase = 0;
  std::vector<double> dashes;
  // Kept without the leading slash, as the setters cut it off.
  std::string intent = "RelativeColorimetric";
  Ref<PDEExtGStateRec> ext;
  // Flags for the parameters that operators have set explicitly; Snapshot copies them so that a
  // default can be told from a set value.
  ASUns32 wasSet = 0;
  // Text state.
  double charSpacing = 0, wordSpacing = 0, hScale = 100, leading = 0, rise = 0, fontSize = 0;
  int renderMode = 0;
  Ref<PDEFontRec> font;
};

// One path operator as read, with its numbers still in double. Only the first count entries of v
// carry meaning; the rest are zero.
struct Segment {
  int op;
  int count;  // operands
  double v[6];
};

// ParseContent hands objects to handleObject one by one. Operands collect in operands_ until an
// operator arrives; Operator then picks a handler, which changes gs_, the path or the text
// matrices, or emits an element into the innermost open container. Handlers read their operands
// from the end of the list. The state is not reset by Run, so an instance serves for one content
// only.
class Interpreter : public QPDFObjectHandle::ParserCallbacks {
 public:
  Interpreter(QPDFObjectHandle resources, FormChainRef ancestors)
      : resources_(std::move(resources)), ancestors_(std::move(ancestors)) {}

  // Gathers the streams, decodes them into one string, then parses that string. The second and
  // third steps are guarded separately, so data decoded before a failure is still interpreted.
  Ref<PDEContentRec> Run(QPDFObjectHandle contents) {
    root_ = Ref<PDEContentRec>::Adopt(new PDEContentRec);
    // The decoded bytes are read here, within a limit, and parsed in place:
    // qpdf's own reading would hold the whole decoded stream, and would give
    // nothing of a stream damaged half-way.
    std::string data;
    ASUns32 damage = 0;
    try {
      std::vector<QPDFObjectHandle> streams;
      if (contents.isArray()) {
        // Streams of an array are one content: operators may span them.
        for (QPDFObjectHandle item : contents.aitems())
          if (item.isStream()) streams.push_back(item);
      } else if (contents.isStream()) {
        streams.push_back(contents);
      }
      // Stops at the first stream with damage. Reading on would join operators from both sides of
      // a gap, so later streams are left out.
      for (std::size_t i = 0; i < streams.size() && damage == 0; ++i) {
        // Keeps the last token of one stream apart from the first of the next: "0 g" followed by
        // "1 w" would otherwise read as "0 g1 w".
        if (i > 0) data.push_back('\n');
        damage = ReadContent(streams[i], data);
      }
    } catch (const std::bad_alloc&) {
      // Running out of memory goes on to the caller; it says nothing about the content and must
      // not be recorded as damage.
      throw;
    } catch (...) {
      damage = kPDEContentDamaged;
    }
    root_->damage |= damage;
    if (damage) ++root_->warnings;
    try {
      // Runs even when damage is set, because data then holds the part before the damage.
      if (!data.empty()) ParseContent(data, this);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (...) {
      ++root_->warnings;  // what was read so far stays
      root_->damage |= kPDEContentDamaged;
    }
    // Added after the guarded parse, so warnings counted before a parse error are included.
    root_->warnings += warnings_;
    return root_;
  }

  // An exception from a handler is turned into one warning here, and parsing goes on with the next
  // object. std::bad_alloc matches none of the three catches around Operator, so it passes through
  // to Run.
  void handleObject(QPDFObjectHandle obj, size_t, size_t) override {
    if (obj.isOperator()) {
      const std::string op = obj.getOperatorValue();
      try {
        Operator(op);
      } catch (const QPDFExc&) {
        ++warnings_;  // a damaged resource or stream behind this operator
      } catch (const std::logic_error&) {
        ++warnings_;  // an operand of the wrong type
      } catch (const std::runtime_error&) {
        ++warnings_;
      }
      // Cleared after failed and unknown operators as well; otherwise leftover operands would be
      // taken for those of the next operator.
      operands_.clear();
    } else if (obj.isInlineImage()) {
      try {
        InlineImage(obj.getInlineImageValue());
      } catch (const std::exception&) {
        ++warnings_;  // an image whose dictionary cannot be read
      }
      // The limit in the next branch bounds the list when data holds operands without any
      // operator; what comes past it is counted and dropped.
      operands_.clear();
    } else if (operands_.size() < 4096) {
      operands_.push_back(obj);
    } else {
      ++warnings_;
    }
  }

  void handleEOF() override {}

  // Meaningful after Run. Above zero, the content named resources although no resource dictionary
  // was given.
  int Unresolved() const { return unresolved_; }

 private:
  // ---- operands ----------------------------------------------------------
  bool Count(std::size_t n) {
    // Surplus operands are accepted, and the handlers then use the last ones.
    if (operands_.size() >= n) return true;
    ++warnings_;
    return false;
  }
  // The i-th of the last n operands as a number.
  bool Numbers(std::size_t n, double* out) {
    if (!Count(n)) return false;
    // With operands 5 1 0 0 and n = 3 the base is 1, so out receives 1 0 0 and the stray 5 is
    // ignored. On a bad operand out may be partly filled, and callers must not use it.
    const std::size_t base = operands_.size() - n;
    for (std::size_t i = 0; i < n; ++i) {
      QPDFObjectHandle o = operands_[base + i];
      if (!o.isNumber() || !Finite(o.getNumericValue())) {
        ++warnings_;
        return false;
      }
      out[i] = o.getNumericValue();
    }
    return true;
  }
  bool LastName(std::string* name) {
    if (!Count(1) || !operands_.back().isName()) {
      // Count has already warned about an empty list, so only an operand of the wrong type is
      // counted here; either way it makes one warning.
      if (!operands_.empty()) ++warnings_;
      return false;
    }
    *name = operands_.back().getName();
    // The name still has its slash, which suits it as a dictionary key; handlers that store it cut
    // the slash off.
    return true;
  }
  // A missing category or entry gives a null object, which fails the type tests of the callers,
  // and they decide whether to warn. Only a missing resource dictionary raises unresolved_.
  QPDFObjectHandle Resource(const char* category, const std::string& name) {
    if (!resources_.isDictionary()) {
      ++unresolved_;
      return QPDFObjectHandle::newNull();
    }
    QPDFObjectHandle dict = resources_.getKey(category);
    return dict.isDictionary() ? dict.getKey(name) : QPDFObjectHandle::newNull();
  }

  // ---- output ------------------------------------------------------------
  PDEContentRec* Target() { return containers_.empty() ? root_.get() : containers_.back()->content.get(); }

  void Emit(Ref<PDEElementRec> element) {
    text_ = {};  // a later show starts a new text element, so painting order holds
    Target()->elems.push_back(std::move(element));
  }

  // Must follow a change to any field that Snapshot copies, or later elements would get the old
  // state. The matrix, the clip and the text parameters are not in the snapshot, so their handlers
  // need not call it.
  void Changed() { snapshot_.reset(); }

  // Builds the state once and hands the same object to the elements painted until the next
  // Changed: a hundred paths in one colour share one snapshot. It must therefore not be altered
  // after it has been returned.
  std::shared_ptr<ElementGState> Snapshot() {
    if (snapshot_) return snapshot_;
    auto gs = std::make_shared<ElementGState>();
    PDEGraphicState& s = gs->state;
    s.wasSetFlags = gs_.wasSet;
    auto spec = [&](const ColorState& c, PDEColorSpec& out) {
      // The public structure stores plain pointers, so holds takes a reference as well and keeps
      // the objects alive as long as the snapshot.
      out.space = c.space.get();
      if (c.space) gs->holds.push_back(Ref<PDEObjectRec>::Share(c.space.get()));
      // The array has seven places; missing components become 0. A colour with more components is
      // carried whole by colorObj, which SetColor fills.
      for (std::size_t i = 0; i < 7; ++i) out.value.color[i] = i < c.values.size() ? FloatToASFixed(c.values[i]) : 0;
      out.value.colorObj = c.obj.get();
      out.value.colorObj2 = nullptr;
      if (c.obj) gs->holds.push_back(c.obj);
    };
    spec(gs_.fill, s.fillColorSpec);
    spec(gs_.stroke, s.strokeColorSpec);
    s.dash.dashPhase = FloatToASFixed(gs_.dashPhase);
    // A longer dash array is cut to the fixed size of the public structure.
    s.dash.dashLen = static_cast<ASInt32>(std::min<std::size_t>(gs_.dashes.size(), kPDEMaxDashes));
    for (int i = 0; i < s.dash.dashLen; ++i) s.dash.dashes[i] = FloatToASFixed(gs_.dashes[static_cast<std::size_t>(i)]);
    s.lineWidth = FloatToASFixed(gs_.lineWidth);
    s.miterLimit = FloatToASFixed(gs_.miterLimit);
    s.flatness = FloatToASFixed(gs_.flatness);
    s.lineCap = gs_.lineCap;
    s.lineJoin = gs_.lineJoin;
    s.renderIntent = ASAtomFromString(gs_.intent.c_str());
    s.extGState = gs_.ext.get();
    if (gs_.ext) gs->holds.push_back(Ref<PDEObjectRec>::Share(gs_.ext.get()));
    snapshot_ = gs;
    return gs;
  }

  // Takes over a newly made record and gives it the matrix and clip in force. Text passes false
  // for withGState, because there each run carries its own snapshot.
  template <typename T>
  Ref<T> Placed(T* raw, bool withGState) {
    Ref<T> element = Ref<T>::Adopt(raw);
    element->matrix = ToFixed(gs_.ctm);
    element->clip = gs_.clip;
    if (withGState) element->gstate = Snapshot();
    return element;
  }

  // ---- dispatch ------------------------------------------------------------
  void Operator(const std::string& op) {
    using Handler = void (Interpreter::*)();
    // Built on the first call and shared by all interpreters. An operator that is not listed does
    // nothing and raises no warning.
    static const std::unordered_map<std::string, Handler> handlers = {
        {"q", &Interpreter::Save},          {"Q", &Interpreter::Restore},
        {"cm", &Interpreter::Concat},       {"w", &Interpreter::LineWidth},
        {"J", &Interpreter::LineCap},       {"j", &Interpreter::LineJoin},
        {"M", &Interpreter::MiterLimit},    {"d", &Interpreter::Dash},
        {"ri", &Interpreter::Intent},       {"i", &Interpreter::Flatness},
        {"gs", &Interpreter::ExtGState},    {"m", &Interpreter::MoveTo},
        {"l", &Interpreter::LineTo},        {"c", &Interpreter::CurveTo},
        {"v", &Interpreter::CurveToV},      {"y", &Interpreter::CurveToY},
        {"h", &Interpreter::ClosePath},     {"re", &Interpreter::Rect},
        {"S", &Interpreter::PaintS},        {"s", &Interpreter::Paints},
        {"f", &Interpreter::Paintf},        {"F", &Interpreter::Paintf},
        {"f*", &Interpreter::PaintfStar},   {"B", &Interpreter::PaintB},
        {"B*", &Interpreter::PaintBStar},   {"b", &Interpreter::Paintb},
        {"b*", &Interpreter::PaintbStar},   {"n", &Interpreter::Paintn},
        {"W", &Interpreter::Clip},          {"W*", &Interpreter::ClipEo},
        {"BT", &Interpreter::BeginText},    {"ET", &Interpreter::EndText},
        {"Tc", &Interpreter::CharSpacing},  {"Tw", &Interpreter::WordSpacing},
        {"Tz", &Interpreter::HScale},       {"TL", &Interpreter::Leading},
        {"Tf", &Interpreter::Font},         {"Tr", &Interpreter::RenderMode},
        {"Ts", &Interpreter::Rise},         {"Td", &Interpreter::MoveText},
        {"TD", &Interpreter::MoveTextLeading}, {"Tm", &Interpreter::TextMatrix},
        {"T*", &Interpreter::NextLine},     {"Tj", &Interpreter::ShowText},
        {"TJ", &Interpreter::ShowArray},    {"'", &Interpreter::NextLineShow},
        {"\"", &Interpreter::SpacingShow},  {"CS", &Interpreter::StrokeSpace},
        {"cs", &Interpreter::FillSpace},    {"SC", &Interpreter::StrokeColor},
        {"SCN", &Interpreter::StrokeColor}, {"sc", &Interpreter::FillColor},
        {"scn", &Interpreter::FillColor},   {"G", &Interpreter::StrokeGray},
        {"g", &Interpreter::FillGray},      {"RG", &Interpreter::StrokeRGB},
        {"rg", &Interpreter::FillRGB},      {"K", &Interpreter::StrokeCMYK},
        {"k", &Interpreter::FillCMYK},      {"sh", &Interpreter::Shading},
        {"Do", &Interpreter::XObject},      {"BMC", &Interpreter::BeginMarked},
        {"BDC", &Interpreter::BeginMarkedDict}, {"EMC", &Interpreter::EndMarked},
        {"ID", &Interpreter::InlineImageDict},
        {"d0", &Interpreter::GlyphWidth},   {"d1", &Interpreter::GlyphWidthAndBox},
    };
    // A glyph procedure begun with d1 paints in the colour of the text that
    // shows it, so its own colour operators are ignored.
    static const std::set<std::string> colourOperators = {"CS", "cs", "SC", "SCN", "sc", "scn",
                                                          "G",  "g",  "RG", "rg",  "K",  "k"};
    if (uncoloured_ && colourOperators.count(op)) return;
    auto it = handlers.find(op);
    if (it != handlers.end()) (this->*(it->second))();
    // Set after the handler has run, so GlyphWidthAndBox still sees false when d1 comes first.
    // Unlisted operators count as a start too.
    started_ = true;
  }

  // ---- Type 3 glyph procedures ----------------------------------------------
  // The metrics of d0 and d1 are the font's business; only the colour rule of
  // d1 changes how the rest of the procedure reads. d1 counts only as the
  // first operator, so a stray one in page content changes nothing.
  void GlyphWidth() {}
  void GlyphWidthAndBox() {
    double v[6];
    // All six operands must be valid numbers; a malformed d1 leaves the colour operators working.
    if (Numbers(6, v) && !started_) uncoloured_ = true;
  }

  // ---- graphic state -----------------------------------------------------
  void Save() {
    if (stack_.size() >= kMaxSaveDepth) {
      ++warnings_;
      return;
    }
    // Copies the whole state; clip, fonts and colour objects are shared by reference and not
    // duplicated.
    stack_.push_back(gs_);
  }
  void Restore() {
    if (stack_.empty()) {
      ++warnings_;  // an unmatched Q restores nothing
      return;
    }
    gs_ = std::move(stack_.back());
    stack_.pop_back();
    // The cached snapshot belongs to the state just dropped, so it must go as well.
    Changed();
  }
  void Concat() {
    double m[6];
    if (!Numbers(6, m)) return;
    // The new matrix applies before the old one. With a current scale of 2, a cm that shifts by 10
    // moves the origin by 20 in the outer space.
    gs_.ctm = Mul({m[0], m[1], m[2], m[3], m[4], m[5]}, gs_.ctm);
  }
  void LineWidth() {
    double v;
    if (!Numbers(1, &v)) return;
    // The sign is dropped, so -2 gives a width of 2.
    gs_.lineWidth = std::fabs(v);
    gs_.wasSet |= kPDELineWidthWasSet;
    Changed();
  }
  void LineCap() {
    double v;
    if (!Numbers(1, &v)) return;
    // The fraction is cut and the result held to the three cap styles: 1.7 gives 1, and 5 gives 2.
    gs_.lineCap = std::clamp(static_cast<int>(v), 0, 2);
    gs_.wasSet |= kPDELineCapWasSet;
    Changed();
  }
  void LineJoin() {
    double v;
    if (!Numbers(1, &v)) return;
    gs_.lineJoin = std::clamp(static_cast<int>(v), 0, 2);
    gs_.wasSet |= kPDELineJoinWasSet;
    Changed();
  }
  void MiterLimit() {
    double v;
    if (!Numbers(1, &v)) return;
    gs_.miterLimit = v;
    gs_.wasSet |= kPDEMiterLimitWasSet;
    Changed();
  }
  void Flatness() {
    double v;
    if (!Numbers(1, &v)) return;
    gs_.flatness = v;
    gs_.wasSet |= kPDEFlatnessWasSet;
    Changed();
  }
  // The array is read completely before anything is stored, so one bad entry leaves the old
  // pattern whole. The warning is left to the caller. An empty array is valid and leaves no
  // dashes.
  bool SetDash(QPDFObjectHandle array, QPDFObjectHandle phase) {
    if (!array.isArray() || !phase.isNumber()) return false;
    std::vector<double> dashes;
    for (QPDFObjectHandle d : array.aitems()) {
      if (!d.isNumber() || !Finite(d.getNumericValue())) return false;
      dashes.push_back(d.getNumericValue());
    }
    gs_.dashes = std::move(dashes);
    gs_.dashPhase = phase.getNumericValue();
    gs_.wasSet |= kPDEDashWasSet;
    Changed();
    return true;
  }
  void Dash() {
    if (!Count(2) || !SetDash(operands_[operands_.size() - 2], operands_.back())) ++warnings_;
  }
  void Intent() {
    std::string name;
    if (!LastName(&name)) return;
    gs_.intent = name.substr(1);
    gs_.wasSet |= kPDERenderIntentWasSet;
    Changed();
  }
  void ExtGState() {
    std::string name;
    if (!LastName(&name)) return;
    QPDFObjectHandle dict = Resource("/ExtGState", name);
    if (!dict.isDictionary()) {
      ++warnings_;
      return;
    }
    // Each gs adds to what earlier ones set.
    auto ext = Ref<PDEExtGStateRec>::Adopt(new PDEExtGStateRec);
    // A fresh record is filled from the old one instead of changing it, because snapshots already
    // given to elements still point to the old one.
    if (gs_.ext) {
      ext->opacityFill = gs_.ext->opacityFill;
      ext->opacityStroke = gs_.ext->opacityStroke;
      ext->overprintFill = gs_.ext->overprintFill;
      ext->blendMode = gs_.ext->blendMode;
      ext->softMask = gs_.ext->softMask;
    }
    ext->obj = dict;
    // Writes only when the key holds a usable number; otherwise the value that out already has
    // stays in force.
    auto number = [&](const char* key, double* out) {
      QPDFObjectHandle v = dict.getKey(key);
      if (v.isNumber() && Finite(v.getNumericValue())) *out = v.getNumericValue();
    };
    // Starting from the inherited opacities means that a dictionary without /ca or /CA leaves them
    // as they were. A value such as 1.5 is clamped to 1.
    double ca = ASFixedToFloat(ext->opacityFill), CA = ASFixedToFloat(ext->opacityStroke);
    number("/ca", &ca);
    number("/CA", &CA);
    ext->opacityFill = FloatToASFixed(std::clamp(ca, 0.0, 1.0));
    ext->opacityStroke = FloatToASFixed(std::clamp(CA, 0.0, 1.0));
    QPDFObjectHandle op = dict.getKey("/op");
    // /op governs filling; when it is absent, /OP stands for both filling and stroking.
    if (op.isNull()) op = dict.getKey("/OP");
    if (op.isBool()) ext->overprintFill = op.getBoolValue();
    QPDFObjectHandle bm = dict.getKey("/BM");
    // An array lists blend modes in order of preference; the first one is taken.
    if (bm.isArray() && bm.getArrayNItems() > 0) bm = bm.getArrayItem(0);
    if (bm.isName()) ext->blendMode = bm.getName().substr(1);
    QPDFObjectHandle smask = dict.getKey("/SMask");
    // /None turns an inherited mask off and a dictionary turns one on. Without the key the
    // inherited setting stays.
    if (smask.isName()) ext->softMask = smask.getName() != "/None";
    if (smask.isDictionary()) ext->softMask = true;
    gs_.ext = ext;
    gs_.wasSet |= kPDEExtGStateWasSet;
    number("/LW", &gs_.lineWidth);
    number("/ML", &gs_.miterLimit);
    number("/FL", &gs_.flatness);
    double v;
    // v begins with the current value, so a missing key stores the same value back.
    v = gs_.lineCap, number("/LC", &v), gs_.lineCap = std::clamp(static_cast<int>(v), 0, 2);
    v = gs_.lineJoin, number("/LJ", &v), gs_.lineJoin = std::clamp(static_cast<int>(v), 0, 2);
    QPDFObjectHandle d = dict.getKey("/D");
    // The entry has the form [[3 2] 0], the dash array and then the phase, the same pair that the
    // d operator takes.
    if (d.isArray() && d.getArrayNItems() == 2) SetDash(d.getArrayItem(0), d.getArrayItem(1));
    QPDFObjectHandle ri = dict.getKey("/RI");
    if (ri.isName()) gs_.intent = ri.getName().substr(1);
    QPDFObjectHandle font = dict.getKey("/Font");
    if (font.isArray() && font.getArrayNItems() == 2 && font.getArrayItem(0).isDictionary() &&
        font.getArrayItem(1).isNumber()) {
      // The array refers to the font itself and not to a name, so no resource lookup is needed.
      gs_.font = FontFor(font.getArrayItem(0));
      gs_.fontSize = font.getArrayItem(1).getNumericValue();
    }
    Changed();
  }

  // ---- colour ------------------------------------------------------------
  void SetSpace(ColorState& c, bool fill) {
    if (!Count(1)) return;
    Ref<PDEColorSpaceRec> space = MakeColorSpace(operands_.back(), resources_);
    // The current space and colour are left alone when the operand cannot be made into a colour
    // space.
    if (!space) {
      ++warnings_;
      return;
    }
    c.space = space;
    // A new space brings its own initial colour. The old values may have another component count,
    // and an old pattern must not carry over.
    c.values = space->initial;
    c.obj = {};
    gs_.wasSet |= fill ? kPDEFillCSWasSet : kPDEStrokeCSWasSet;
    Changed();
  }
  // Collects the operands first and stores them at the end, so a return on the way keeps the old
  // colour. A name is accepted only in a Pattern space, where numbers may stand before it as the
  // colour of an uncoloured pattern.
  void SetColor(ColorState& c, bool fill) {
    std::vector<double> values;
    Ref<PDEObjectRec> obj;
    for (QPDFObjectHandle o : operands_) {
      if (o.isNumber() && Finite(o.getNumericValue())) {
        values.push_back(o.getNumericValue());
      } else if (o.isName() && c.space && c.space->family == "Pattern") {
        QPDFObjectHandle pattern = Resource("/Pattern", o.getName());
        if (!pattern.isDictionary() && !pattern.isStream()) {
          ++warnings_;
          return;
        }
        auto p = Ref<PDEPatternRec>::Adopt(new PDEPatternRec);
        p->obj = pattern;
        obj = Ref<PDEObjectRec>::Adopt(p.Release());
      } else {
        ++warnings_;
        return;
      }
    }
    // Too few components: in a space of three, "0.5 0.5 sc" is counted and the colour stays.
    if (!obj && c.space && static_cast<int>(values.size()) < c.space->numComps) {
      ++warnings_;
      return;
    }
    // Surplus values are cut from the end, so four numbers in a space of three keep the first
    // three.
    if (c.space && c.space->family != "Pattern" && static_cast<int>(values.size()) > c.space->numComps)
      values.resize(static_cast<std::size_t>(c.space->numComps));
    if (!obj && values.size() > 7) {
      // Colours of more than seven components travel in their own object.
      auto colors = Ref<PDEDeviceNColorsRec>::Adopt(new PDEDeviceNColorsRec);
      for (double v : values) colors->values.push_back(FloatToASFixed(v));
      obj = Ref<PDEObjectRec>::Adopt(colors.Release());
    }
    c.values = std::move(values);
    c.obj = obj;
    gs_.wasSet |= fill ? kPDEFillCValueWasSet : kPDEStrokeCValueWasSet;
    Changed();
  }
  // Sets space and colour in one step, and so raises both flags. n may be at most 4, the size of
  // v.
  void SetDevice(ColorState& c, const char* family, std::size_t n, bool fill) {
    double v[4];
    if (!Numbers(n, v)) return;
    c.space = DeviceColorSpace(family);
    c.values.assign(v, v + n);
    c.obj = {};
    gs_.wasSet |= fill ? (kPDEFillCSWasSet | kPDEFillCValueWasSet) : (kPDEStrokeCSWasSet | kPDEStrokeCValueWasSet);
    Changed();
  }
  void StrokeSpace() { SetSpace(gs_.stroke, false); }
  void FillSpace() { SetSpace(gs_.fill, true); }
  void StrokeColor() { SetColor(gs_.stroke, false); }
  void FillColor() { SetColor(gs_.fill, true); }
  void StrokeGray() { SetDevice(gs_.stroke, "DeviceGray", 1, false); }
  void FillGray() { SetDevice(gs_.fill, "DeviceGray", 1, true); }
  void StrokeRGB() { SetDevice(gs_.stroke, "DeviceRGB", 3, false); }
  void FillRGB() { SetDevice(gs_.fill, "DeviceRGB", 3, true); }
  void StrokeCMYK() { SetDevice(gs_.stroke, "DeviceCMYK", 4, false); }
  void FillCMYK() { SetDevice(gs_.fill, "DeviceCMYK", 4, true); }

  // ---- paths -------------------------------------------------------------
  void AddSegment(int op, std::size_t n) {
    double v[6] = {};
    if (!Numbers(n, v)) return;
    // Only m and re may start a path; the other segments need a point to go on from.
    if (op != kPDEMoveTo && op != kPDERect && !hasCurrentPoint_) {
      ++warnings_;  // a segment without a start point draws nothing
      return;
    }
    Segment s{op, static_cast<int>(n), {}};
    std::copy(v, v + n, s.v);
    path_.push_back(s);
    hasCurrentPoint_ = true;
  }
  void MoveTo() { AddSegment(kPDEMoveTo, 2); }
  void LineTo() { AddSegment(kPDELineTo, 2); }
  void CurveTo() { AddSegment(kPDECurveTo, 6); }
  void CurveToV() { AddSegment(kPDECurveToV, 4); }
  void CurveToY() { AddSegment(kPDECurveToY, 4); }
  void Rect() { AddSegment(kPDERect, 4); }
  void ClosePath() {
    // Without a current point there is nothing to close, and no warning is raised. The point stays
    // valid, so a line may follow the h directly.
    if (hasCurrentPoint_) path_.push_back(Segment{kPDEClosePath, 0, {}});
  }
  // Only remembers the rule. The clip is made by the next painting operator, since it must not
  // affect the painting of that same path.
  void Clip() { pendingClip_ = kPDEFill; }
  void ClipEo() { pendingClip_ = kPDEEoFill; }

  // Path data in 16.16: coordinates too large for it are divided by a power
  // of two that the element's matrix multiplies back.
  Ref<PDEPathRec> MakePath(ASUns32 paintOp) {
    double largest = 0;
    for (const Segment& s : path_)
      for (int i = 0; i < s.count; ++i) largest = std::max(largest, std::fabs(s.v[i]));
    // Doubles until the largest coordinate fits. For 100000 the scale goes 1, 2, 4, as 50000 is
    // still too large and 25000 fits. The bound on scale ends the loop for extreme values.
    double scale = 1;
    while (largest / scale > kFixedLimit && scale < 1e30) scale *= 2;
    Ref<PDEPathRec> path = Placed(new PDEPathRec, true);
    // The enlargement comes first and the current matrix after it, which puts the points where the
    // unscaled ones would be. With scale 4 and an identity matrix the element gets [4 0 0 4 0 0].
    if (scale != 1) path->matrix = ToFixed(Mul({scale, 0, 0, scale, 0, 0}, gs_.ctm));
    path->paintOp = paintOp;
    for (const Segment& s : path_) {
      // The operator code goes in as a plain integer, followed by its operands in 16.16: a move to
      // (10, 20) is stored as the code, 655360 and 1310720.
      path->data.push_back(s.op);
      for (int i = 0; i < s.count; ++i) path->data.push_back(FloatToASFixed(s.v[i] / scale));
    }
    return path;
  }

  // The order matters: the path is closed, then emitted under the old clip, and only then added to
  // the clip. n emits nothing but still applies a pending W. The path state is cleared in the end,
  // even if the path was empty.
  void Paint(ASUns32 paintOp, bool close) {
    if (close) ClosePath();
    if (!path_.empty()) {
      if (paintOp != kPDEInvisible) Emit(Ref<PDEElementRec>::Adopt(MakePath(paintOp).Release()));
      if (pendingClip_) {
        Ref<PDEPathRec> member = MakePath(static_cast<ASUns32>(pendingClip_));
        // Placed gave the member the clip in force. AddToClip lists those members beside it
        // already, so the member itself carries none.
        member->clip = {};
        AddToClip(Ref<PDEElementRec>::Adopt(member.Release()));
      }
    }
    path_.clear();
    hasCurrentPoint_ = false;
    pendingClip_ = 0;
  }
  void PaintS() { Paint(kPDEStroke, false); }
  void Paints() { Paint(kPDEStroke, true); }
  void Paintf() { Paint(kPDEFill, false); }
  void PaintfStar() { Paint(kPDEEoFill, false); }
  void PaintB() { Paint(kPDEFill | kPDEStroke, false); }
  void PaintBStar() { Paint(kPDEEoFill | kPDEStroke, false); }
  void Paintb() { Paint(kPDEFill | kPDEStroke, true); }
  void PaintbStar() { Paint(kPDEEoFill | kPDEStroke, true); }
  void Paintn() { Paint(kPDEInvisible, false); }

  // A new clip: the members of the one in force and the new member. Clips
  // are never changed once made, so elements share them safely.
  void AddToClip(Ref<PDEElementRec> member) {
    auto clip = Ref<PDEClipRec>::Adopt(new PDEClipRec);
    // Copies the references only: after three nested clips the newest lists three members, and the
    // older ones still list one and two. As CurrentText compares clip pointers, the new object
    // also makes later text start a new element.
    if (gs_.clip) clip->elems = gs_.clip->elems;
    clip->elems.push_back(std::move(member));
    gs_.clip = clip;
  }

  // ---- text --------------------------------------------------------------
  void BeginText() {
    inText_ = true;
    tm_ = tlm_ = kIdentity;
    text_ = {};
  }
  void EndText() {
    // Text shown in a clipping mode becomes one clip member at ET. Adding it earlier would clip
    // the rest of the same text object by its own first glyphs.
    if (!clipRuns_.empty()) {
      auto clipText = Ref<PDETextRec>::Adopt(new PDETextRec);
      clipText->matrix = clipMatrix_;
      clipText->runs = std::move(clipRuns_);
      // A moved-from vector has no guaranteed content, and the emptiness test of the next text
      // object depends on this one being empty.
      clipRuns_.clear();
      AddToClip(Ref<PDEElementRec>::Adopt(clipText.Release()));
    }
    inText_ = false;
    text_ = {};
  }
  void CharSpacing() {
    double v;
    // No Changed is needed for this and the other text parameters: Show copies them into the run
    // itself.
    if (Numbers(1, &v)) gs_.charSpacing = v;
  }
  void WordSpacing() {
    double v;
    if (Numbers(1, &v)) gs_.wordSpacing = v;
  }
  void HScale() {
    double v;
    if (Numbers(1, &v)) gs_.hScale = v;
  }
  void Leading() {
    double v;
    if (Numbers(1, &v)) gs_.leading = v;
  }
  void Rise() {
    double v;
    if (Numbers(1, &v)) gs_.rise = v;
  }
  void RenderMode() {
    double v;
    if (Numbers(1, &v)) gs_.renderMode = std::clamp(static_cast<int>(v), 0, 7);
  }
  Ref<PDEFontRec> FontFor(QPDFObjectHandle dict) {
    // Only an indirect font has an object number of its own to be found by. Direct ones would all
    // share the same key and be taken for one another, so they are loaded at each use.
    const bool cached = dict.isIndirect();
    if (cached) {
      auto it = fonts_.find(dict.getObjGen());
      if (it != fonts_.end()) return it->second;
    }
    auto font = Ref<PDEFontRec>::Adopt(new PDEFontRec);
    font->obj = dict;
    font->info = LoadFontInfo(dict);
    if (cached) fonts_[dict.getObjGen()] = font;
    return font;
  }
  void Font() {
    double size;
    if (!Count(2) || !operands_[operands_.size() - 2].isName() || !Numbers(1, &size)) {
      ++warnings_;
      return;
    }
    QPDFObjectHandle dict = Resource("/Font", operands_[operands_.size() - 2].getName());
    // The size is stored even when the font cannot be found.
    gs_.fontSize = size;
    if (!dict.isDictionary()) {
      ++warnings_;  // shows with this font draw nothing
      gs_.font = {};
      return;
    }
    gs_.font = FontFor(dict);
  }
  void MoveText() {
    double v[2];
    if (!Numbers(2, v)) return;
    // The move starts from the beginning of the current line and not from the end of the last
    // glyph, which is why tlm_ is kept beside tm_.
    tlm_ = Mul({1, 0, 0, 1, v[0], v[1]}, tlm_);
    tm_ = tlm_;
  }
  void MoveTextLeading() {
    double v[2];
    if (!Numbers(2, v)) return;
    // "0 -14 TD" sets a leading of 14 and moves down by 14, so a following T* goes down by the
    // same amount. MoveText can read the operands again, since they are cleared only after the
    // handler returns.
    gs_.leading = -v[1];
    MoveText();
  }
  void TextMatrix() {
    double m[6];
    if (!Numbers(6, m)) return;
    // Replaces both matrices; unlike cm, nothing is multiplied with the earlier value.
    tm_ = tlm_ = Mat{m[0], m[1], m[2], m[3], m[4], m[5]};
  }
  void NextLine() {
    tlm_ = Mul({1, 0, 0, 1, 0, -gs_.leading}, tlm_);
    tm_ = tlm_;
  }

  // The text element the next run joins: the current one while the matrix,
  // clip and container it was made under still hold.
  PDETextRec* CurrentText() {
    // Compared in fixed point, so matrices that differ only below its precision count as equal and
    // do not split the text.
    const ASFixedMatrix m = ToFixed(gs_.ctm);
    if (text_ && textTarget_ == Target() && text_->clip.get() == gs_.clip.get() &&
        std::memcmp(&text_->matrix, &m, sizeof m) == 0)
      return text_.get();
    Ref<PDETextRec> text = Placed(new PDETextRec, false);
    Emit(Ref<PDEElementRec>::Share(text.get()));
    // Set after Emit, because Emit clears text_. The tree and text_ both hold a reference to the
    // element, so later runs are added to the one already placed.
    text_ = text;
    textTarget_ = Target();
    return text_.get();
  }

  // Lays out one string into run, moving the text matrix.
  void LayOut(TextRun& run, const std::string& bytes) {
    const FontInfo& info = *run.font->info;
    const double size = gs_.fontSize, scale = gs_.hScale / 100.0;
    const bool vertical = info.Vertical();
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
      std::uint32_t code = 0;
      // The length is cut to what remains of the string, so an incomplete last code cannot read
      // past its end; a length of 0 would never move on and ends the loop.
      const std::size_t length = std::min(info.NextCode(data + pos, bytes.size() - pos, &code), bytes.size() - pos);
      if (length == 0) break;
      // Font widths are in thousandths of the text size: 500 becomes 0.5.
      const double w = info.Width(code, length) / 1000.0;
      // Word spacing applies to the single-byte code 32 only; a two-byte code of the same value
      // does not get it.
      const double spacing = gs_.charSpacing + (length == 1 && code == 32 ? gs_.wordSpacing : 0);
      // Maps glyph space to the space of the text element. With size 12 and a horizontal scale of
      // 50, x is multiplied by 6 and y by 12, then the rise is added, and tm_ comes last.
      Mat trm = Mul({size * scale, 0, 0, size, 0, gs_.rise}, tm_);
      double w1y = 0, vx = 0, vy = 0;
      if (vertical) {
        // The glyph hangs from its vertical origin: shift it by the
        // position vector, then move down by the vertical advance.
        info.VerticalMetrics(code, length, w * 1000.0, &w1y, &vx, &vy);
        w1y /= 1000.0;
        if (Finite(vx) && Finite(vy)) trm = Mul({1, 0, 0, 1, -vx / 1000.0, -vy / 1000.0}, trm);
      }
      TextChar ch;
      // run.bytes grows only once a string is finished, so its size is where this string starts.
      // For [(AB) 120 (C)] the C gets offset 2.
      ch.byteOffset = run.bytes.size() + pos;
      ch.byteLength = length;
      ch.matrix = ToFixed(trm);
      const double along = vertical ? -w1y : w;  // distance moved, per unit of size, before spacing
      // The spacing is divided by the size to fit the unit of the width: 0.5 with spacing 1.2 at
      // size 12 gives 0.6. In vertical writing, w1y = -1 with spacing 1 at size 10 gives 0.9. A
      // size of 0 leaves the spacing out to avoid the division.
      ch.advance = FloatToASFixed(size != 0 ? along + (vertical ? -spacing : spacing) / size : along);
      const double ascent = info.Ascent() / 1000.0, descent = info.Descent() / 1000.0;
      // The corners are ordered left and right at the ascent, then left and right at the descent.
      // They are in the space of the text element, before its matrix is applied.
      ch.quad = {Apply(trm, 0, ascent), Apply(trm, w, ascent), Apply(trm, 0, descent), Apply(trm, w, descent)};
      run.chars.push_back(ch);
      // Horizontal scaling affects only movement along x. With w = 0.5, size 12, spacing 1.2 and a
      // scale of 50 percent, tm_ moves by (6 + 1.2) × 0.5 = 3.6.
      if (vertical) {
        AdvanceY(w1y * size + spacing);
      } else {
        Advance((w * size + spacing) * scale);
      }
      pos += length;
    }
    run.bytes += bytes;
  }
  void Advance(double tx) {
    // A result that is out of range is skipped, since it would spoil the position of all glyphs
    // after it.
    if (Finite(tx)) tm_ = Mul({1, 0, 0, 1, tx, 0}, tm_);
  }
  void AdvanceY(double ty) {
    if (Finite(ty)) tm_ = Mul({1, 0, 0, 1, 0, ty}, tm_);
  }

  // Takes strings and adjustments in order and makes one run of them, with the state and font in
  // force. Parts of other types are passed over.
  void Show(const std::vector<QPDFObjectHandle>& parts) {
    if (!gs_.font) {
      ++warnings_;
      return;
    }
    if (!inText_) ++warnings_;  // shown outside BT/ET: laid out all the same
    TextRun run;
    run.font = gs_.font;
    run.gstate = Snapshot();
    run.textState = {0,
                     FloatToASFixed(gs_.charSpacing),
                     FloatToASFixed(gs_.wordSpacing),
                     gs_.renderMode,
                     FloatToASFixed(gs_.fontSize),
                     FloatToASFixed(gs_.hScale),
                     FloatToASFixed(gs_.rise)};
    std::size_t bytes = 0;
    // The byte total is found first, so the character list is allocated once and does not grow
    // step by step.
    for (QPDFObjectHandle part : parts)
      if (part.isString()) bytes += part.getStringValue().size();
    run.chars.reserve(bytes);  // at most one character a byte
    for (QPDFObjectHandle part : parts) {
      if (part.isString()) {
        LayOut(run, part.getStringValue());
      } else if (part.isNumber() && Finite(part.getNumericValue())) {
        // In vertical writing an adjustment moves along y, unscaled.
        if (gs_.font->info->Vertical()) {
          AdvanceY(-part.getNumericValue() / 1000.0 * gs_.fontSize);
        } else {
          // Adjustments are subtracted, in thousandths of the size: 120 at size 10 and full scale
          // moves back by 1.2.
          Advance(-part.getNumericValue() / 1000.0 * gs_.fontSize * gs_.hScale / 100.0);
        }
      }
    }
    // Modes 4 to 7 also add the text to the clip, so the run is copied here before it is moved
    // into the element. The matrix is taken at the first such run and serves for the whole clip
    // text.
    if (gs_.renderMode >= 4) {
      if (clipRuns_.empty()) clipMatrix_ = ToFixed(gs_.ctm);
      clipRuns_.push_back(run);
    }
    CurrentText()->runs.push_back(std::move(run));
  }
  void ShowText() {
    if (Count(1) && operands_.back().isString()) {
      Show({operands_.back()});
    } else if (!operands_.empty()) {
      ++warnings_;
    }
  }
  void ShowArray() {
    if (!Count(1) || !operands_.back().isArray()) return;
    Show(operands_.back().getArrayAsVector());
  }
  void NextLineShow() {
    // The line moves first, so the string is shown at the start of the new line.
    NextLine();
    ShowText();
  }
  void SpacingShow() {
    double v[2];
    if (!Count(3) || !operands_.back().isString()) {
      ++warnings_;
      return;
    }
    QPDFObjectHandle text = operands_.back();
    // Taking the string off leaves the two spacings as the last operands, where Numbers looks for
    // them. For 2 1 (Hi) the word spacing becomes 2 and the character spacing 1.
    operands_.pop_back();
    if (!Numbers(2, v)) return;
    gs_.wordSpacing = v[0];
    gs_.charSpacing = v[1];
    NextLine();
    Show({text});
  }

  // ---- XObjects, images, shadings ------------------------------------------
  void XObject() {
    std::string name;
    if (!LastName(&name)) return;
    QPDFObjectHandle xobject = Resource("/XObject", name);
    if (!xobject.isStream()) {
      ++warnings_;
      return;
    }
    QPDFObjectHandle subtype = xobject.getDict().getKey("/Subtype");
    const std::string kind = subtype.isName() ? subtype.getName() : "";
    if (kind == "/Image") {
      Ref<PDEImageRec> image = MakeImage(xobject, false, resources_);
      PlaceImage(image);
    } else if (kind == "/Form") {
      if (xobject.isIndirect() && InChain(xobject.getObjGen())) {
        ++warnings_;  // a form that draws itself would never end
        return;
      }
      // Catches nesting that InChain cannot see, such as a long row of different forms. The damage
      // flag tells the caller that something was left out.
      if (ancestors_ && ancestors_->depth >= kMaxFormDepth) {
        ++warnings_;
        root_->damage |= kPDEContentTooDeep;
        return;
      }
      Ref<PDEFormRec> form = Placed(new PDEFormRec, true);
      form->xobject = xobject;
      QPDFObjectHandle own = xobject.getDict().getKey("/Resources");
      // A form without resources of its own uses those of the content that draws it.
      form->resources = own.isDictionary() ? own : resources_;
      // A direct form cannot place itself; it still counts one level.
      form->ancestors = EnterForm(ancestors_, xobject.isIndirect() ? xobject.getObjGen() : QPDFObjGen());
      Emit(Ref<PDEElementRec>::Adopt(form.Release()));
    }
  }
  bool InChain(QPDFObjGen id) const {
    // Walks from the innermost enclosing form outwards; the chain is no longer than the depth
    // limit, so a plain walk is enough.
    for (const FormChain* link = ancestors_.get(); link; link = link->outer.get())
      if (link->form == id) return true;
    return false;
  }
  // Does for an image made by MakeImage what Placed does for the others. Release hands the
  // reference over, so the caller's image must not be used afterwards.
  void PlaceImage(Ref<PDEImageRec>& image) {
    image->matrix = ToFixed(gs_.ctm);
    image->clip = gs_.clip;
    image->gstate = Snapshot();
    Emit(Ref<PDEElementRec>::Adopt(image.Release()));
  }
  void InlineImageDict() {
    inlineDict_ = QPDFObjectHandle::newDictionary();
    // The operands before ID are alternating keys and values. A leftover key without a value is
    // ignored, and so is a pair whose key is not a name.
    for (std::size_t i = 0; i + 1 < operands_.size(); i += 2)
      if (operands_[i].isName()) inlineDict_.replaceKey(operands_[i].getName(), operands_[i + 1]);
  }
  void InlineImage(const std::string& data) {
    // Data without a dictionary from a preceding ID cannot be read as an image.
    if (!inlineDict_.isDictionary()) {
      ++warnings_;
      return;
    }
    std::shared_ptr<QPDF> owner;
    QPDFObjectHandle stream = MakeInlineImageStream(inlineDict_, data, &owner);
    // One dictionary serves one image; the next inline image needs its own ID.
    inlineDict_ = QPDFObjectHandle();
    Ref<PDEImageRec> image = MakeImage(stream, true, resources_);
    // The image holds on to the document returned through owner, so that the stream's document
    // lives as long as the image does.
    image->owner = owner;
    PlaceImage(image);
  }
  void Shading() {
    std::string name;
    if (!LastName(&name)) return;
    QPDFObjectHandle shading = Resource("/Shading", name);
    if (!shading.isDictionary() && !shading.isStream()) {
      ++warnings_;
      return;
    }
    Ref<PDEShadingRec> element = Placed(new PDEShadingRec, true);
    element->obj = shading;
    Emit(Ref<PDEElementRec>::Adopt(element.Release()));
  }

  // ---- marked content ----------------------------------------------------
  // Containers keep their own stack: they may open and close across q/Q.
  void OpenContainer(const std::string& tag, QPDFObjectHandle dict, bool hasDict, bool isInline) {
    auto container = Ref<PDEContainerRec>::Adopt(new PDEContainerRec);
    container->tag = tag.substr(1);
    container->dict = dict;
    container->hasDict = hasDict;
    container->dictInline = isInline;
    // Emitted before it is pushed, so it lands in the enclosing container; the other way round it
    // would become its own child. It is in the tree from the start, so one never closed by EMC is
    // kept with its content.
    Emit(Ref<PDEElementRec>::Share(container.get()));
    containers_.push_back(container);
  }
  void BeginMarked() {
    std::string tag;
    if (!LastName(&tag)) return;
    OpenContainer(tag, QPDFObjectHandle(), false, false);
  }
  void BeginMarkedDict() {
    if (!Count(2) || !operands_[operands_.size() - 2].isName()) {
      ++warnings_;
      return;
    }
    const std::string tag = operands_[operands_.size() - 2].getName();
    QPDFObjectHandle props = operands_.back();
    if (props.isDictionary()) {
      // The last flag tells a dictionary written in the content itself from one named in
      // /Properties.
      OpenContainer(tag, props, true, true);
    } else if (props.isName()) {
      QPDFObjectHandle named = Resource("/Properties", props.getName());
      if (named.isNull()) ++warnings_;
      // Opened even when the name leads nowhere, so the matching EMC closes this container and not
      // an outer one.
      OpenContainer(tag, named, named.isDictionary(), false);
    } else {
      ++warnings_;
      OpenContainer(tag, QPDFObjectHandle(), false, false);
    }
  }
  void EndMarked() {
    if (containers_.empty()) {
      ++warnings_;  // an unmatched EMC closes nothing
      return;
    }
    containers_.pop_back();
    // Later text must not join an element inside the container just closed.
    text_ = {};
  }

  QPDFObjectHandle resources_;
  FormChainRef ancestors_;
  std::vector<QPDFObjectHandle> operands_;
  Ref<PDEContentRec> root_;
  GState gs_;
  std::vector<GState> stack_;
  // The cached result of Snapshot; empty after a state change until the next element needs it.
  std::shared_ptr<ElementGState> snapshot_;
  std::vector<Ref<PDEContainerRec>> containers_;
  std::vector<Segment> path_;
  bool hasCurrentPoint_ = false;
  // Zero when no clip is waiting, otherwise the fill rule given by W or W*.
  int pendingClip_ = 0;
  bool inText_ = false;
  // tm_ moves with the glyphs shown, while tlm_ stays at the start of the line.
  Mat tm_ = kIdentity, tlm_ = kIdentity;
  Ref<PDETextRec> text_;
  // The content that text_ was placed in. It is only compared with Target() and never followed.
  PDEContentRec* textTarget_ = nullptr;
  std::vector<TextRun> clipRuns_;
  ASFixedMatrix clipMatrix_ = ASFixedIdentityMatrix;
  QPDFObjectHandle inlineDict_;
  std::map<QPDFObjGen, Ref<PDEFontRec>> fonts_;
  int warnings_ = 0;
  // Stays set for the rest of the content once d1 has set it.
  bool uncoloured_ = false;
  bool started_ = false;  // an operator has been run
  int unresolved_ = 0;  // resources named while there was no resource dictionary
};

}  // namespace

// Decodes the streams only to count their bytes, with one sink for all, so the limit covers the
// array as a whole: two streams of 40 MiB exceed it though each alone would fit.
bool ContentWithinLimit(QPDFObjectHandle contents) {
  std::vector<QPDFObjectHandle> streams;
  if (contents.isArray()) {
    for (QPDFObjectHandle item : contents.aitems())
      if (item.isStream()) streams.push_back(item);
  } else if (contents.isStream()) {
    streams.push_back(contents);
  }
  CountingSink sink;
  for (QPDFObjectHandle& stream : streams) {
    try {
      // Warnings are suppressed, as this is a measurement only, and a stream that fails to decode
      // counts with what it gave before failing. The answer concerns size, not whether the content
      // can be read.
      stream.pipeStreamData(&sink, nullptr, 0, qpdf_dl_generalized, /*suppress_warnings=*/true, /*will_retry=*/false);
    } catch (const std::exception&) {
    }
    // The sink's own exception ends up swallowed above, so the overrun is recognised by the total.
    if (sink.total() > kMaxContentBytes) return false;
  }
  return true;
}

// Adds one link in front of the chain; the outer part is shared and left unchanged, so forms side
// by side can use the same one. The outermost form has depth 1, a form inside it 2.
FormChainRef EnterForm(const FormChainRef& outer, QPDFObjGen form) {
  auto link = std::make_shared<FormChain>();
  link->form = form;
  link->depth = outer ? outer->depth + 1 : 1;
  link->outer = outer;
  return link;
}

Ref<PDEContentRec> InterpretContent(QPDFObjectHandle contents, QPDFObjectHandle resources,
                                    const FormChainRef& ancestors, int* unresolved) {
  Interpreter interpreter(resources, ancestors);
  Ref<PDEContentRec> content = interpreter.Run(contents);
  // The count is optional: a caller that does not need it passes null.
  if (unresolved) *unresolved = interpreter.Unresolved();
  return content;
}

}  // namespace pdfl::internal
