// Text regions in the writer export: a text box per region, a paragraph per
// line (justified text: per paragraph), runs of text per character style.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "ocr/model/page.h"
#include "ocr/model/text_metrics.h"
#include "ocr/output/writer_export.h"
#include "region_records.h"
#include "writer_export_numbers.h"

namespace ocr {

namespace {

using output_internal::Trunc;
// Rounds values from zero upwards: 2.4 gives 2 and 2.5 gives 3.
int32_t Nearest(double v) { return static_cast<int32_t>(v + 0.5); }

using output_internal::ParagraphOrFirst;
using output_internal::StyleOrFirst;

// Falls back to style 0, so the region must have at least one style; ExportTextRegion checks that
// first.
int32_t ValidStyleIndex(const PageRegion& region, int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < region.styles.size() ? index : 0;
}

// Letters of the codes the recognition writes (ASCII and Latin-1).
bool IsLatinLetter(char16_t c) {
  // 0xD7 and 0xF7 are the multiplication and division signs, which sit among the Latin-1 letters.
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7);
}
bool IsLowerLatinLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= 0xDF && c <= 0xFF && c != 0xF7); }

// Whether the next line the region writes after line `li` begins with a
// small letter: only then does a line-end hyphen break a word.
bool NextLineGoesOnInLowerCase(const PageRegion& region, size_t li) {
  for (size_t k = li + 1; k < region.lines.size(); ++k) {
    const TextLine& line = region.lines[k];
    // Skips the same lines as ExportTextRegion, so the line examined is the one that will really
    // follow.
    if (line.characters.empty() || line.baseLine == -1.0) continue;
    for (const CharRecord& c : line.characters) {
      if (c.kind == kCharSpace) continue;
      // The first character that is not a space decides; a line of spaces alone ends the search
      // with false.
      return c.kind == kCharRecognised && IsLowerLatinLetter(c.code);
    }
    return false;
  }
  return false;
}

// Writer codes: text box and paragraph alignment 0 left, 1 centre, 2 right,
// 3 justified; the records' codes 1 left, 2 right, 3 centre, 4 justified.
int32_t CellAlignmentCode(int32_t code) {
  // Anything but 1, 2 or 3 becomes justified, including 0.
  switch (code) {
    case 1:
      return 0;
    case 2:
      return 2;
    case 3:
      return 1;
    default:
      return 3;
  }
}

void SetFontName(MSWordCharFormat& format, const char* name) {
  // Copies at most one byte less than the field holds and never writes the last byte, so a name
  // that long needs a zero already there.
  std::strncpy(format.fontName, name, sizeof format.fontName - 1);
}

// The width of line `index` set again, with the indents of its paragraph.
int32_t MeasuredWidth(OWinTextMetricsCalc& calc, const PageRegion& region, size_t index, bool withFirstLine) {
  // Works in twips. Indents are in points, 20 twips each, so a left indent of 10 points adds 200.
  // The result follows the current style sizes, which is why FitTextToWidth can measure again
  // after shrinking them.
  const TextLine& line = region.lines[index];
  OSize size;
  calc.MeasureLine(size, line, region.styles);
  double width = size.width;
  if (!region.paragraphs.empty()) {
    const TextParagraph& p = ParagraphOrFirst(region, line.paragraphIndex);
    if (p.firstLineIndent > 0.1) width += Nearest(p.leftIndent * 20);
    if (withFirstLine) width += Nearest((p.firstLineIndent + p.leftIndent) * 20);
  }
  return static_cast<int32_t>(width);
}

}  // namespace

