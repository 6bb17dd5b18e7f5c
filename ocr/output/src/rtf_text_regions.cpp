// Text regions of the RTF output: one RTF paragraph per recognised paragraph,
// lists, drop caps, runs in the region's text styles, and font sizes reduced
// until the lines fit the region.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "creator_numbers.h"
#include "region_records.h"
#include "ocr/output/rtf_creator.h"
#include "ocr/model/page.h"
#include "ocr/model/text_metrics.h"

namespace ocr {
namespace {

using output_internal::Nearest;

// The smallest size a style is shrunk to, in points.

void Shrink(std::vector<TextStyle>& styles, const std::set<int32_t>& which, double points) {
  // The set lowers each style once per call, however many characters use it. Styles belong to the
  // region, so shrinking them for one line also shrinks other lines that use them.
  for (int32_t s : which) styles[s].size = std::max(styles[s].size - points, kMinimumFontSize);
}

bool ValidStyle(const PageRegion& region, int32_t index) {
  return index >= 0 && index < static_cast<int32_t>(region.styles.size());
}


// The first recognised character of a line, or null.
const CharRecord* FirstCharacter(const TextLine& line) {
  for (const CharRecord& ch : line.characters) {
    if (ch.kind == kCharRecognised) return &ch;
  }
  return nullptr;
}

}  // namespace

// Record measures are in points and RTF wants twips, hence the factor 20: a pitch of 12 becomes
// 240. The right edge is counted from the region's left side, so a region 3 inches wide (216
// points) with an edge at 200 gets an indent of 16 points, or 320 twips; an edge beyond the region
// gives 0. An alignment outside 0 to 4 leaves the caller's value in place.
void ORTFCreator::ParagraphFromRecord(const TextParagraph& record, const PageRegion& region,
                                      ORTFParagraphFormat& format) const {
  format.resetParagraph = 255;
  format.lineSpacingRule = 0;
  format.lineSpacing = record.linePitch > 0 ? Nearest(record.linePitch * 20) : 0;
  format.spaceAfter = record.spaceAfter > 0 ? Nearest(record.spaceAfter * 20) : 0;
  format.firstIndent = Nearest(record.firstLineIndent * 20);
  format.leftIndent = Nearest(record.leftIndent * 20);
  const double widthPoints = (region.box.right - region.box.left) * 72;
  format.rightIndent = std::max(Nearest((widthPoints - record.rightEdge) * 20), 0);
  if (record.alignment >= 0 && record.alignment <= 4) format.alignment = record.alignment;
}

// Works on a format copied from the previous paragraph, so a kind not handled here keeps that
// paragraph's list state. Kind 0 turns the list off but leaves its other fields as they were.
void ORTFCreator::ListFromNumbering(const ListNumbering& numbering, ORTFParagraphFormat& format) const {
  ORTFListFormat& list = format.list;
  switch (numbering.kind) {
    case 0:
      format.listOn = 0;
      break;
    case 1:
      format.listOn = 255;
      list.kind = kListBullet;
      break;
    case 2:
      format.listOn = 255;
      list.kind = kListNumbered;
      list.numberStyle = kNumberDecimal;
      break;
    case 3:
      format.listOn = 255;
      list.kind = kListNumbered;
      list.numberStyle = numbering.upperCase ? kNumberUpperRoman : kNumberLowerRoman;
      break;
    case 4:
      format.listOn = 255;
      list.kind = kListNumbered;
      list.numberStyle = numbering.upperCase ? kNumberUpperLetter : kNumberLowerLetter;
      break;
    default:
      break;
  }
  list.startNumber = numbering.numbers.empty() ? 1 : numbering.numbers.front();
  if (numbering.delimiter == u')') {
    list.numberText = ")";
    list.fallbackText = ")";
  } else if (numbering.delimiter == u'.') {
    list.numberText = list.kind == kListBullet ? "\\'B7" : ".";
    list.fallbackText = ".";
  } else {
    list.numberText.clear();
    list.fallbackText.clear();
  }
  // The marker of a bullet item leaves the text, so the list must show one.
  if (format.listOn && list.kind == kListBullet && list.numberText.empty()) list.numberText = "\\'B7";
}

void ORTFCreator::CharFormatFromStyle(const TextStyle& style, ORTFCharFormat& format) {
  // Never below 1 point, so every run stays visible.
  const double halfPoints = std::min(style.size * 2, 3276.0);  // RTF's largest size
  // RTF counts font sizes in half points and the fraction is cut off: 10.5 points gives 21, 10.3
  // gives 20.
  format.fontSize = halfPoints >= 2 ? static_cast<int32_t>(halfPoints) : 2;
  format.fontIndex = GetFontIndex(style.family == 2 ? "Arial" : style.family == 3 ? "Courier New" : "Times New Roman");
  format.colorIndex = GetColorIndex(style.textColour.blue, style.textColour.green, style.textColour.red);
  format.backgroundIndex =
      GetColorIndex(style.backgroundColour.blue, style.backgroundColour.green, style.backgroundColour.red);
  format.bold = style.bold;
  format.italic = style.italic;
  format.underline = style.underline;
  if (style.underline) format.underlineKind = 1;
  if (style.verticalPosition >= 0 && style.verticalPosition <= 2) format.verticalPosition = style.verticalPosition;
}

// Shrinks region.styles in place, line by line, until each line fits or the loop gives up. Later
// lines are measured with the sizes already reduced for earlier ones. Text that is nearly narrow
// enough may instead get tighter character spacing, returned in baseFormat.expansion; the last
// line to set it wins.
void ORTFCreator::FitRegionFontSizes(ORTFCharFormat& baseFormat, PageRegion& region) {
  OWinTextMetricsCalc calc;
  const ORectD& box = region.box;
  int32_t previousParagraph = 0;
  for (size_t li = 0; li < region.lines.size(); ++li) {
    const TextLine& line = region.lines[li];
    const TextParagraph& rec = output_internal::ParagraphOrFirst(region, line.paragraphIndex);
    const bool firstOfParagraph = li == 0 || line.paragraphIndex != previousParagraph;
    previousParagraph = line.paragraphIndex;
    const size_t count = line.characters.size();
    const int32_t width = std::abs(Nearest(box.right * 1440) - Nearest(box.left * 1440));
    // All in twips: a box 3 inches wide is 4320, and a right edge at 200 points takes off 320,
    // leaving 4000. A line of more than 3 characters gives up another 43.2 as a margin for
    // measuring differences, and one of more than 30 a further 50, leaving 3906.8.
    double available = width - Nearest(((box.right - box.left) * 72 - rec.rightEdge) * 20);
    if (count > 3) available -= width * 0.01;
    if (count > 30) available -= 50;
    std::set<int32_t> lineStyles;
    for (const CharRecord& ch : line.characters) {
      if ((ch.kind == kCharRecognised || ch.kind == kCharSpace) && ValidStyle(region, ch.styleIndex)) {
        lineStyles.insert(ch.styleIndex);
      }
    }
    double reduction = 0;
    bool firstPass = true;
    for (;;) {
      double sum = 0;
      int32_t styled = 0;
      for (const CharRecord& ch : line.characters) {
        if (!ValidStyle(region, ch.styleIndex)) continue;
        sum += region.styles[ch.styleIndex].size;
        ++styled;
      }
      const double average = styled ? sum / styled : 0;
      OSize size;
      calc.MeasureLine(size, line, region.styles);
      double measured = size.width + Nearest(rec.leftIndent * 20);
      if (firstOfParagraph) measured += Nearest(rec.firstLineIndent * 20);
      if (available >= measured) break;
      // The first pass that finds the line too wide takes off half a point without looking at the
      // ratio; the finer choices below start with the second.
      bool reduce = firstPass;
      firstPass = false;
      if (!reduce) {
        const double ratio = available / measured;
        if (count >= 30) {
          // The shortfall as a spacing correction. With an average size of 10 and a ratio of 0.96,
          // 35 * 0.04 * 2 = 2.8 gives 3, so the spacing becomes -5, the styles lose a last half
          // point and the loop ends. A ratio of 0.9 gives 7, too much to squeeze, so the size is
          // reduced again.
          const int32_t e = Nearest(average * 0.7 / 0.2 * (1 - ratio) * 2);
          if (e >= 6) {
            reduce = true;
          } else {
            baseFormat.expansion = -e - 2;
            Shrink(region.styles, lineStyles, 0.5);
            break;
          }
        } else if (std::floor(ratio * 100 + 0.5) < 97) {
          reduce = true;
        } else {
          // A short line at 97 percent or more is close enough: one whole point off, with no new
          // measurement.
          Shrink(region.styles, lineStyles, 1.0);
          break;
        }
      }
      Shrink(region.styles, lineStyles, 0.5);
      reduction += 0.5;
      // Ends the loop after the eleventh half point (5.5) even if the line is still too wide.
      // Without this limit, styles already at the minimum size, or a line without valid styles,
      // would keep it running forever.
      if (reduction > 5.1) break;
    }
  }
}

void ORTFCreator::FlushText() {
  if (collected_.empty()) return;
  WriteText(EncodeRtfText(collected_));
  collected_.clear();
}

void ORTFCreator::FlushFormattedText(const ORTFCharFormat& format) {
  if (collected_.empty()) return;
  WriteFormattedText(format, EncodeRtfText(collected_));
  collected_.clear();
}

// Sets up paragraphFormat, and where needed charFormat, for the paragraph that begins at
// lineIndex, then opens it. The new format starts as a copy of the previous one, so whatever the
// record does not set carries over. Needs at least one paragraph record, which WriteTextRegion
// checks, because an index out of range falls back to record 0.
void ORTFCreator::StartParagraph(PageRegion& region, size_t lineIndex, bool allowLists, int32_t cellAlignment,
                                 bool first, bool asTextBox) {
  const TextLine& line = region.lines[lineIndex];
  const int32_t recordIndex =
      (line.paragraphIndex >= 0 && line.paragraphIndex < static_cast<int32_t>(region.paragraphs.size()))
          ? line.paragraphIndex
          : 0;
  const TextParagraph& rec = region.paragraphs[recordIndex];
  ORTFParagraphFormat format = paragraphFormat;
  ParagraphFromRecord(rec, region, format);
  ListFromNumbering(line.numbering, format);
  listMarker_ = 255;
  // An item with several numbers, such as {2, 1}, cannot be given by the single start number of
  // the list. It stays ordinary text, and clearing listMarker_ keeps its marker characters in the
  // line.
  if (!allowLists || (line.numbering.kind >= 2 && line.numbering.numbers.size() > 1)) {
    format.listOn = 0;
    listMarker_ = 0;
  }
  const bool numbered = format.listOn && format.list.kind == kListNumbered;
  if (first) {
    ORTFCharFormat base = charFormat;
    base.horizontalScale = 100;
    base.expansion = 0;
    // Fitting must come before the base style is copied below: WriteTextRegion compares the
    // region's styles, by then shrunk, with that copy to find where runs change.
    FitRegionFontSizes(base, region);
    baseExpansion_ = base.expansion;
    // The middle line speaks for the region best; a numbered list takes its
    // first line, whose number is styled like the items.
    const CharRecord* ch = nullptr;
    if (numbered) {
      ch = FirstCharacter(region.lines[0]);
    } else {
      const size_t n = region.lines.size();
      const size_t middle = n > 1 ? n / 2 : 0;
      // Searches from the middle back to the first line, then forward from the middle: 2, 1, 0, 3,
      // 4 for five lines. Lines without a recognised character are passed over.
      for (size_t k = middle + 1; k-- > 0 && ch == nullptr;) ch = FirstCharacter(region.lines[k]);
      for (size_t k = middle + 1; k < n && ch == nullptr; ++k) ch = FirstCharacter(region.lines[k]);
    }
    if (ch != nullptr) {
      baseStyle_ = output_internal::StyleOrFirst(region, ch->styleIndex);
      CharFormatFromStyle(baseStyle_, base);
      format.list.fontIndex = base.fontIndex;
    } else {
      format.list.fontIndex = 0;
    }
    charFormat = base;
    // Marks the first record as met, so its own drop cap fields are not used if a later line
    // starts it again.
    paragraphsMet_.insert(recordIndex);
  } else {
    // Only numbered items choose a new base style here; other paragraphs go on with the current
    // one. The spacing found by the fitting is put back, as the sizes are not fitted again.
    if (numbered) {
      const CharRecord* ch = FirstCharacter(line);
      if (ch != nullptr) {
        baseStyle_ = output_internal::StyleOrFirst(region, ch->styleIndex);
        ORTFCharFormat base = charFormat;
        CharFormatFromStyle(baseStyle_, base);
        base.expansion = baseExpansion_;
        charFormat = base;
        format.list.fontIndex = base.fontIndex;
      } else {
        format.list.fontIndex = 0;
      }
    }
    // insert reports true only the first time a record is met, so a record whose lines open
    // several RTF paragraphs gives its drop cap once.
    if (paragraphsMet_.insert(recordIndex).second && !asTextBox) {
      dropCapChars_ = rec.initialElements;
      dropCapLines_ = rec.initialLines;
    }
  }
  if (cellAlignment != kNoCell) {
    format.alignment = cellAlignment == 2 ? 2 : cellAlignment == 3 ? 3 : cellAlignment == 4 ? 4 : 1;
  }
  paragraphFormat = format;
  if (format.listOn && format.list.kind == kListBullet) SetListFont("Symbol");
  BeginParagraph();
}

// Collects characters while their style stays the same and writes them out as a run when it
// changes or the line ends. Returns -1, with nothing written, when the region has no styles or no
// paragraphs. A text box is opened before the first paragraph and closed after the last.
int32_t ORTFCreator::WriteTextRegion(PageRegion& region, bool asTextBox, bool allowLists, int32_t cellAlignment) {
  if (region.styles.empty() || region.paragraphs.empty()) return -1;
  if (asTextBox) {
    const RtfRect r = RegionRectTwips(region.box);
    BeginTextBox(r.left, r.top, r.right, r.bottom);
  }
  collected_.clear();
  paragraphsMet_.clear();
  dropCapChars_ = 0;
  dropCapLines_ = 0;
  baseStyle_ = TextStyle();
  const bool dropCapsAllowed = !asTextBox && cellAlignment == kNoCell;
  if (!region.lines.empty()) StartParagraph(region, 0, allowLists, cellAlignment, true, asTextBox);

  bool special = false;  // the collected text is in runFormat, not the base
  ORTFCharFormat runFormat;
  auto flushRun = [&]() {
    if (special) {
      FlushFormattedText(runFormat);
    } else {
      FlushText();
    }
  };
  bool newParagraph = false;
  const size_t lineCount = region.lines.size();
  for (size_t li = 0; li < lineCount; ++li) {
    const TextLine& line = region.lines[li];
    const bool lastLine = li + 1 == lineCount;
    if (newParagraph) {
      StartParagraph(region, li, allowLists, cellAlignment, false, asTextBox);
      newParagraph = false;
    }
    if (!dropCapsAllowed) dropCapChars_ = dropCapLines_ = 0;
    // The region's own drop cap takes precedence over one StartParagraph took from the paragraph
    // record.
    if (static_cast<int32_t>(li) == region.firstLineIndex && dropCapsAllowed) {
      dropCapChars_ = region.dropCapFlag;
      dropCapLines_ = region.dropCapLineCount;
    }
    size_t j = 0;
    const size_t count = line.characters.size();
    if (listMarker_ && (line.numbering.kind == 1 || line.numbering.numbers.size() == 1)) {
      // The list prints the marker itself, so its characters are skipped in the text. For a
      // numbered list at least the digits and delimiter go: start number 12 with ")" skips 3, or
      // more if numberingValue is larger. The limit to count protects short lines.
      size_t skip = static_cast<size_t>(std::max(line.numberingValue, 0));
      if (paragraphFormat.listOn && paragraphFormat.list.kind == kListNumbered) {
        skip = std::max(
            skip, std::to_string(paragraphFormat.list.startNumber).size() + paragraphFormat.list.numberText.size());
      }
      j = std::min(skip, count);
    }
    if (dropCapChars_ > 0 && dropCapLines_ > 0) {
      std::u16string initial;
      for (int32_t k = 0; k < dropCapChars_ && j < count; ++k, ++j) {
        const CharRecord& ch = line.characters[j];
        if (ch.kind == kCharRecognised) initial += ch.code;
        if (ch.kind == kCharSpace) initial += u' ';
        if (ch.kind == kCharTab) initial += u'\t';
      }
      if (!initial.empty()) {
        const int32_t s = charFormat.fontSize;
        const int32_t l = dropCapLines_;
        // Twips divided by 10 are half points, the unit of the font size. With size 24, pitch 280
        // and 3 lines, v is 28 and the cap gets 72 + 4 * 1 = 76; with a pitch of 240 or less it
        // gets 72.
        const int32_t v = paragraphFormat.lineSpacing / 10;
        ORTFDropCap cap;
        cap.fontSize = v > s ? s * l + (v - s) * std::max(l - 2, 0) : s * l;
        cap.lines = l;
        cap.kind = 1;
        WriteDropCap(cap, EncodeRtfText(initial));
      }
      dropCapChars_ = dropCapLines_ = 0;
    }
    bool paragraphMark = false;
    for (; j < count; ++j) {
      const CharRecord& ch = line.characters[j];
      // A character without a valid style joins the run being collected.
      if (ValidStyle(region, ch.styleIndex)) {
        const TextStyle& style = region.styles[ch.styleIndex];
        if (TextStyle::Equals(style, baseStyle_)) {
          if (special) {
            FlushFormattedText(runFormat);
            special = false;
          }
        } else {
          ORTFCharFormat format = charFormat;
          CharFormatFromStyle(style, format);
          format.expansion = charFormat.expansion;
          if (!special) {
            FlushText();
            special = true;
            runFormat = format;
          } else if (format != runFormat) {
            // The old run must be written before runFormat changes, or its text would take the new
            // format.
            FlushFormattedText(runFormat);
            runFormat = format;
          }
        }
      }
      switch (ch.kind) {
        case kCharRecognised:
          collected_ += ch.code;
          break;
        case kCharSpace:
          collected_ += u' ';
          break;
        case kCharTab:
          collected_ += u'\t';
          break;
        case kCharLineBreak:
          // A break on the last line is ignored here, since the end of the region adds its own
          // paragraph mark below.
          if (!lastLine) {
            flushRun();
            CurrentStream() += "\\par ";
            newParagraph = true;
            paragraphMark = true;
          }
          break;
        default:
          break;
      }
    }
    // The text must go out before the mark that follows it, and before StartParagraph can change
    // charFormat for the next line.
    flushRun();
    if (!paragraphMark) {
      if (lastLine) {
        // Without a break of its own, a line continues its paragraph with \line, unless the next
        // line is a list item, which needs a paragraph to itself.
        CurrentStream() += "\\par ";
      } else if (region.lines[li + 1].numbering.kind == 0) {
        CurrentStream() += "\\line ";
      } else {
        CurrentStream() += "\\par ";
        newParagraph = true;
      }
    }
  }
  if (asTextBox) EndShape();
  return 0;
}

}  // namespace ocr
