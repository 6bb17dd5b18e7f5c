#include "ocr/recognize/line_segmentation.h"

#include <algorithm>

#include "ocr/model/document.h"
#include "ocr/model/image.h"
#include "ocr/model/image_transforms.h"
#include "ocr/recognize/char_assignment.h"
#include "ocr/recognize/ink_components.h"
#include "ocr/recognize/line_records.h"
#include "ocr/recognize/line_work.h"
#include "ocr/recognize/recognize_glyph.h"
#include "ocr/recognize/view_boxes.h"

namespace ocr {
namespace {

// Bands this low are read from an image enlarged twice: small print at
// 300 dpi. The height is in pixels of a 300 dpi page.
constexpr double kUpscaleHeight = 32.0;
constexpr double kMaxInkContrast = 0.25;

// Restores the band's rectangle however the call ends.
class RectangleGuard {
 public:
  explicit RectangleGuard(ImageView& view) : view_(view), saved_(view.rectangle) {}
  ~RectangleGuard() { view_.rectangle = saved_; }
  RectangleGuard(const RectangleGuard&) = delete;
  RectangleGuard& operator=(const RectangleGuard&) = delete;

 private:
  ImageView& view_;
  ORect saved_;
};

// The enlargement helps print too small for the glyph models, not the body
// text of a page scanned at a lower resolution: its bands are low in pixels
// only, and doubled they read far worse (a 10 pt contents page at 200 dpi
// lost most of its lines to pictures). So the limit falls with the
// resolution below 300 dpi.
double UpscaleHeightLimit(const OPage* page) {
  const int32_t dpi = page ? page->GetDpiY() : 300;
  return dpi < 300 ? kUpscaleHeight * dpi / 300.0 : kUpscaleHeight;
}

}  // namespace

int32_t SegmentTextRegion(ORecognitionTask* task, GlyphRecognitionTask& glyphs, ImageView& band, PageRegion& region,
                          RecognitionContext& context) {
  if (!band.image || !ORect::IsValid(band.rectangle)) return kSegmentDone;
  RectangleGuard guard(band);
  const ORect saved = band.rectangle;
  const double H = band.lineHeight;
  ODocument* document = glyphs.page ? glyphs.page->document : context.document;
  if (region.lines.empty()) region.lines.emplace_back();

  // Background and contrast over the band and a line height around it.
  const int32_t margin = static_cast<int32_t>(H);
  band.rectangle = ORect{std::max(saved.top - margin, 0), std::max(saved.left - margin, 0),
                         std::min(saved.right + margin, band.image->width - 1),
                         std::min(saved.bottom + margin, band.image->height - 1)};
  ImageView::EstimateBackground(glyphs.page, &band);
  band.rectangle = saved;
  ImageView::MeasureContrast(band);
  const double M = band.maxContrast;
  if (M <= 0) return kSegmentDone;
  const double ratio = band.threshold / M;
  band.threshold = (ratio <= kMinInkContrast ? kMinInkContrast : std::min(ratio, kMaxInkContrast)) * M;

  // A lone rule and a frame are told from the ink as it is: the search with
  // underline spans erases bars from the band's image.
  std::vector<OSimpleArea> components;
  ExtractInkComponents(nullptr, nullptr, task, band, components, -1, nullptr, 0.5);
  if (components.empty()) return kSegmentDone;
  const int32_t rule = FindRuleOnlyComponent(components);
  if (rule >= 0) {
    CharRecord record;
    ImageView ruleView(band);
    ruleView.rectangle = components[static_cast<size_t>(rule)].box;
    AssignCharFromCode(record, ruleView, nullptr, u'_', 0.01, glyphs.page);
    TextLine& line = region.lines.back();
    ORectD::Union(record.box, line.box);
    line.characters.push_back(std::move(record));
    return kSegmentDone;
  }
  // A frame drawn around the line (a command or a note in a box) is no
  // text, but what it holds is: its sides go from the band's own image.
  if (HasLineFrame(components, band)) {
    EraseLineFrame(band);
  } else if (IsFramedBand(components, saved)) {
    return kSegmentDone;
  }
  components.clear();
  std::vector<StrokeSpan> spans;
  ExtractInkComponents(nullptr, &spans, task, band, components, -1, nullptr, 0.5);
  if (components.empty()) return kSegmentDone;
  MergeDotsAndAccents(components);

  LineWork work(glyphs, task, region, context);
  work.height = H;
  work.view = band;
  if (H <= UpscaleHeightLimit(glyphs.page) && band.scale < 2.0f) {
    auto* enlarged = new OImage(document);
    enlarged->CopyFrom(*band.image);
    UpscaleImageGray2x(*enlarged, ContrastReference{band.background, band.threshold, M});
    ImageView::SetImage(work.view, enlarged);
    work.view.rectangle = ORect{saved.top * 2, saved.left * 2, saved.right * 2 + 1, saved.bottom * 2 + 1};
    work.view.background = OColor::Grey(255);
    work.view.threshold = 255.9999999999 / M * band.threshold;
    work.view.maxContrast = 255.0;
    work.view.scale = 2.0f;
    work.scale = 2.0f;
  }
  if (CollectLinePieces(task, work.view, LineMeasure{H, work.scale}, saved, components, work.line) == -10)
    return kSegmentNotText;
  if (work.line.pieces.empty()) return kSegmentDone;

  // The word start of a line that already holds records (an initial glyph).
  if (context.wordStartLine == -1 && context.wordStartCount == -1 && region.lines.size() == 1 &&
      !region.lines[0].characters.empty()) {
    context.wordStartLine = 0;
    context.wordStartCount = static_cast<int32_t>(region.lines[0].characters.size());
  }
  context.CopyTo(work.saved);
  context.CopyTo(work.working);
  context.baselineSum = -1.0;
  context.baselineCount = 0;

  LineEdgeRecords edges;
  const float s = work.scale;
  for (const StrokeSpan& span : spans)
    if (span.flag == 255) work.segments.push_back(span);
  if (!work.segments.empty()) {
    const ORect& firstPiece = work.line.pieces.front().box;
    const ORect& lastPiece = work.line.pieces.back().box;
    const StrokeSpan& head = work.segments.front();
    const StrokeSpan& tail = work.segments.back();
    const int32_t headStart = static_cast<int32_t>(head.left * s),
                  headEnd = static_cast<int32_t>(head.right * s + (s - 1));
    const int32_t tailStart = static_cast<int32_t>(tail.left * s),
                  tailEnd = static_cast<int32_t>(tail.right * s + (s - 1));
    if (headStart < firstPiece.left) {
      edges.leadingPending = true;
      edges.leadingRect = ORect{0, headStart, headEnd < firstPiece.left ? headEnd : firstPiece.left - 1, 1};
    }
    if (lastPiece.right < tailEnd) {
      edges.trailingPending = true;
      edges.trailingRect = ORect{0, std::max(lastPiece.right + 1, tailStart), tailEnd, 1};
    }
  }

  if (GroupAndRecognizePieces(work, edges) == -5) return kSegmentCancelled;

  TextLine& line = region.lines.back();
  if (edges.leadingBuilt && edges.leading.kind == kCharSpace && edges.leading.chosen >= 1) {
    ORectD::Union(edges.leading.box, line.box);
    line.characters.insert(line.characters.begin(), std::move(edges.leading));
  }
  if (edges.trailingBuilt && !edges.trailing.hypotheses.empty()) {
    ORectD::Union(edges.trailing.box, line.box);
    line.characters.push_back(std::move(edges.trailing));
  }
  return kSegmentDone;
}

}  // namespace ocr
