// The document as poppler reads it, and the Splash rasteriser that draws
// its pages. With poppler_filters.cpp the only code that uses poppler's
// private API (Debian 12: poppler 22.12); when poppler changes, these are
// the files to adapt.

#include "module_parts.h"
#include "pdfl/render/image_enlargement.h"
#include "pdfl/render/image_reduction.h"
#include "pdfl/render/page_geometry.h"
#include "pdfl/render/render_request.h"
#include "pdfl/render/text_run_angle.h"

// Object.h before Array.h: included the other way round, Object.h's inline
// code would meet an incomplete Array.
#include <poppler/Object.h>
#include <poppler/Array.h>
#include <poppler/Error.h>
#include <poppler/Gfx.h>
#include <poppler/GfxState.h>
#include <poppler/GlobalParams.h>
#include <poppler/OutputDev.h>
#include <poppler/PDFDoc.h>
#include <poppler/Page.h>
#include <poppler/SplashOutputDev.h>
#include <poppler/goo/GooString.h>
#include <poppler/splash/SplashBitmap.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <cmath>
#include <functional>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "pdfl/filters/jbig2_decode.h"
#include "pdfl/render/render_error.h"

namespace pdfl::render::internal {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Syntax errors met on this thread. A damaged content stream can decode to
// millions of garbage operators; poppler reports and skips each one, which
// takes minutes, so a drawing stops once its page has shown this many.
thread_local std::uint64_t syntax_errors_seen = 0;
constexpr std::uint64_t kSyntaxErrorsPerDrawing = 10000;

void IgnorePopplerMessage(ErrorCategory category, Goffset, const char*) {
  if (category == errSyntaxError) ++syntax_errors_seen;
}

// The processor time of the drawing thread: the budget measures the work a
// page takes, the same on a busy machine as on an idle one.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// What ends one drawing before its page is done. Too many syntax errors end
// it quietly (what was drawn stands); the caller's stop check or the
// request's time budget fail it.
class DrawWatch {
 public:
  explicit DrawWatch(const RenderRequest& request)
      : should_stop_(request.should_stop ? &request.should_stop : nullptr) {
    if (request.seconds > 0) deadline_ = ThreadSeconds() + request.seconds;
  }

  // Whether the drawing is to end now.
  bool GiveUp() {
    if (ended_) return true;
    if (deadline_ && ThreadSeconds() >= *deadline_) {
      ended_ = RenderErrorCode::kTimedOut;
    } else if (should_stop_ && (*should_stop_)()) {
      ended_ = RenderErrorCode::kStopped;
    }
    return ended_ || syntax_errors_seen - errors_at_start_ > kSyntaxErrorsPerDrawing;
  }
  // kTimedOut or kStopped once either ended the drawing.
  const std::optional<RenderErrorCode>& ended() const { return ended_; }

 private:
  std::uint64_t errors_at_start_ = syntax_errors_seen;
  std::optional<double> deadline_;
  const std::function<bool()>* should_stop_;
  std::optional<RenderErrorCode> ended_;
};

// Gfx asks this every few operators.
bool GiveUpThunk(void* data) { return static_cast<DrawWatch*>(data)->GiveUp(); }

// Splash reads every row of an image to scale it, at a cost that grows with
// the image's own pixels and that nothing can interrupt: an image of 10^10
// pixels drawn at page size keeps it busy for most of a minute. Such an
// image is first thinned here, a row at a time under the drawing's watch, to
// twice the pixels it covers on the device (Splash's own filter still
// smooths what it draws); images of ordinary size are left to Splash.
constexpr double kThinAbovePixels = 64e6;
constexpr double kThinDeviceFactor = 2;

struct ThinSize {
  int width = 0, height = 0;
};

// The size an image of width x height drawn under `ctm` into a bitmap of
// the given sides is thinned to; nullopt when it is drawn as it is.
std::optional<ThinSize> ThinTarget(const double* ctm, int width, int height, int bitmap_width, int bitmap_height) {
  if (static_cast<double>(width) * height <= kThinAbovePixels) return std::nullopt;
  // The image's own axes on the device, no longer than the bitmap's larger
  // side allows: the part beyond it is never seen.
  const double most = kThinDeviceFactor * std::max(bitmap_width, bitmap_height);
  const double across = std::min(most, kThinDeviceFactor * std::hypot(ctm[0], ctm[1]));
  const double down = std::min(most, kThinDeviceFactor * std::hypot(ctm[2], ctm[3]));
  ThinSize size{std::clamp(static_cast<int>(std::ceil(across)), 1, width),
                std::clamp(static_cast<int>(std::ceil(down)), 1, height)};
  if (static_cast<double>(size.width) * size.height * 4 > static_cast<double>(width) * height) return std::nullopt;
  return size;
}

// The image's samples at every (width / target.width)-th column of every
// (height / target.height)-th row, packed again at nBits per component as
// the image's colour map reads them; nullopt when the watch ended the
// drawing meanwhile. `whole` reads every row (an inline image's data must
// be read to its end).
std::optional<std::vector<char>> ThinImage(Stream* str, int width, int height, int comps, int bits, ThinSize target,
                                           bool whole, DrawWatch& watch) {
  const std::size_t row_bytes = (static_cast<std::size_t>(target.width) * comps * bits + 7) / 8;
  std::vector<char> out(row_bytes * static_cast<std::size_t>(target.height), 0);
  std::vector<int> columns(static_cast<std::size_t>(target.width));
  for (int c = 0; c < target.width; ++c)
    columns[static_cast<std::size_t>(c)] =
        std::min(width - 1, static_cast<int>((c + 0.5) * static_cast<double>(width) / target.width));
  ImageStream rows(str, width, comps, bits);
  rows.reset();
  int next = 0;  // the thinned row to fill
  for (int y = 0; y < height && (whole || next < target.height); ++y) {
    if ((y & 63) == 0 && watch.GiveUp() && watch.ended()) {
      rows.close();
      return std::nullopt;
    }
    if (next == target.height) {
      rows.skipLine();
      continue;
    }
    const int wanted = std::min(height - 1, static_cast<int>((next + 0.5) * static_cast<double>(height) / target.height));
    if (y != wanted) {
      rows.skipLine();
      continue;
    }
    const unsigned char* line = rows.getLine();
    if (!line) break;  // short data: the rest stays at zero
    auto* row = reinterpret_cast<unsigned char*>(out.data()) + row_bytes * static_cast<std::size_t>(next);
    std::size_t bit = 0;
    for (const int c : columns) {
      for (int k = 0; k < comps; ++k, bit += static_cast<std::size_t>(bits)) {
        const unsigned value = line[static_cast<std::size_t>(c) * comps + k];
        if (bits == 8) {
          row[bit / 8] = static_cast<unsigned char>(value);
        } else {
          row[bit / 8] |= static_cast<unsigned char>(value << (8 - bits - bit % 8));
        }
      }
    }
    ++next;
  }
  rows.close();
  return out;
}

// poppler's globalParams is one process-wide object; it must exist before the
// first document opens and must never be replaced while documents are open.
void EnsurePopplerInitialised() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!globalParams) globalParams = std::make_unique<GlobalParams>();
    // Broken files are common input; their syntax errors are not ours to print.
    setErrorCallback(&IgnorePopplerMessage);
  });
}

