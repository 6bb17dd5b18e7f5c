// A run of text on the page: one character as the text extraction makes it,
// later merged, split and chained into words and lines by the layout passes.
// Runs of one line are chained through the previous and next links of
// PDFObject; the first run (the chain head) stands for the line.
//
// Field names the layout passes know by other words: `spacingAfter` is the
// run's gap, `fontBoxTwips`/`fontBoxValid` its line quad, `attached` its
// anchored-object list, `lineExtents` its FLOWING_LINE_DESC. The line quad of
// an embedded font spans its advance and the font's ascent and descent, so
// lines and word gaps are measured alike whatever the letters;
// `inkBoxTwips`/`inkBoxValid` is where the glyph is drawn, which the page's
// occupancy takes in where it reaches far beyond the line quad.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pagemodel/line_desc.h"
#include "pagemodel/page_object.h"
#include "pagemodel/text_run_font.h"
#include "sink/msword_records.h"

namespace pagemodel {

class PageModelDocument;

enum TextDirection : int {
  kLeftToRight = 0,
  kTopToBottom = 1,
  kBottomToTop = 2,
  kOtherAngle = 3,
};

// The fifteen style values that are copied as one block.
struct TextStyle {
  int underline = 0, strike = 0, shadow = 0, subscript = 0, superscript = 0;
  COLORREF shadowColour = 0;
  int shadowOffsetX = 0, shadowOffsetY = 0;  // EMU
  COLORREF colour = 0;
  int filled = 0, stroked = 0, graphicText = 0, syntheticBold = 0, syntheticItalic = 0, smallCaps = 0;
};

class PDFTextRun : public PDFObject {
 public:
  PDFTextRun() : PDFObject(kTypeTextRun) {}
  ~PDFTextRun() override;

  PDFObject* Clone() const override;
  bool IsOpaque() const override;
  bool IsStroked() const override;
  bool IsFilled() const override;
  void Transform(const ASFixedMatrix* m, double scale) override;

  // The next run of the chain (null at its end).
  PDFTextRun* NextRun() const {
    return next && next->GetType() == kTypeTextRun ? static_cast<PDFTextRun*>(next) : nullptr;
  }
  PDFTextRun* PrevRun() const;
  PDFTextRun* LastRun() const;

  bool IsBold() const;
  bool IsItalic() const;
  bool IsGraphicText() const { return style.graphicText != 0; }
  bool UsesSymbolFont() const;
  int GetHorizontalScale() const;
  // The writer's character format of this run on a line with the given
  // baseline.
  void GetCharFormat(MSWordCharFormat* out, int lineBaseline) const;
  // Half-points of the character format, and its baseline shift at a line
  // baseline (half-points).
  int GetFormatSize() const { return sizeTwips / 10; }
  int GetFormatBaselineShift(int lineBaseline) const;

  bool IsWhiteSpace(bool evenIfUnmapped) const;
  bool IsSinglePunctuation() const;
  bool ContainsBreakChar() const;
  int CountRtlChars() const;
  bool IsChainHead() const { return !deleted && !prev; }
  bool IsChainWhiteSpace(bool evenIfUnmapped) const;
  bool IsBlankChainHead() const { return !prev && IsWhiteSpace(false); }
  int CountMappedChars() const;

  void GetChainBounds(int* left, int* top, int* right, int* bottom, bool useFontBox) const;
  int GetChainGeometry(int* length, int* height, POINT* centre, bool useLineBox) const;
  bool GetDominantBaseline(int* baseline, int* maxSize) const;
  void GetFontExtent(int* top, int* bottom) const;
  void ComputeLineBox();
  FLOWING_LINE_DESC* ComputeLineExtents(bool withFontExtent);

  bool MeasureText(double* width, PageModelDocument* statistics) const;
  int MeasureChain(int* spacingSum, int* negativeSpacingSum, PageModelDocument* statistics, int* scaledWidth) const;
  bool MeasureFirstWord(int* width);
  int GetMinSpacing() const;
  int SumExtraSpacing() const;
  void DistributeSpacing(int* remaining);

  // Both return the new space run chained between this run and next; the
  // caller adds it to the domain (for CreateSpaceRunBefore it is NextRun()).
  bool CreateSpaceRunBefore(PDFTextRun* next);
  PDFTextRun* InsertSpaceAfter(PDFObject* next);
  void StretchToNext();
  void CollapseSpaceRuns();

  bool IsBulletItem(PDFTextRun** textStart) const;
  bool IsNumberedItem(PDFTextRun** textStart) const;
  bool FindLeaderChars(bool* isDashes) const;

  void SetText(std::u16string t) { text = std::move(t); }

  Quad glyphQuad;    // 16.16 user space
  Quad fontBoxQuad;  // 16.16 user space
  Quad fontBoxTwips;
  std::uint8_t fontBoxValid = 0;
  Quad inkBoxQuad;  // 16.16 user space
  Quad inkBoxTwips;
  std::uint8_t inkBoxValid = 0;
  Quad lineBox;
  std::uint8_t lineBoxValid = 0;
  int originX = 0, originY = 0;  // baseline start (16.16 until transformed)
  std::u16string text;
  ASFixedMatrix textMatrix;
  ASFixed size = 0;  // font size in user space
  ASFixed widthScale = 0;
  ASFixed stretch = 0;  // percent, 100.0 = 0x640000
  ASFixed angle = 0;
  int direction = kLeftToRight;
  TextStyle style;
  TextRunFont* font = nullptr;  // not owned
  ASFixed charSpacing = 0;
  ASFixed spaceWidth = 0;
  int spaceWidthTwips = 0;
  int sizeTwips = 0;
  int renderMode = 0;
  int charCode = -1;
  std::uint8_t unmapped = 0;
  std::uint8_t recognised = 0;
  int sequence = -1;
  std::vector<PDFObject*> attached;  // not owned
  int spacingAfter = 0;
  int scaleOverride = 0;
  int baselineShift = 0;  // half-points, positive = raised
  std::uint8_t baselineShiftSet = 0;
  std::unique_ptr<FLOWING_LINE_DESC> lineExtents;

 protected:
  bool CheckOwnPageBounds(int pageWidth, int pageHeight) override;

 private:
  void CopyRunTo(PDFTextRun* target) const;
  PDFTextRun* NewSpaceRun() const;
};

// Sorts objects by z-order, ascending, when there is more than one.
template <typename T>
void SortTextRunArray(std::vector<T*>& objects);

// Two intervals overlap by at least 40 % of each, and one's point lies in the
// other interval.
bool IntervalsOverlap(int a1, int a2, int pointA, int b1, int b2, int pointB);

}  // namespace pagemodel

#include <algorithm>

template <typename T>
void pagemodel::SortTextRunArray(std::vector<T*>& objects) {
  if (objects.size() < 2) return;
  std::stable_sort(objects.begin(), objects.end(), [](const T* a, const T* b) { return a->zOrder < b->zOrder; });
}