// Finds the widest line of the region and lowers all its font sizes until that line fits the box.
// The new sizes stay in region.styles, so this must run before RegisterRegionStyles.
void FitTextToWidth(PageRegion& region) {
  if (region.lines.empty() || region.styles.empty()) return;
  size_t most = 0;
  for (const TextLine& line : region.lines) most = std::max(most, line.characters.size());
  // Short lines are not measured. Up to 15 lines, a line needs more than 2 characters; in longer
  // regions it needs more than 70% of the longest line's count, so with 50 characters at most,
  // over 35.
  const size_t threshold = region.lines.size() <= 15 ? 2 : static_cast<size_t>(most * 0.7);
  OWinTextMetricsCalc calc;
  bool first = true;
  int32_t widest = -1;
  size_t widestLine = 0;
  for (size_t i = 0; i < region.lines.size(); ++i) {
    if (region.lines[i].characters.size() <= threshold) continue;
    const int32_t width = MeasuredWidth(calc, region, i, first);
    first = false;
    if (width > widest) {
      widest = width;
      widestLine = i;
    }
  }
  // No line was long enough to judge by, so the sizes stay as they are.
  if (widest < 0) return;
  const int32_t paragraph = region.lines[widestLine].paragraphIndex;
  if (paragraph < 0 || static_cast<size_t>(paragraph) >= region.paragraphs.size()) return;
  const int32_t full = std::abs(Nearest(region.box.right * 1440) - Nearest(region.box.left * 1440));
  // Leaves 0.8% of the width free: a box of 5 inches is 7200 twips, its limit 7142.4.
  const double limit = full - full * 0.008;
  // Measures before each reduction, so text that fits is left alone. At most 11 steps of half a
  // point are taken, 5.5 points in all, even if the line is still too wide.
  for (int reductions = 0; reductions < 11; ++reductions) {
    if (MeasuredWidth(calc, region, widestLine, widestLine == 0) <= limit) break;
    // All styles shrink by the same step, which keeps the differences between them.
    for (TextStyle& style : region.styles) style.size -= 0.5;
  }
}

// Opens the writer's paragraph for a line and decides whether the lines after it join the same
// paragraph. ExportTextRegion must have set extraRightWidth_ before.
void OEXCELCreator::BeginLineParagraph(const PageRegion& region, const OPage& page, size_t lineIndex, bool inTable,
                                       int32_t cellAlignment) {
  const TextLine& line = region.lines[lineIndex];
  const TextParagraph& p = ParagraphOrFirst(region, line.paragraphIndex);
  const double h = 1440.0 / page.GetDpiX();
  const double v = 1440.0 / page.GetDpiY();
  MSWordParagraphFormat format;
  // Line boxes are in pixels, unlike region boxes, which are in inches: 300 pixels at 300 dpi give
  // 1440 twips.
  format.left = Trunc(line.box.left * h);
  format.top = Trunc(line.box.top * v);
  format.right = Trunc(line.box.right * h) + extraRightWidth_;
  format.bottom = Trunc(line.box.bottom * v);
  format.firstIndent = Nearest(p.firstLineIndent * 20);
  format.leftIndent = Nearest(p.leftIndent * 20);
  // The box width in points less the paragraph's right edge: 5 inches are 360 points, so an edge
  // at 340 leaves 20 points, or 400 twips. Text reaching past the box gives 0, not a negative
  // indent.
  format.rightIndent = std::max(0, Nearest(((region.box.right - region.box.left) * 72 - p.rightEdge) * 20));
  format.spaceBefore = 0;
  format.spaceAfter = p.spaceAfter > 0 ? Nearest(p.spaceAfter * 20) : 0;
  format.lineSpacing = p.linePitch > 0 ? Trunc(p.linePitch * 20) : 0;
  format.lineSpacingBase = 0;
  switch (p.alignment) {
    case 0:
    case 1:
      format.alignment = 0;
      break;
    case 2:
      format.alignment = 2;
      break;
    case 3:
      format.alignment = 1;
      break;
    case 4:
      format.alignment = 3;
      break;
    default:
      // A paragraph without a known alignment takes that of its cell, and outside tables is
      // justified.
      format.alignment = inTable ? CellAlignmentCode(cellAlignment) : 3;
      break;
  }
  double position = line.box.top;
  // A negative top is replaced by the first character top above zero, if there is one.
  if (position < 0) {
    for (const CharRecord& c : line.characters) {
      if (c.box.top > 0) {
        position = c.box.top;
        break;
      }
    }
  }
  if (position == -1.0) {
    // With a top of exactly -1.0 and no character to replace it, no paragraph is opened, and the
    // flag keeps WriteSegments from opening one itself.
    paragraphSuppressed_ = 1;
  } else {
    writerHolder.writer->BeginParagraph(&format);
    // Kept so that WriteSegments can open another paragraph of the same format after a break
    // inside the line.
    lastParagraph_ = format;
    paragraphSuppressed_ = 0;
    paragraphOpen_ = 1;
  }
  // Lines run on in one paragraph only when the text is justified and, in a table, the cell is
  // too. Otherwise ExportTextRegion ends the paragraph with the line.
  joined_ = p.alignment == kAlignJustified && (!inTable || cellAlignment == kAlignJustified);
}