// A glyph run is upright when its matrix is a plain rotation (no skew) by an
// angle of about zero, measured as the page shows it (y up).
// How the glyph's run stands: the device space is y-down; turned back to
// y-up before measuring.
TextRunAngle GlyphAngle(GfxState* state) {
  double m11, m12, m21, m22;
  state->getFontTransMat(&m11, &m12, &m21, &m22);
  return ClassifyTextRunAngle(m11, -m12, m21, -m22);
}

// The matrix that draws an image of width x height pixels on as many device
// pixels from (left, top) on, one for one (see PixelGridMatrix).
std::array<double, 6> GridMatrix(double left, double top, int width, int height) {
  const double w = width - 0.5, h = height - 0.5;
  return {w, 0, 0, -h, left + 0.25, top + 0.25 + h};
}

// A scanned page's image drawn at the rendering's own resolution covers
// its own number of device pixels, give or take the fraction of a pixel
// that the page size in points and the 16.16 scale leave over. Splash
// would still resample it, to one pixel more than it covers and smoothed,
// so the page image handed to OCR would be a blurred, shifted copy of the
// scan. Such an image (upright, unmirrored, within one pixel of its size)
// gets the matrix that puts each of its pixels on one device pixel: Splash
// covers every pixel an edge touches, so the edges sit a quarter pixel
// inside whole pixels.
std::optional<std::array<double, 6>> PixelGridMatrix(const std::array<double, 6>& ctm, int width, int height) {
  if (ctm[1] != 0 || ctm[2] != 0 || ctm[0] <= 0 || ctm[3] >= 0 || width < 1 || height < 1) return std::nullopt;
  if (std::fabs(ctm[0] - width) >= 1 || std::fabs(-ctm[3] - height) >= 1) return std::nullopt;
  return GridMatrix(std::round(ctm[4]), std::round(ctm[5] + ctm[3]), width, height);
}

// Splash output that leaves out the content kinds the caller excludes.
//
// Every painting call is attributed to the page element that caused it: text
// inside a show-text operator, an image in the image calls, a path or shading
// otherwise. What an element draws on its own behalf (a tiling pattern's
// cell, a Type 3 glyph's procedure, the pattern behind an image mask) is drawn
// in full when the element is kept and not at all when it is dropped. A soft
// mask's content is part of the graphics state, not an element: always drawn.
// Clips are never dropped, so kept content is clipped as in the full page.
class KindFilterOutputDev final : public SplashOutputDev {
 public:
  KindFilterOutputDev(SplashColorMode mode, SplashColorPtr paper)
      : SplashOutputDev(mode, 4, false, paper, true), grey_(mode == splashModeMono8) {}

