// Text regions of the HTML output: fonts shrunk until the widest line fits,
// one CSS class per distinct text style, one absolutely placed div per
// paragraph holding spans of those classes.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "creator_numbers.h"
#include "region_records.h"
#include "ocr/output/html_creator.h"
#include "ocr/model/page.h"
#include "ocr/model/text_metrics.h"

namespace ocr {
namespace {

using output_internal::Nearest;

// Cuts towards zero, so 12.9 gives 12 and -3.7 gives -3. The first test is written as a negation
// so that NaN also lands there; converting NaN or an out-of-range double to int32_t would be
// undefined.
int32_t TruncClamped(double x) {
  if (!(x > -2147483647.0)) return -2147483647;
  if (x > 2147483647.0) return 2147483647;
  return static_cast<int32_t>(x);
}

// The result is compared with lengths in 1/1440 inch, so point values are multiplied by 20 before
// they are added to it.
int32_t MeasureTwips(OTextMetricsCalc& calc, const TextLine& line, const std::vector<TextStyle>& styles) {
  OSize size;
  calc.MeasureLine(size, line, styles);
  return size.width;
}

// "- " is a word split at a line end when it follows a character of the
// word; a dash standing between blanks is text and stays.
std::string JoinSplitWords(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // "exam- ple" becomes "example", while "a - b" keeps its dash because the output ends in a
    // blank at that point. A hyphen with no blank after it, as in "well-known", is kept too.
    if (text[i] == '-' && i + 1 < text.size() && text[i + 1] == ' ' && !out.empty() && out.back() != ' ') {
      ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

std::string Hex2(uint8_t v) {
  char buf[3];
  std::snprintf(buf, sizeof buf, "%02x", v);
  return buf;
}

}  // namespace

// Must run before WriteRegions for the same page. Fitting comes before registering because
// AddStyle turns the style's size into the class's pixel size, and a later shrink would not reach
// the rule.
void OHTMLCreator::PrepareTextRegions(OPage& page, int32_t pageNumber) {
  for (size_t i = 0; i < page.regions.size(); ++i) {
    PageRegion* region = page.regions[i];
    if (region == nullptr || region->kind != kRegionText) continue;
    FitRegionFonts(*region);
    RegisterRegionStyles(*region, static_cast<int32_t>(i) + 1, pageNumber);
  }
}

// Finds the widest line by measuring, then shrinks the region's styles together until that line
// fits the box. The sizes are changed in the region itself, so later users of the document see the
// reduced values.
void OHTMLCreator::FitRegionFonts(PageRegion& region) {
  const std::vector<TextLine>& lines = region.lines;
  if (lines.empty() || region.styles.empty()) return;
  size_t longest = 0;
  for (const TextLine& line : lines) longest = std::max(longest, line.characters.size());
  const bool many = lines.size() >= 16;
  OWinTextMetricsCalc calc;
  int32_t widest = -1;
  int32_t widestWidth = 0;
  int32_t k = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const size_t count = lines[i].characters.size();
    // From 16 lines on, only lines longer than 70 percent of the longest are measured, which saves
    // measuring the rest: with a longest line of 85 characters, a line needs more than 59. In
    // smaller regions more than two characters are enough.
    const bool isLong = many ? count > static_cast<size_t>(TruncClamped(longest * 0.7)) : count > 2;
    if (!isLong) continue;
    const TextParagraph& rec = output_internal::ParagraphOrFirst(region, lines[i].paragraphIndex);
    int32_t w = MeasureTwips(calc, lines[i], region.styles);
    if (rec.firstLineIndent > 0.1) w += Nearest(rec.leftIndent * 20);
    if (k == 0) w += Nearest((rec.firstLineIndent + rec.leftIndent) * 20);
    if (widest < 0 || w > widestWidth) {
      widest = static_cast<int32_t>(i);
      widestWidth = w;
    }
    ++k;
  }
  // No line was long enough to measure, so the fonts stay as they are.
  if (widest < 0) return;
  // Inches times 1440 give the measuring unit, and 0.8 percent is held back as a margin. A box 6
  // inches wide is 8640 units, and the line may take 8570.88.
  const double boxWidth = std::abs(Nearest(region.box.right * 1440) - Nearest(region.box.left * 1440));
  const double limit = boxWidth - boxWidth * 0.008;
  const TextLine& line = lines[widest];
  const TextParagraph& rec = output_internal::ParagraphOrFirst(region, line.paragraphIndex);
  const int32_t first = Nearest((rec.firstLineIndent + rec.leftIndent) * 20);
  const int32_t extra = rec.firstLineIndent > 0.1 ? Nearest(rec.leftIndent * 20) : 0;
  double reduction = 0;
  for (;;) {
    int32_t w = MeasureTwips(calc, line, region.styles) + extra;
    if (widest == 0) w += first;
    if (w <= limit) break;
    // Every style loses the same half point, so the size differences between them hold until one
    // reaches kMinimumFontSize.
    for (TextStyle& style : region.styles) style.size = std::max(style.size - 0.5, kMinimumFontSize);
    reduction += 0.5;
    // Stops after eleven steps, when the reduction is 5.5 points. The cap also ends the loop when
    // the styles are at their minimum and the line still does not fit.
    if (reduction > 5.1) break;
  }
}

void OHTMLCreator::RegisterRegionStyles(const PageRegion& region, int32_t regionNumber, int32_t pageNumber) {
  for (size_t s = 0; s < region.styles.size(); ++s) {
    // Page, region and style index together form the key that CloseSpan later uses to find the
    // class.
    AddStyle({pageNumber, regionNumber, static_cast<int32_t>(s)}, *region.page, region.styles[s]);
  }
}

// Keeps one class for each distinct look. A style equal to an existing entry only adds its key
// there, so styles of different regions and pages can share a rule.
void OHTMLCreator::AddStyle(const OHTMLStyleKey& key, const OPage& page, const TextStyle& style) {
  OHTMLStyleEntry candidate;
  if (style.verticalPosition >= 0 && style.verticalPosition <= 2) candidate.verticalPosition = style.verticalPosition;
  candidate.bold = style.bold;
  candidate.italic = style.italic;
  candidate.underline = style.underline;
  // Points become pixels at the page's resolution and are cut, not rounded: 11 points at 200 dpi
  // is 30.55, stored as 30.
  candidate.fontSize = TruncClamped(style.size / 72.0 * page.GetDpiX());
  candidate.scale = style.scale;
  candidate.family = style.family;
  // The number is the count of classes so far. It is used up only if the candidate is added, so
  // the names stay consecutive.
  candidate.selector = ".ft" + std::to_string(styles_.size());
  const OColor& c = style.textColour;
  // Black leaves the colour empty, and the writer then puts out no colour rule.
  if (c.red != 0 || c.green != 0 || c.blue != 0) candidate.colour = Hex2(c.red) + Hex2(c.green) + Hex2(c.blue);
  candidate.keys.push_back(key);
  for (OHTMLStyleEntry& entry : styles_) {
    if (entry.scale == candidate.scale && entry.family == candidate.family && entry.bold == candidate.bold &&
        entry.italic == candidate.italic && entry.underline == candidate.underline &&
        entry.colour == candidate.colour && entry.verticalPosition == candidate.verticalPosition &&
        entry.fontSize == candidate.fontSize) {
      entry.keys.push_back(key);
      return;
    }
  }
  styles_.push_back(candidate);
}

// Returns null for a key that was not registered. The pointer refers into styles_, so it must not
// be kept across AddStyle or a clearing of the list.
const OHTMLStyleEntry* OHTMLCreator::FindStyleClass(const OHTMLStyleKey& key) const {
  for (const OHTMLStyleEntry& entry : styles_) {
    if (std::find(entry.keys.begin(), entry.keys.end(), key) != entry.keys.end()) return &entry;
  }
  return nullptr;
}

void OHTMLCreator::WriteStyles() {
  for (const OHTMLStyleEntry& e : styles_) {
    writer_.WriteStyleRule({e.selector, e.family, e.fontSize, e.scale, e.bold, e.italic, e.underline, e.colour});
  }
}

void OHTMLCreator::CollectParagraphInfo(const PageRegion& region, int32_t regionNumber) {
  for (size_t i = 0; i < region.paragraphs.size(); ++i) {
    const TextParagraph& p = region.paragraphs[i];
    OHTMLParagraphInfo info;
    info.firstLineIndent = p.firstLineIndent;
    info.leftIndent = TruncClamped(p.leftIndent);
    info.rightEdge = TruncClamped(p.rightEdge);
    info.spaceAfter = TruncClamped(p.spaceAfter);
    info.linePitch = TruncClamped(p.linePitch);
    info.regionNumber = regionNumber;
    info.paragraphIndex = static_cast<int32_t>(i);
    info.alignment = p.alignment;
    paragraphInfo_.push_back(info);
  }
}

// Moves the collected text into a span record and empties the buffer for the next run. Without a
// known style the selector stays empty, and WriteParagraphSpans passes over such a record.
void OHTMLCreator::CloseSpan(std::string& collected, int32_t pageNumber, int32_t regionNumber, int32_t style) {
  OHTMLSpanRecord span;
  span.text = collected;
  if (style >= 0) {
    if (const OHTMLStyleEntry* entry = FindStyleClass({pageNumber, regionNumber, style})) {
      span.selector = entry->selector;
      span.verticalPosition = entry->verticalPosition;
    }
  }
  spans_.push_back(span);
  collected.clear();
}

// Gathers text into spans and ends a span where the style index changes. A line break record ends
// the paragraph: its spans are written, the div is closed, and the next line opens a new one.
void OHTMLCreator::WriteTextRegion(const PageRegion& region, int32_t pageNumber, int32_t regionNumber,
                                   const OPage& page) {
  bool newDiv = true;
  justified_ = false;
  int32_t currentStyle = -1;
  std::string collected;  // already escaped
  for (const TextLine& line : region.lines) {
    bool bulletPending = line.numbering.IsDotBullet();
    if (newDiv) BeginParagraphDiv(region, regionNumber, line, page);
    const std::vector<CharRecord>& chars = line.characters;
    for (size_t j = 0; j < chars.size(); ++j) {
      const CharRecord& ch = chars[j];
      switch (ch.kind) {
        case kCharRecognised:
          if (currentStyle < 0) currentStyle = ch.styleIndex;
          if (ch.styleIndex != currentStyle) {
            CloseSpan(collected, pageNumber, regionNumber, currentStyle);
            currentStyle = ch.styleIndex;
          }
          // The first character equal to the numbering's delimiter is replaced by the bullet
          // entity, which WriteSpan later searches for and puts in a span of its own.
          if (bulletPending && ch.code == line.numbering.delimiter) {
            collected += "&bull;";
            bulletPending = false;
          } else {
            collected += EncodeHtmlText(std::u16string(1, ch.code));
          }
          newDiv = false;
          break;
        case kCharSpace:
          collected += " ";
          newDiv = false;
          break;
        case kCharExtraSpace:
          // Extra spaces are dropped in justified paragraphs, where the browser sets the gaps
          // between words.
          if (!justified_) collected += " ";
          newDiv = false;
          break;
        case kCharLineBreak:
          CloseSpan(collected, pageNumber, regionNumber, currentStyle);
          WriteParagraphSpans(line, j, page, region);
          newDiv = true;
          break;
        default:
          break;
      }
      // Text that is not justified keeps its line ends. After a closing line break record the
      // buffer is empty, so no stray break is added.
      if (j + 1 == chars.size() && !justified_ && !collected.empty()) collected += "<br/>";
    }
    // This blank separates the lines' words. In justified text it also turns a hyphen at the line
    // end into "- ", so "exam-" and "ple" are joined by JoinSplitWords.
    collected += " ";
  }
  // A region whose last paragraph lacks its closing line break still shows
  // its text.
  if (collected.find_first_not_of(' ') != std::string::npos && !region.lines.empty()) {
    CloseSpan(collected, pageNumber, regionNumber, currentStyle);
    const TextLine& last = region.lines.back();
    WriteParagraphSpans(last, last.characters.size(), page, region);
  }
  spans_.clear();
}

void OHTMLCreator::BeginParagraphDiv(const PageRegion& region, int32_t regionNumber, const TextLine& line,
                                     const OPage& page) {
  const TextParagraph& rec = output_internal::ParagraphOrFirst(region, line.paragraphIndex);
  const double d = page.GetDpiY();
  int32_t top = TruncClamped(verticalOffset_ + line.box.top);
  int32_t left = TruncClamped(region.thirdBox.left);
  // When the line's own top lies above the page, the first character with a positive top supplies
  // the position instead.
  if (top < 0) {
    for (const CharRecord& ch : line.characters) {
      if (ch.box.top > 0) {
        top = TruncClamped(verticalOffset_ + ch.box.top);
        left = TruncClamped(ch.box.left);
        break;
      }
    }
  }
  const int32_t width = TruncClamped(region.thirdBox.right - region.thirdBox.left + 0.5);
  double firstIndent = 0;
  // Region numbers repeat from page to page and earlier entries are still in the list, so the
  // search runs backwards to meet the current page's entry first.
  for (auto it = paragraphInfo_.rbegin(); it != paragraphInfo_.rend(); ++it) {
    if (it->regionNumber == regionNumber && it->paragraphIndex == line.paragraphIndex) {
      firstIndent = it->firstLineIndent;
      break;
    }
  }
  // A negative first-line indent is raised to zero. An indent of 18 points at 200 dpi gives 50
  // pixels.
  const int32_t textIndent = std::max(TruncClamped(firstIndent / 72.0 * d), 0);
  const double lineHeight = rec.linePitch / 72.0 * d;
  // The left indent is not given to the div, which receives a padding of 0; the first span written
  // carries it.
  firstSpanPadding_ = TruncClamped(rec.leftIndent / 72.0 * d);
  justified_ = rec.alignment == 4;
  if (top == 0) {
    // No div is opened here, and the flag makes WriteParagraphSpans leave out the closing tag so
    // that the tags stay balanced.
    noDiv_ = true;
    return;
  }
  writer_.WriteParagraphDiv(top, left, rec.alignment, width, textIndent, 0, lineHeight);
}

// characterIndex is the position of the line break, or the line's length if there is none. The
// character before it supplies the glyph width, which WriteSpan needs to correct the padding after
// a bullet.
void OHTMLCreator::WriteParagraphSpans(const TextLine& line, size_t characterIndex, const OPage& page,
                                       const PageRegion& region) {
  int32_t glyphWidth = 0;
  if (!region.styles.empty() && line.characters.size() > 1 && characterIndex >= 1 &&
      characterIndex - 1 < line.characters.size()) {
    const int32_t s = line.characters[characterIndex - 1].styleIndex;
    const TextStyle& style =
        (s >= 0 && s < static_cast<int32_t>(region.styles.size())) ? region.styles[s] : region.styles.front();
    glyphWidth = TruncClamped(style.size / 72.0 * page.GetDpiX());
  }
  for (const OHTMLSpanRecord& record : spans_) {
    if (record.selector.empty() || record.text == " ") continue;
    // The selector loses its leading dot to become a class name: ".ft3" gives "ft3".
    writer_.WriteSpan({record.verticalPosition, record.selector.substr(1), glyphWidth, JoinSplitWords(record.text),
                       firstSpanPadding_});
    // Only the first span written in a paragraph is padded; a record passed over above leaves the
    // padding for the next one.
    firstSpanPadding_ = 0;
  }
  if (!noDiv_) writer_.WriteRawText("</div>\n");
  noDiv_ = false;
  spans_.clear();
}

}  // namespace ocr