// Turns the gathered text into a run of one style and empties accumulator_. Nothing reaches the
// writer until WriteSegments; an empty run may be queued and is skipped there.
void OEXCELCreator::CloseSegment(int32_t regionIndex, int32_t styleIndex) {
  TextSegment segment;
  segment.text = accumulator_;
  segment.styleName = FindStyleNameForKey(regionIndex, styleIndex, &segment.verticalPosition);
  pendingSegments_.push_back(std::move(segment));
  accumulator_.clear();
}

// Writes the queued runs, then empties the queue and ends the paragraph if one is open, so the
// next text needs a new one.
void OEXCELCreator::WriteSegments(const PageRegion& region, const OPage& page, size_t lineIndex, size_t closerIndex,
                                  bool inTable) {
  // The style of the paragraph's end gives the runs their base format.
  const TextLine& line = region.lines[lineIndex];
  const size_t count = line.characters.size();
  int32_t reference = 0;
  if (count >= 2) {
    // Takes the character before the closing one: closerIndex 5 means character 4, and 0 means the
    // first. The minimum keeps the index within the line.
    reference = line.characters[closerIndex > 0 ? std::min(closerIndex, count) - 1 : 0].styleIndex;
  } else if (lineIndex == 0) {
    reference = count ? line.characters.front().styleIndex : 0;
  } else if (!region.lines[lineIndex - 1].characters.empty()) {
    // A line of fewer than two characters takes the style that ended the line before.
    reference = region.lines[lineIndex - 1].characters.back().styleIndex;
  }
  const TextStyle& base = StyleOrFirst(region, reference);
  MSWordWriter& writer = *writerHolder.writer;
  for (const TextSegment& segment : pendingSegments_) {
    if (segment.styleName.empty() || segment.text.empty() || segment.text == u" ") continue;
    MSWordCharFormat format;
    // Sizes are in half points and not below 2, one point: a base size of 12 gives 23.
    format.size = std::max(2, Trunc(base.size * 2 - 1.0));
    const char* face = base.family == 2 ? "Arial" : base.family == 3 ? "Courier New" : "Times New Roman";
    SetFontName(format, face);
    format.family = base.family == 2 ? 2 : 1;
    format.bold = base.bold != 0;
    format.italic = base.italic != 0;
    format.underline = base.underline != 0;
    format.subscript = base.verticalPosition == 1;
    format.superscript = base.verticalPosition == 2;
    // Red is the lowest byte: red 255, green 128, blue 0 give 0x0080FF.
    format.color = base.textColour.red | base.textColour.green << 8 | base.textColour.blue << 16;
    format.horizontalScale = 100;
    format.spaceWidth = 137;
    // Outside tables the run's own entry replaces size, weight, slant, underline and position,
    // while typeface and colour stay those of the base style. In tables the whole run keeps the
    // base format.
    if (!inTable) {
      // The digits after ".ft" are the index in styleTable, so ".ft12" is entry 12.
      const size_t entry =
          std::strtoul(std::string(segment.styleName.begin() + 3, segment.styleName.end()).c_str(), nullptr, 10);
      if (entry < styleTable.size()) {
        const StyleEntry& own = styleTable[entry];
        // Back from pixels to half points: 75 pixels at 300 dpi give 36, which is 18 points.
        format.size = std::max(2, Nearest(72.0 / page.GetDpiX() * own.sizePixels * 2));
        format.bold = own.bold != 0;
        format.italic = own.italic != 0;
        format.underline = own.underline != 0;
        format.subscript = own.verticalPosition == 1;
        format.superscript = own.verticalPosition == 2;
      }
    }
    std::u16string text = segment.text;
    // Underlined runs lose their underscores; a run of nothing else becomes empty and is skipped.
    if (format.underline) text.erase(std::remove(text.begin(), text.end(), u'_'), text.end());
    if (text.empty()) continue;
    // Text after a break inside a line has no paragraph of its own yet.
    if (!paragraphOpen_ && !paragraphSuppressed_) {
      writer.BeginParagraph(&lastParagraph_);
      paragraphOpen_ = 1;
    }
    // The format has to be set before the characters it applies to.
    WriterSetDefaultStyles(writerHolder, &format);
    WriterWriteChars(writerHolder, text);
  }
  pendingSegments_.clear();
  if (paragraphOpen_) writer.EndParagraph(true);
  paragraphOpen_ = 0;
}