  void SetWatch(DrawWatch* watch) { watch_ = watch; }
  // The document's cross-reference table, for the dictionaries of thinned
  // images.
  void SetXRef(XRef* xref) { xref_ = xref; }
  void SetJbig2Budgets(filters::Jbig2Budget* page, filters::Jbig2Budget* document) {
    page_budget_ = page;
    document_budget_ = document;
  }
  void SetJbig2Check(poppler::Jbig2Check check) { jbig2_check_ = check; }
  void SetKinds(const ContentKinds& kinds) {
    kinds_ = kinds;
    string_depth_ = 0;
    kept_depth_ = 0;
    dropped_depth_ = 0;
    type3_depth_ = 0;
    text_object_ = -1;
    group_is_soft_mask_.clear();
    mask_kept_.clear();
  }
  // A survey draws nothing and notes which text objects (BT ... ET, counted
  // in drawing order) hold a run turned away from upright; the drawing that
  // follows with the same page keeps turned text only by that note.
  void SetSurvey(bool survey) {
    survey_ = survey;
    if (survey) turned_objects_.clear();
  }

  // Text.
  void beginTextObject(GfxState* state) override {
    if (type3_depth_ == 0) {
      ++text_object_;
      if (survey_) turned_objects_.push_back(false);
    }
    SplashOutputDev::beginTextObject(state);
  }
  void beginStringOp(GfxState* state) override {
    ++string_depth_;
    SplashOutputDev::beginStringOp(state);
  }
  void endStringOp(GfxState* state) override {
    SplashOutputDev::endStringOp(state);
    if (string_depth_ > 0) --string_depth_;
  }
  void drawChar(GfxState* state, double x, double y, double dx, double dy, double origin_x, double origin_y,
                CharCode code, int n_bytes, const Unicode* u, int u_len) override {
    if (survey_) {
      NoteGlyph(state);
      return;
    }
    if (DrawsGlyph(state)) {
      SplashOutputDev::drawChar(state, x, y, dx, dy, origin_x, origin_y, code, n_bytes, u, u_len);
      return;
    }
    const int render = state->getRender();
    if (dropped_depth_ == 0 && (render & 4)) {
      // The glyph is not painted, but the clip it adds still holds.
      state->setRender(7);
      SplashOutputDev::drawChar(state, x, y, dx, dy, origin_x, origin_y, code, n_bytes, u, u_len);
      state->setRender(render);
    }
  }
  bool beginType3Char(GfxState* state, double x, double y, double dx, double dy, CharCode code, const Unicode* u,
                      int u_len) override {
    if (survey_) {
      NoteGlyph(state);
      return true;
    }
    if (!DrawsGlyph(state)) return true;  // true: the glyph needs no drawing
    if (SplashOutputDev::beginType3Char(state, x, y, dx, dy, code, u, u_len)) return true;
    ++kept_depth_;  // until endType3Char: the glyph procedure is drawn in full
    ++type3_depth_;
    return false;
  }
  void endType3Char(GfxState* state) override {
    SplashOutputDev::endType3Char(state);
    if (kept_depth_ > 0) --kept_depth_;
    if (type3_depth_ > 0) --type3_depth_;
  }

