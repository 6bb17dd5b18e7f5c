// The ink of one text line cut into pieces: small blobs that the grouping
// of the segmentation combines into glyph boxes. The components of the band
// are checked for a lone rule and a frame, dots and accents join their
// letters, the pieces inside each component are put into reading order, and
// the gap after each piece is measured.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "ocr/model/area.h"

namespace ocr {

class ImageView;
class ORecognitionTask;

// a before b when a's horizontal centre lies further left.
bool PieceOrderByCentre(const OSimpleArea& a, const OSimpleArea& b);

// The band's one flat component when the band holds nothing but a rule and
// marks no bigger than its thickness allows (fewer than 5 components); -1
// otherwise.
int32_t FindRuleOnlyComponent(const std::vector<OSimpleArea>& components);
// Whether 2 to 9 components include one whose box is exactly the band's.
bool IsFramedBand(const std::vector<OSimpleArea>& components, const ORect& band);
// Whether a frame is drawn around the band: a component as large as the
// band whose four sides are dark in `view` along nine tenths of their length.
bool HasLineFrame(const std::vector<OSimpleArea>& components, const ImageView& view);
// Paints the frame's sides in `view`'s image with its background, as thick as
// the dark run in from its left edge, leaving what it encloses.
void EraseLineFrame(ImageView& view);
// Sorts the components by centre and merges dots and accents into the
// letter below them.
void MergeDotsAndAccents(std::vector<OSimpleArea>& components);

// Gaps between pieces measured so far, by the pieces' first numbers. The
// key holds both numbers whole, so bands with very many pieces keep their
// pairs apart.
class PieceGapMemo {
 public:
  static uint64_t Key(int32_t a, int32_t b);
  bool Find(int32_t a, int32_t b, double& gap) const;
  void Store(int32_t a, int32_t b, double gap) { gaps_[Key(a, b)] = gap; }

 private:
  std::unordered_map<uint64_t, double> gaps_;
};

struct LinePieces {
  std::vector<OSimpleArea> pieces;  // in the working view's pixels
  std::vector<int32_t> owners;      // the component each piece came from
  std::vector<double> gaps;         // gaps[i]: after piece i; kNoDistance when far
};

// The measures of one line: its height H in band pixels and the working
// scale s (2 when the line was upscaled).
struct LineMeasure {
  double height = 0;
  float scale = 1.0f;
  double Unit() const { return 0.14 * height; }
  double Limit() const { return 1.5 * Unit() * scale; }
  double Far() const { return 2.0 * Unit() * scale + 1; }
};

// Pieces of every component (in band pixels) found in the working view,
// in reading order with their gaps: 0, or -10 when the band holds too many
// pieces for its proportions (`band`: its rectangle in band pixels).
int32_t CollectLinePieces(ORecognitionTask* task, ImageView& working, const LineMeasure& line, const ORect& band,
                          const std::vector<OSimpleArea>& components, LinePieces& out);

// The reading-order passes over pieces in the order found, then the gaps of
// the final order; pieces and owners are rearranged.
void OrderLinePieces(LinePieces& line, const LineMeasure& measure, PieceGapMemo& memo);

// Merges specks of an upscaled line into the tall piece of the same
// component beside them, repairing the gaps.
void MergeSpecks(LinePieces& line, const LineMeasure& measure);

}  // namespace ocr