// Gathers characters into accumulator_, cuts them into runs where the style changes and writes the
// runs when a paragraph ends. All refusals come before BeginTextBox, so no box is left open.
int32_t OEXCELCreator::ExportTextRegion(PageRegion& region, OPage& page, int32_t regionIndex, bool inTable,
                                        int32_t cellAlignment) {
  if (!writerHolder.writer || region.styles.empty() || region.paragraphs.empty()) return -1;
  if (region.box.right <= 0 && region.box.bottom <= 0) return -1;
  MSWordWriter& writer = *writerHolder.writer;
  MSWordTextBox box;
  box.left = Trunc(region.box.left * 1440.0);
  box.top = Trunc(region.box.top * 1440.0);
  box.right = Trunc(region.box.right * 1440.0);
  box.bottom = Trunc(region.box.bottom * 1440.0);
  box.textAlignment = CellAlignmentCode(inTable ? cellAlignment : region.paragraphs.front().alignment);
  // BeginLineParagraph adds this width to its lines as well, so box and paragraphs stay equally
  // wide. Cells get none, as their width belongs to the table.
  extraRightWidth_ = inTable ? 0 : ComputeExtraRightWidth(page, region);
  box.right += extraRightWidth_;
  box.innerLeft = box.left;
  box.innerTop = box.top;
  box.innerRight = box.right;
  box.innerBottom = box.bottom;
  if (!inTable) writer.BeginTextBox(&box);

  // These members are shared by all regions, so what an earlier one left must be cleared before
  // the first line.
  accumulator_.clear();
  pendingSegments_.clear();
  paragraphOpen_ = 0;
  paragraphSuppressed_ = 0;
  joined_ = false;
  bool startParagraph = true;
  // -1 until the first recognised character. The style then carries on across lines and flushes.
  int32_t current = -1;
  size_t lastLine = 0;
  bool anyLine = false;
  auto flush = [&](size_t lineIndex, size_t closer) {
    CloseSegment(regionIndex, current < 0 ? 0 : current);
    WriteSegments(region, page, lineIndex, closer, inTable);
    // This is read at the start of the next line. Text left on the same line gets its paragraph
    // from WriteSegments instead.
    startParagraph = true;
  };
  for (size_t li = 0; li < region.lines.size(); ++li) {
    const TextLine& line = region.lines[li];
    // An empty line or one without a base line holds nothing to write; the
    // lines after it still belong to the region.
    if (line.characters.empty() || line.baseLine == -1.0) continue;
    anyLine = true;
    lastLine = li;
    const bool bulletLine = line.numbering.IsDotBullet();
    bool bulletWritten = false;
    // In joined text the flag stays false from line to line, so the paragraph opened by its first
    // line goes on.
    if (startParagraph) BeginLineParagraph(region, page, li, inTable, cellAlignment);
    const size_t count = line.characters.size();
    for (size_t ei = 0; ei < count; ++ei) {
      const CharRecord& c = line.characters[ei];
      switch (c.kind) {
        case kCharRecognised: {
          startParagraph = false;
          const int32_t style = ValidStyleIndex(region, c.styleIndex);
          if (current == -1) {
            current = style;
          } else if (current != style) {
            // The run is closed before the new character is added. Spaces don't change the style,
            // so they stay with the run before them.
            CloseSegment(regionIndex, current);
            current = style;
          }
          // The first dot of a bullet line is written at once as a bullet sign in a format of its
          // own. A blank takes its place in the text, and later dots are kept.
          if (bulletLine && !bulletWritten && c.code == u'.') {
            bulletWritten = true;
            MSWordCharFormat bullet;
            bullet.size = Nearest(StyleOrFirst(region, c.styleIndex).size * 2);
            SetFontName(bullet, "Times New Roman");
            bullet.family = 6;
            bullet.horizontalScale = 133;
            bullet.spaceWidth = 52;
            WriterSetDefaultStyles(writerHolder, &bullet);
            writer.WriteText(u"\u2022");
            accumulator_ += u' ';
          } else if (c.code != 0) {
            accumulator_ += c.code;
          }
          break;
        }
        case kCharSpace:
          startParagraph = false;
          accumulator_ += u' ';
          break;
        case kCharLineBreak:
          // Ends the paragraph even in joined text; the character before the break sets the base
          // format.
          flush(li, ei);
          break;
        case kCharExtraSpace:
          startParagraph = false;
          // Joined text leaves the extra spaces out.
          if (!joined_) accumulator_ += u' ';
          break;
        default:
          break;
      }
    }
    if (!joined_ && !accumulator_.empty()) flush(li, count - 1);
    // Only joined text arrives here with anything gathered, since the flush above empties
    // accumulator_ for the rest.
    if (!accumulator_.empty() && accumulator_.back() != u'\n') {
      // A word broken at the line's end by a hyphen (a letter before it, a
      // small letter going on) is joined whole. A hyphen after a digit or
      // before a capital belongs to the text ("533-535", "Non-Source"): it
      // stays and the next line goes on right after it. A dash between
      // blanks stays with its blanks; so does a hyphen no line follows.
      const size_t n = accumulator_.size();
      if (joined_ && accumulator_.back() == u'-' && n >= 2 && accumulator_[n - 2] != u' ') {
        // "exam-" followed by "ple" becomes "example", while "533-" followed by "535" keeps its
        // hyphen and gets no blank.
        if (IsLatinLetter(accumulator_[n - 2]) && NextLineGoesOnInLowerCase(region, li)) accumulator_.pop_back();
      } else {
        // An ordinary line end becomes one blank, so "the" and "cat" don't run together.
        accumulator_ += u' ';
      }
    }
  }
  // Justified text still waiting for a line break is the region's last
  // paragraph: it is written, not dropped.
  while (!accumulator_.empty() && accumulator_.back() == u' ') accumulator_.pop_back();
  // Runs may still be queued although accumulator_ is empty. anyLine makes sure that lastLine is a
  // line with characters, so the size less one can't wrap.
  if (anyLine && (!accumulator_.empty() || !pendingSegments_.empty()))
    flush(lastLine, region.lines[lastLine].characters.size() - 1);
  // Closes a paragraph that was opened but never flushed, such as for a line that gave no text; it
  // has to end before the text box does.
  if (paragraphOpen_) {
    writer.EndParagraph(true);
    paragraphOpen_ = 0;
  }
  paragraphSuppressed_ = 0;
  pendingSegments_.clear();
  accumulator_.clear();
  if (!inTable) writer.EndTextBox();
  return 0;
}

}  // namespace ocr