  // Images. The base OutputDev versions read past inline image data.
  void drawImageMask(GfxState* state, Object* ref, Stream* str, int width, int height, bool invert,
                     bool interpolate, bool inline_img) override {
    if (Draws(Kind::kImage) && Readable(ref, str, width, height, inline_img)) {
      Thinned thin(*this, state, str, width, height, 1, 1, inline_img);
      if (!thin.stream) return;
      SplashOutputDev::drawImageMask(state, thin.ref(ref), thin.stream, thin.width, thin.height, invert, interpolate,
                                     thin.inline_img);
    } else {
      OutputDev::drawImageMask(state, ref, str, width, height, invert, interpolate, inline_img);
    }
  }
  void setSoftMaskFromImageMask(GfxState* state, Object* ref, Stream* str, int width, int height, bool invert,
                                bool inline_img, double* base_matrix) override {
    const bool keep = Draws(Kind::kImage) && Readable(ref, str, width, height, inline_img);
    mask_kept_.push_back(keep);
    if (keep) {
      ++kept_depth_;
      Thinned thin(*this, state, str, width, height, 1, 1, inline_img);
      if (thin.stream) {
        SplashOutputDev::setSoftMaskFromImageMask(state, thin.ref(ref), thin.stream, thin.width, thin.height, invert,
                                                  thin.inline_img, base_matrix);
      } else {
        // Given up while thinned: nothing is painted through the mask.
        mask_kept_.back() = false;
        --kept_depth_;
        ++dropped_depth_;
      }
    } else {
      ++dropped_depth_;  // the pattern painted through the mask goes too
      OutputDev::drawImageMask(state, ref, str, width, height, invert, false, inline_img);
    }
  }
  void unsetSoftMaskFromImageMask(GfxState* state, double* base_matrix) override {
    if (mask_kept_.empty()) return;
    const bool kept = mask_kept_.back();
    mask_kept_.pop_back();
    if (kept) {
      SplashOutputDev::unsetSoftMaskFromImageMask(state, base_matrix);
      if (kept_depth_ > 0) --kept_depth_;
    } else if (dropped_depth_ > 0) {
      --dropped_depth_;
    }
  }
  void drawImage(GfxState* state, Object* ref, Stream* str, int width, int height, GfxImageColorMap* color_map,
                 bool interpolate, const int* mask_colors, bool inline_img) override {
    if (Draws(Kind::kImage) && Readable(ref, str, width, height, inline_img)) {
      const std::array<double, 6> ctm{state->getCTM()[0], state->getCTM()[1], state->getCTM()[2],
                                      state->getCTM()[3], state->getCTM()[4], state->getCTM()[5]};
      const std::optional<std::array<double, 6>> grid = PixelGridMatrix(ctm, width, height);
      if (!grid && !mask_colors &&
          (DrawEnlarged(state, ctm, str, width, height, color_map) ||
           DrawReduced(state, ctm, str, width, height, color_map)))
        return;
      Thinned thin(*this, state, str, width, height, color_map->getNumPixelComps(), color_map->getBits(), inline_img);
      if (!thin.stream) return;
      if (grid) state->setCTM((*grid)[0], (*grid)[1], (*grid)[2], (*grid)[3], (*grid)[4], (*grid)[5]);
      SplashOutputDev::drawImage(state, thin.ref(ref), thin.stream, thin.width, thin.height, color_map, interpolate,
                                 mask_colors, thin.inline_img);
      if (grid) state->setCTM(ctm[0], ctm[1], ctm[2], ctm[3], ctm[4], ctm[5]);
    } else {
      OutputDev::drawImage(state, ref, str, width, height, color_map, interpolate, mask_colors, inline_img);
    }
  }
  void drawMaskedImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                       GfxImageColorMap* color_map, bool interpolate, Stream* mask_str, int mask_width,
                       int mask_height, bool mask_invert, bool mask_interpolate) override {
    if (!Draws(Kind::kImage) || !Readable(ref, str, width, height, false) ||
        !Readable(nullptr, mask_str, mask_width, mask_height, false))
      return;
    Thinned thin(*this, state, str, width, height, color_map->getNumPixelComps(), color_map->getBits(), false);
    if (!thin.stream) return;
    Thinned mask(*this, state, mask_str, mask_width, mask_height, 1, 1, false);
    if (!mask.stream) return;
    SplashOutputDev::drawMaskedImage(state, thin.ref(ref), thin.stream, thin.width, thin.height, color_map, interpolate,
                                     mask.stream, mask.width, mask.height, mask_invert, mask_interpolate);
  }
  void drawSoftMaskedImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                           GfxImageColorMap* color_map, bool interpolate, Stream* mask_str, int mask_width,
                           int mask_height, GfxImageColorMap* mask_color_map, bool mask_interpolate) override {
    if (!Draws(Kind::kImage) || !Readable(ref, str, width, height, false) ||
        !Readable(nullptr, mask_str, mask_width, mask_height, false))
      return;
    Thinned thin(*this, state, str, width, height, color_map->getNumPixelComps(), color_map->getBits(), false);
    if (!thin.stream) return;
    Thinned mask(*this, state, mask_str, mask_width, mask_height, mask_color_map->getNumPixelComps(),
                 mask_color_map->getBits(), false);
    if (!mask.stream) return;
    SplashOutputDev::drawSoftMaskedImage(state, thin.ref(ref), thin.stream, thin.width, thin.height, color_map,
                                         interpolate, mask.stream, mask.width, mask.height, mask_color_map,
                                         mask_interpolate);
  }

  // Paths and shadings (or text, when a show-text operator paints them).
  void stroke(GfxState* state) override {
    if (Draws(PaintKind())) SplashOutputDev::stroke(state);
  }
  void fill(GfxState* state) override {
    if (Draws(PaintKind())) SplashOutputDev::fill(state);
  }
  void eoFill(GfxState* state) override {
    if (Draws(PaintKind())) SplashOutputDev::eoFill(state);
  }
  bool tilingPatternFill(GfxState* state, Gfx* gfx, Catalog* catalog, GfxTilingPattern* pattern,
                         const double* mat, int x0, int y0, int x1, int y1, double x_step,
                         double y_step) override {
    if (!Draws(PaintKind())) return true;  // true: nothing left for the caller to draw
    ++kept_depth_;
    const bool done =
        SplashOutputDev::tilingPatternFill(state, gfx, catalog, pattern, mat, x0, y0, x1, y1, x_step, y_step);
    --kept_depth_;
    return done;
  }
  bool functionShadedFill(GfxState* state, GfxFunctionShading* shading) override {
    return !Draws(PaintKind()) || SplashOutputDev::functionShadedFill(state, shading);
  }
  bool axialShadedFill(GfxState* state, GfxAxialShading* shading, double t_min, double t_max) override {
    return !Draws(PaintKind()) || SplashOutputDev::axialShadedFill(state, shading, t_min, t_max);
  }
  bool radialShadedFill(GfxState* state, GfxRadialShading* shading, double t_min, double t_max) override {
    return !Draws(PaintKind()) || SplashOutputDev::radialShadedFill(state, shading, t_min, t_max);
  }
  bool gouraudTriangleShadedFill(GfxState* state, GfxGouraudTriangleShading* shading) override {
    return !Draws(PaintKind()) || SplashOutputDev::gouraudTriangleShadedFill(state, shading);
  }

  // Soft masks.
  void beginTransparencyGroup(GfxState* state, const double* bbox, GfxColorSpace* blending_color_space,
                              bool isolated, bool knockout, bool for_soft_mask) override {
    group_is_soft_mask_.push_back(for_soft_mask);
    if (for_soft_mask) ++kept_depth_;
    SplashOutputDev::beginTransparencyGroup(state, bbox, blending_color_space, isolated, knockout, for_soft_mask);
  }
  void endTransparencyGroup(GfxState* state) override {
    SplashOutputDev::endTransparencyGroup(state);
    if (group_is_soft_mask_.empty()) return;
    if (group_is_soft_mask_.back() && kept_depth_ > 0) --kept_depth_;
    group_is_soft_mask_.pop_back();
  }

 private:
  enum class Kind { kText, kImage, kPathOrShading };

  // poppler's own JBIG2 decoder can loop for ever on damaged data. A JBIG2
  // image is drawn only when the PDF layer's decoder, which runs poppler's in
  // a child process it gives up after a few seconds, can read it; the answer
  // is kept per image object, as the preview draws the same page again and
  // again. An inline image's data cannot be read twice, so it is drawn as it
  // is.
  bool Readable(Object* ref, Stream* str, int width, int height, bool inline_img) {
    if (!str || str->getKind() != strJBIG2 || inline_img) return true;
    const bool known = ref && ref->isRef();
    if (known) {
      const auto found = jbig2_readable_.find({ref->getRefNum(), ref->getRefGen()});
      if (found != jbig2_readable_.end()) return found->second;
    }
    std::vector<std::uint8_t> data, globals;
    bool readable = ReadAll(str->getNextStream(), &data);
    // The shared segments come from the image's own parameters; poppler's
    // stream class is not asked, as its type information is not exported.
    const Object globals_object = Jbig2Globals(str->getDict());
    if (readable && globals_object.isStream()) readable = ReadAll(globals_object.getStream(), &globals);
    if (readable) {
      filters::Jbig2Params params;
      params.width = width;
      params.height = height;
      params.globals = globals.empty() ? nullptr : globals.data();
      params.globalsSize = globals.size();
      params.pageBudget = page_budget_;
      params.documentBudget = document_budget_;
      readable = jbig2_check_(data.data(), data.size(), params);
    }
    if (known) jbig2_readable_[{ref->getRefNum(), ref->getRefGen()}] = readable;
    return readable;
  }

  // The /JBIG2Globals stream of an image dictionary's decode parameters (one
  // dictionary, or one of an array of them); null when there is none.
  static Object Jbig2Globals(Dict* image) {
    if (!image) return Object(objNull);
    Object parms = image->lookup("DecodeParms");
    if (parms.isNull()) parms = image->lookup("DP");
    if (parms.isDict()) return parms.dictLookup("JBIG2Globals");
    if (parms.isArray()) {
      for (int i = 0; i < parms.arrayGetLength(); ++i) {
        Object item = parms.arrayGet(i);
        if (item.isDict()) {
          Object globals = item.dictLookup("JBIG2Globals");
          if (globals.isStream()) return globals;
        }
      }
    }
    return Object(objNull);
  }

  // The bytes of an image's encoded data, at most 64 MiB of them.
  static bool ReadAll(Stream* str, std::vector<std::uint8_t>* out) {
    constexpr std::size_t kMost = std::size_t{64} << 20;
    if (!str) return false;
    str->reset();
    for (int c; (c = str->getChar()) != EOF;) {
      if (out->size() >= kMost) return false;
      out->push_back(static_cast<std::uint8_t>(c));
    }
    return true;
  }

  // The image stream to draw: a thinned copy of a large image (see
  // ThinTarget), else the image's own. A null stream: the watch ended the
  // drawing while the copy was made, and nothing is to be drawn.
  struct Thinned {
    Thinned(KindFilterOutputDev& device, GfxState* state, Stream* str, int width_, int height_, int comps, int bits,
            bool inline_img_)
        : stream(str), width(width_), height(height_), inline_img(inline_img_) {
      // Samples of 1, 2, 4 or 8 bits never straddle a byte when packed again.
      if (!device.watch_ || !str || comps < 1 || (bits != 1 && bits != 2 && bits != 4 && bits != 8)) return;
      const std::optional<ThinSize> target =
          ThinTarget(state->getCTM(), width, height, device.getBitmapWidth(), device.getBitmapHeight());
      if (!target) return;
      std::optional<std::vector<char>> data = ThinImage(str, width, height, comps, bits, *target, inline_img, *device.watch_);
      if (!data) {
        stream = nullptr;
        return;
      }
      pixels = std::move(*data);
      copy = std::make_unique<MemStream>(pixels.data(), 0, static_cast<Goffset>(pixels.size()),
                                         Object(new Dict(device.xref_)));
      stream = copy.get();
      width = target->width;
      height = target->height;
      inline_img = false;  // the copy is read like a stored image
    }
    // The copy has no object of its own.
    Object* ref(Object* own) { return copy ? &none : own; }

    std::vector<char> pixels;
    std::unique_ptr<MemStream> copy;
    Object none;
    Stream* stream;
    int width, height;
    bool inline_img;
  };

  // Draws an image that `ctm` enlarges as its samples resampled to the
  // device pixels it covers (see image_enlargement.h), put on them pixel
  // for pixel as PixelGridMatrix puts a scan; false when Splash is to draw
  // it as it is. The samples are read in full, as an inline image's must.
  bool DrawEnlarged(GfxState* state, const std::array<double, 6>& ctm, Stream* str, int width, int height,
                    GfxImageColorMap* color_map) {
    const std::optional<Enlargement> plan = PlanEnlargement(ctm, width, height, getBitmapWidth(), getBitmapHeight());
    if (!plan || !str) return false;
    const int comps = grey_ ? 1 : 3;
    const std::size_t row_bytes = static_cast<std::size_t>(width) * comps;
    std::vector<std::uint8_t> samples(row_bytes * static_cast<std::size_t>(height), 0xff);
    ImageStream rows(str, width, color_map->getNumPixelComps(), color_map->getBits());
    rows.reset();
    for (int y = 0; y < height; ++y) {
      unsigned char* line = rows.getLine();
      if (!line) break;  // short data: the rest stays paper white
      DeviceLine(color_map, line, samples.data() + row_bytes * static_cast<std::size_t>(y), width);
    }
    rows.close();
    // A scan of two levels has exact edges; one of many carries noise there.
    const EnlargementKernel kernel = color_map->getBits() == 1 ? EnlargementKernel::kSharp : EnlargementKernel::kSoft;
    return DrawDevicePixels(state, ctm, EnlargeSamples(samples.data(), width, height, comps, *plan, kernel), *plan);
  }

  // Draws an image that `ctm` reduces as the mean of the image area under
  // each device pixel it covers (see image_reduction.h), put on them as
  // DrawEnlarged puts its pixels; false when Splash is to draw it as it
  // is. An image large enough to be thinned first is left to Splash.
  bool DrawReduced(GfxState* state, const std::array<double, 6>& ctm, Stream* str, int width, int height,
                   GfxImageColorMap* color_map) {
    const std::optional<ImagePlacement> plan = PlanReduction(ctm, width, height);
    if (!plan || !str || ThinTarget(ctm.data(), width, height, getBitmapWidth(), getBitmapHeight())) return false;
    ImageStream rows(str, width, color_map->getNumPixelComps(), color_map->getBits());
    rows.reset();
    std::vector<std::uint8_t> pixels =
        ReduceRows(width, height, grey_ ? 1 : 3, *plan, [&](std::uint8_t* out) {
          unsigned char* line = rows.getLine();
          if (line) DeviceLine(color_map, line, out, width);
          return line != nullptr;
        });
    rows.close();
    return DrawDevicePixels(state, ctm, std::move(pixels), *plan);
  }

  // One image row in the bitmap's pixel format.
  void DeviceLine(GfxImageColorMap* color_map, unsigned char* line, std::uint8_t* out, int width) const {
    if (grey_) {
      color_map->getGrayLine(line, out, width);
    } else {
      color_map->getRGBLine(line, out, width);
    }
  }

  // Puts `pixels` (the bitmap's format, plan.width x plan.height, rows
  // packed) on the device pixels `plan` covers, one for one.
  bool DrawDevicePixels(GfxState* state, const std::array<double, 6>& ctm, std::vector<std::uint8_t> pixels,
                        const ImagePlacement& plan) {
    MemStream stream(reinterpret_cast<char*>(pixels.data()), 0, static_cast<Goffset>(pixels.size()),
                     Object(new Dict(xref_)));
    Object decode(objNull);
    GfxImageColorMap map(8, &decode,
                         grey_ ? static_cast<GfxColorSpace*>(new GfxDeviceGrayColorSpace())
                               : static_cast<GfxColorSpace*>(new GfxDeviceRGBColorSpace()));
    if (!map.isOk()) return false;
    const std::array<double, 6> grid = GridMatrix(plan.left, plan.top, plan.width, plan.height);
    state->setCTM(grid[0], grid[1], grid[2], grid[3], grid[4], grid[5]);
    Object none;
    SplashOutputDev::drawImage(state, &none, &stream, plan.width, plan.height, &map, false, nullptr, false);
    state->setCTM(ctm[0], ctm[1], ctm[2], ctm[3], ctm[4], ctm[5]);
    return true;
  }

  Kind PaintKind() const { return string_depth_ > 0 ? Kind::kText : Kind::kPathOrShading; }

  bool Draws(Kind kind) const {
    if (dropped_depth_ > 0) return false;
    if (kept_depth_ > 0) return true;
    switch (kind) {
      case Kind::kText:
        return kinds_.text;
      case Kind::kImage:
        return kinds_.images;
      case Kind::kPathOrShading:
        return kinds_.paths_and_shadings;
    }
    return true;
  }

  // With turned text only, a text object is drawn when it holds a turned
  // run, and then without its upright runs (skewed ones stay).
  bool DrawsGlyph(GfxState* state) const {
    if (dropped_depth_ > 0) return false;
    if (kept_depth_ > 0 || kinds_.text) return true;
    if (!kinds_.rotated_text_only || text_object_ < 0 ||
        static_cast<std::size_t>(text_object_) >= turned_objects_.size() || !turned_objects_[text_object_])
      return false;
    return GlyphAngle(state) != TextRunAngle::kUpright;
  }

  void NoteGlyph(GfxState* state) {
    if (type3_depth_ == 0 && text_object_ >= 0 && static_cast<std::size_t>(text_object_) < turned_objects_.size() &&
        GlyphAngle(state) == TextRunAngle::kTurned)
      turned_objects_[text_object_] = true;
  }

  ContentKinds kinds_;
  bool survey_ = false;
  int type3_depth_ = 0;  // inside glyph procedures being drawn
  int text_object_ = -1;
  std::vector<bool> turned_objects_;
  int string_depth_ = 0;
  int kept_depth_ = 0;     // inside something a kept element draws: draw everything
  int dropped_depth_ = 0;  // inside something a dropped element draws: draw nothing
  std::vector<bool> group_is_soft_mask_;
  std::vector<bool> mask_kept_;
  std::map<std::pair<int, int>, bool> jbig2_readable_;  // by object number and generation
  filters::Jbig2Budget* page_budget_ = nullptr;
  filters::Jbig2Budget* document_budget_ = nullptr;
  poppler::Jbig2Check jbig2_check_ = nullptr;
  DrawWatch* watch_ = nullptr;
  XRef* xref_ = nullptr;
  bool grey_;  // the bitmap's pixels are grey levels, else RGB
};

std::optional<GooString> PasswordOrNone(const std::string& password) {
  if (password.empty()) return std::nullopt;
  return GooString(password);
}

// The page's content streams. poppler refuses a whole content array when one
// part is missing or not a stream; the parts that are there still belong on
// the page, so only those are kept.
bool IsImageCodec(const Object& filter) {
  if (!filter.isName()) return false;
  for (const char* codec : {"DCTDecode", "DCT", "JPXDecode", "JBIG2Decode", "CCITTFaxDecode", "CCF"})
    if (filter.isName(codec)) return true;
  return false;
}

// Image codecs decode to samples, never to operators. A damaged file can
// give a page such a stream as its contents, and decoding it (a JBIG2 page
// can declare gigabytes) only to skip every byte as garbage is wasted.
bool CanHoldOperators(Stream* stream) {
  const Object filter = stream->getDict()->lookup("Filter");
  if (IsImageCodec(filter)) return false;
  if (filter.isArray())
    for (int i = 0; i < filter.arrayGetLength(); ++i)
      if (IsImageCodec(filter.arrayGet(i))) return false;
  return true;
}

Object DrawableContents(Object contents, XRef* xref) {
  if (contents.isStream()) return CanHoldOperators(contents.getStream()) ? std::move(contents) : Object(objNull);
  if (!contents.isArray()) return Object(objNull);
  auto* streams = new Array(xref);
  for (int i = 0; i < contents.arrayGetLength(); ++i) {
    Object part = contents.arrayGet(i);
    if (part.isStream() && CanHoldOperators(part.getStream())) streams->add(std::move(part));
  }
  if (streams->getLength() == 0) {
    delete streams;
    return Object(objNull);
  }
  return Object(streams);
}

}  // namespace

class PopplerDocument final : public poppler::Document {
 public:
  static std::unique_ptr<poppler::Document> Open(const std::string& path, const std::string& password,
                                                 poppler::Jbig2Check jbig2_check);
  int PageCount() const override;
  PageBox CropBox(int page_index) const override;
  void CheckPageReadable(int page_index) const override;
  void Draw(const RenderRequest& request, const PageBox& clip_box, std::uint8_t* buffer) override;

 private:
  std::unique_ptr<PDFDoc> doc;
  poppler::Jbig2Check jbig2_check = nullptr;
  // One output device per pixel format and smoothing: Splash fixes both when
  // it sets up its font engine, and keeping the device keeps the font cache.
  std::map<std::pair<PixelFormat, bool>, std::unique_ptr<KindFilterOutputDev>> devices;

  KindFilterOutputDev& Device(PixelFormat format, bool smoothing) {
    std::unique_ptr<KindFilterOutputDev>& device = devices[{format, smoothing}];
    if (!device) {
      SplashColor paper;
      paper[0] = paper[1] = paper[2] = 0xff;
      paper[3] = 0;
      device = std::make_unique<KindFilterOutputDev>(
          format == PixelFormat::kRgb24 ? splashModeRGB8 : splashModeMono8, paper);
      device->setFontAntialias(smoothing);
      device->setVectorAntialias(smoothing);
      device->startDoc(doc.get());
      device->SetXRef(doc->getXRef());
      device->SetJbig2Check(jbig2_check);
    }
    return *device;
  }
};

std::unique_ptr<poppler::Document> PopplerDocument::Open(const std::string& path, const std::string& password,
                                                         poppler::Jbig2Check jbig2_check) {
  EnsurePopplerInitialised();
  auto document = std::make_unique<PopplerDocument>();
  document->jbig2_check = jbig2_check;
  try {
    document->doc = std::make_unique<PDFDoc>(std::make_unique<GooString>(path), PasswordOrNone(password),
                                             PasswordOrNone(password));
  } catch (const std::exception&) {
    return nullptr;
  }
  if (!document->doc->isOk()) return nullptr;
  return document;
}

int PopplerDocument::PageCount() const { return doc->getNumPages(); }

PageBox PopplerDocument::CropBox(int page_index) const {
  Page* page = doc->getPage(page_index + 1);
  if (!page) return {};
  const PDFRectangle* box = page->getCropBox();
  return PageBox{std::min(box->x1, box->x2), std::min(box->y1, box->y2), std::max(box->x1, box->x2),
                 std::max(box->y1, box->y2)};
}

namespace {
void DrawPageWith(PDFDoc* doc, const RenderRequest& request, const PageBox& clip_box, Page* page,
                  KindFilterOutputDev& device, DrawWatch& watch);
}  // namespace

void PopplerDocument::CheckPageReadable(int page_index) const {
  Page* page = doc->getPage(page_index + 1);
  if (!page || !page->isOk())
    throw RenderError(RenderErrorCode::kRenderFailed, "Page " + std::to_string(page_index + 1) + " cannot be read");
}

void PopplerDocument::Draw(const RenderRequest& request, const PageBox& clip_box, std::uint8_t* buffer) {
  CheckPageReadable(request.page_index);
  Page* page = doc->getPage(request.page_index + 1);
  KindFilterOutputDev& device = Device(request.format, request.smoothing);
  device.SetJbig2Budgets(request.jbig2PageBudget, request.jbig2DocumentBudget);
  DrawWatch watch(request);
  device.SetWatch(&watch);
  struct WatchEnd {
    KindFilterOutputDev& device;
    ~WatchEnd() { device.SetWatch(nullptr); }
  } watch_end{device};
  if (request.kinds.rotated_text_only && !request.kinds.text) {
    device.SetKinds(ContentKinds{false, false, false, false});
    device.SetSurvey(true);
    DrawPageWith(doc.get(), request, clip_box, page, device, watch);
    std::unique_ptr<SplashBitmap> unused(device.takeBitmap());
    device.SetSurvey(false);
  }
  device.SetKinds(request.kinds);
  if (!watch.ended()) DrawPageWith(doc.get(), request, clip_box, page, device, watch);

  std::unique_ptr<SplashBitmap> bitmap(device.takeBitmap());
  if (watch.ended() == RenderErrorCode::kTimedOut) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", request.seconds);
    throw RenderError(RenderErrorCode::kTimedOut, "Page " + std::to_string(request.page_index + 1) +
                                                      " took longer than " + seconds + " seconds to draw");
  }
  if (watch.ended()) {
    throw RenderError(RenderErrorCode::kStopped,
                      "The drawing of page " + std::to_string(request.page_index + 1) + " was stopped");
  }
  if (!bitmap || bitmap->getWidth() != request.width || bitmap->getHeight() != request.height ||
      !bitmap->getDataPtr()) {
    throw RenderError(RenderErrorCode::kRenderFailed,
                      "Not enough memory to render " + std::to_string(request.width) + " x " +
                          std::to_string(request.height) + " pixels");
  }
  const std::uint64_t stride = RowStride(request.width, request.format);
  const std::size_t row_bytes =
      static_cast<std::size_t>(request.width) * (request.format == PixelFormat::kRgb24 ? 3 : 1);
  const SplashColorPtr source = bitmap->getDataPtr();
  for (int row = 0; row < request.height; ++row) {
    std::memcpy(buffer + stride * row, source + static_cast<std::ptrdiff_t>(bitmap->getRowSize()) * row, row_bytes);
  }
}

namespace {

void DrawPageWith(PDFDoc* doc, const RenderRequest& request, const PageBox& clip_box, Page* page,
                  KindFilterOutputDev& device, DrawWatch& watch) {
  const double width = request.width;
  const double height = request.height;
  {
    // The page is drawn as a form into a bitmap of exactly width x height
    // device pixels: the box below makes Gfx's starting matrix the y-flip
    // [1 0 0 -1 0 height], and the form matrix composed with it gives the
    // caller's matrix shifted by the region's corner. Drawing it as a form
    // also makes the caller's matrix the base for patterns, as the page's
    // default matrix is in a normal page rendering.
    const PDFRectangle bitmap_box(0, 0, width, height);
    Gfx gfx(doc, &device, request.page_index + 1, page->getResourceDict(), 72, 72, &bitmap_box,
            nullptr, 0, &GiveUpThunk, &watch);
    Object contents = DrawableContents(page->getContents(), doc->getXRef());
    if (!contents.isNull()) {
      const Matrix& m = request.matrix;
      const double form_matrix[6] = {m.a, -m.b, m.c, -m.d, m.e - request.left, height - (m.f - request.top)};
      const double bbox[4] = {clip_box.left, clip_box.bottom, clip_box.right, clip_box.top};
      gfx.drawForm(&contents, page->getResourceDict(), form_matrix, bbox);
    }
  }  // Gfx's destructor ends the page: Splash composites onto the white paper.
}

}  // namespace

}  // namespace pdfl::render::internal

namespace pdfl::poppler::internal {

std::unique_ptr<Document> OpenDocument(const std::string& path, const std::string& password, Jbig2Check jbig2_check) {
  return render::internal::PopplerDocument::Open(path, password, jbig2_check);
}

}  // namespace pdfl::poppler::internal
