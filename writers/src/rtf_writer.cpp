// RTF document structure, font and colour tables, pages, character and
// paragraph formatting, text and tables. Drawings are in rtf_shapes.cpp.
#include "writers/rtf_writer.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <new>

#include "platform/text_codec.h"
#include "writers/paper_size.h"

namespace {

constexpr int kMaxPageSide = 23820;  // the largest page RTF readers lay out

const char* FamilyWord(int family) {
  static const char* const kWords[] = {"\\fnil",    "\\froman", "\\fswiss", "\\fmodern",
                                       "\\fscript", "\\fdecor", "\\ftech",  "\\fbidi"};
  return family >= 0 && family < 8 ? kWords[family] : "";
}

}  // namespace

RTFWriter::RTFWriter() = default;

RTFWriter::~RTFWriter() { EndDocument(); }

void RTFWriter::Put(std::string_view s) {
  if (!file_) return;
  if (direct_) {
    if (std::fwrite(s.data(), 1, s.size(), file_) != s.size()) contentLost_ = true;
    return;
  }
  try {
    body_.append(s);
  } catch (const std::bad_alloc&) {
    contentLost_ = true;
  }
}

void RTFWriter::Putf(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n > 0) Put(std::string_view(buffer, std::min<std::size_t>(std::size_t(n), sizeof buffer - 1)));
}

void RTFWriter::EscapeChar(char c) {
  switch (c) {
    case '\\':
      Put("\\\\");
      break;
    case '{':
      Put("\\{");
      break;
    case '}':
      Put("\\}");
      break;
    default:
      Put(std::string_view(&c, 1));
  }
}

// Narrow text inside a group whose end a reader finds by ';' or '}' (font
// names, shape properties): the control characters escaped, and bytes that
// are not plain ASCII written as hexadecimal escapes so they do not depend
// on how the file is read.
void RTFWriter::PutEscapedNarrow(std::string_view s) {
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80 || u < 0x20 || c == ';')
      Putf("\\'%02x", u);
    else
      EscapeChar(c);
  }
}

void RTFWriter::WriteEscaped(std::u16string_view text, bool forShape) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (!forShape) {
      const int expansion = i + 1 == text.size() ? spacing_ : 0;
      if (expansion != lastExpansion_) {
        Putf("\\expndtw%d ", expansion);
        lastExpansion_ = expansion;
      }
    }
    if (unit < 32) {
      Put(" ");
    } else if (unit < 128) {
      EscapeChar(static_cast<char>(unit));
    } else if (unit == 0xAD) {
      Put("{\\-}");
    } else {
      // RTF reads the number as a signed 16-bit value; each half of a
      // surrogate pair is one word, and readers join the pair again.
      Putf("\\u%d ?", static_cast<int>(static_cast<std::int16_t>(unit)));
    }
  }
}

void RTFWriter::ResetCharState() {
  state_ = CharState();
  lastExpansion_ = 0;
}

bool RTFWriter::BeginDocument(const char16_t* outputPath, int /*optionBits*/) {
  EndDocument();
  if (!outputPath) return false;
  file_ = std::fopen(platform::Utf16ToPath(outputPath).c_str(), "wb");
  if (!file_) return false;
  RTFFont times;
  std::strcpy(times.name, "Times New Roman");
  fonts_.push_back(times);
  colors_.push_back(kNoColor);
  direct_ = true;
  Put("{\\rtf1\\ansi\\ansicpg1251\\uc1 ");
  direct_ = false;
  return true;
}

bool RTFWriter::EndDocument() {
  if (!file_) return true;
  CloseParagraphGroup();
  direct_ = true;
  WriteInfo();
  WriteFontTable();
  WriteColorTable();
  Put("{\\*\\defchp }\n");
  direct_ = false;
  Put("}");
  direct_ = true;
  Put(body_);
  const bool written = !contentLost_ && std::fflush(file_) == 0 && !std::ferror(file_);
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  ResetDocument();
  return written && closed;
}

void RTFWriter::ResetDocument() {
  direct_ = false;
  body_.clear();
  body_.shrink_to_fit();
  contentLost_ = false;
  fonts_.clear();
  colors_.clear();
  path_.clear();
  recording_ = false;
  title_.clear(), subject_.clear(), author_.clear(), keywords_.clear(), creator_.clear();
  hasTitle_ = hasSubject_ = hasAuthor_ = hasKeywords_ = false;
  pageCounter_ = 0;
  pageAnchor_ = behindAnchor_ = std::string::npos;
  textBoxStarts_.clear();
  lastZ_ = 0;
  firstPage_ = true;
  pageTestWidth_ = pageTestHeight_ = kMaxPageSide;
  ResetCharState();
  spacing_ = 0;
  inTable_ = inRow_ = inCell_ = inTextBox_ = textBoxEmpty_ = paragraphGroupOpen_ = false;
  group_ = GroupState();
  outerGroups_.clear();
  cellGroups_.clear();
  rowCells_.clear();
  cellParagraphMark_ = cellParagraphEnd_ = std::string::npos;
}

void RTFWriter::WriteInfo() {
  Put("{\\info{\\version1}");
  auto field = [this](const char* name, bool has, const std::u16string& text) {
    if (!has) return;
    Putf("{\\%s ", name);
    WriteEscaped(text, true);
    Put("}");
  };
  field("title", hasTitle_, title_);
  field("author", hasAuthor_, author_);
  field("subject", hasSubject_, subject_);
  field("keywords", hasKeywords_, keywords_);
  const platform::DateTime now = (clock_ ? *clock_ : platform::GetClock()).LocalNow();
  for (const char* name : {"creatim", "revtim"})
    Putf("{\\%s\\yr%d\\mo%d\\dy%d\\hr%d\\min%d\\sec%d}", name, now.year, now.month, now.day, now.hour, now.minute,
         now.second);
  Put("}");
}

void RTFWriter::WriteFontTable() {
  Put("{\\fonttbl");
  for (std::size_t i = 0; i < fonts_.size(); ++i) {
    const RTFFont& f = fonts_[i];
    Putf("{\\f%d%s%s", static_cast<int>(i), FamilyWord(f.family), f.fixedPitch ? "\\fprq1" : "");
    if (std::any_of(std::begin(f.panose), std::end(f.panose), [](std::uint8_t b) { return b != 0; })) {
      const std::uint8_t* p = f.panose;
      Putf("{\\*\\panose %02X%02X%02X%02X%02X%02X%02X%02X%02X%02X}", p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7],
           p[8], p[9]);
    }
    Put(" ");
    // A brace, backslash or semicolon in a name would end the entry or
    // the table early and corrupt the rest of the file.
    PutEscapedNarrow(std::string_view(f.name, strnlen(f.name, sizeof f.name)));
    Put(";}");
  }
  Put("}\n");
}

void RTFWriter::WriteColorTable() {
  Put("{\\colortbl;");
  for (std::size_t i = 1; i < colors_.size(); ++i) {
    const COLORREF c = colors_[i];
    Putf("\\red%u\\green%u\\blue%u;", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  }
  Put("}\n");
}

void RTFWriter::SetCreator(const char16_t* creator) { creator_ = creator ? creator : u""; }
void RTFWriter::SetKeywords(const char16_t* keywords) {
  hasKeywords_ = keywords != nullptr;
  keywords_ = keywords ? keywords : u"";
}
void RTFWriter::SetAuthor(const char16_t* author) {
  hasAuthor_ = author != nullptr;
  author_ = author ? author : u"";
}
void RTFWriter::SetSubject(const char16_t* subject) {
  hasSubject_ = subject != nullptr;
  subject_ = subject ? subject : u"";
}
void RTFWriter::SetTitle(const char16_t* title) {
  hasTitle_ = title != nullptr;
  title_ = title ? title : u"";
}

void RTFWriter::BeginPage(int width, int height, int left, int top, int right, int bottom) {
  if (!file_) return;
  pageTestWidth_ = std::min(width, kMaxPageSide);
  pageTestHeight_ = std::min(height, kMaxPageSide);
  bottom = SectionBottomMargin(bottom);
  if (firstPage_)
    Putf("\\sectd\\paperw%d\\paperh%d\\margl%d\\margr%d\\margt%d\\margb%d", pageTestWidth_, pageTestHeight_, left,
         right, top, bottom);
  else
    Putf("\\sectd\\pgwsxn%d\\pghsxn%d\\marglsxn%d\\margrsxn%d\\margtsxn%d\\margbsxn%d", pageTestWidth_, pageTestHeight_,
         left, right, top, bottom);
  firstPage_ = false;
  bool landscape = false;
  const int paper = LookupPaperSize(width, height, &landscape);
  if (paper >= 0) {
    Putf("\\psz%d", paper);
    if (landscape) Put("\\lndscpsxn");
  }
  Put("\n\\plain\n");
  ResetCharState();
  Putf("{\\*\\bkmstart bkmpage%d}", pageCounter_);
  pageAnchor_ = behindAnchor_ = body_.size();
}

void RTFWriter::EndPage(bool isLast) {
  if (!file_) return;
  CloseParagraphGroup();
  if (!isLast) Put("\\pard ");
  Putf("{\\*\\bkmend bkmpage%d}", pageCounter_);
  // A section break after the last page would open an empty page of its own.
  Put(isLast ? "\n\\plain\n" : "\\sect\n\\plain\n");
  ResetCharState();
  pageAnchor_ = behindAnchor_ = std::string::npos;
  ++pageCounter_;
}

int RTFWriter::FontIndex(const MSWordCharFormat& format) {
  RTFFont font;
  std::memcpy(font.name, format.fontName, sizeof font.name);
  font.name[sizeof font.name - 1] = 0;
  std::memcpy(font.panose, format.panose, sizeof font.panose);
  font.family = format.family;
  font.fixedPitch = format.fixedPitch ? 1 : 0;
  for (std::size_t i = 0; i < fonts_.size(); ++i) {
    const RTFFont& f = fonts_[i];
    if (std::strcmp(f.name, font.name) == 0 && std::memcmp(f.panose, font.panose, sizeof f.panose) == 0 &&
        f.family == font.family && f.fixedPitch == font.fixedPitch)
      return static_cast<int>(i);
  }
  fonts_.push_back(font);
  return static_cast<int>(fonts_.size() - 1);
}

int RTFWriter::ColorIndex(COLORREF color) {
  const auto found = std::find(colors_.begin(), colors_.end(), color);
  if (found != colors_.end()) return static_cast<int>(found - colors_.begin());
  colors_.push_back(color);
  return static_cast<int>(colors_.size() - 1);
}

void RTFWriter::SetCharFormat(const MSWordCharFormat* format) {
  if (!file_ || !format) return;
  const MSWordCharFormat& f = *format;
  const std::size_t before = body_.size();
  // Readers accept 1 to 600 percent; anything outside would be refused or
  // make the text vanish.
  const int scale = std::clamp(f.horizontalScale, 1, 600);
  if (scale != state_.scale) Putf("\\charscalex%d", state_.scale = scale);
  const int font = FontIndex(f);
  if (font != state_.font) Putf("\\f%d", state_.font = font);
  // Arabic and Hebrew letters take the size of the complex-script text,
  // which LibreOffice otherwise leaves at its default of 12 points: small
  // print then ran larger than its frames and off its page. Readers take
  // "\afs" for that size only after "\rtlch"; "\ltrch" gives the words
  // that follow back to the ordinary text.
  if (f.size != state_.size) Putf("\\rtlch\\afs%d\\ltrch\\fs%d", f.size, state_.size = f.size);
  const int color = ColorIndex(f.color);
  if (color != state_.color) Putf("\\cf%d", state_.color = color);
  auto toggle = [this](const char* word, int value, int* current) {
    const int on = value ? 1 : 0;
    if (on == *current) return;
    *current = on;
    Putf("\\%s%s", word, on ? "" : "0");
  };
  toggle("b", f.bold, &state_.bold);
  toggle("i", f.italic, &state_.italic);
  toggle("ul", f.underline, &state_.underline);
  toggle("strike", f.strike, &state_.strike);
  toggle("scaps", f.smallCaps, &state_.smallCaps);
  toggle("caps", f.allCaps, &state_.allCaps);
  toggle("shad", f.shadow, &state_.shadow);
  const int super = f.superscript ? 1 : 0, sub = f.subscript ? 1 : 0;
  const bool superChanged = super != state_.superscript, subChanged = sub != state_.subscript;
  state_.superscript = super;
  state_.subscript = sub;
  if (superChanged) Put(super ? "\\super" : sub ? "\\sub" : "\\nosupersub");
  if (subChanged) Put(sub ? "\\sub" : super ? "\\super" : "\\nosupersub");
  const int raise = f.baselineShift > 0 ? f.baselineShift : 0;
  const int lower = f.baselineShift > 0 ? 0 : -f.baselineShift;
  if (raise != state_.raise) Putf("\\up%d", state_.raise = raise);
  if (lower != state_.lower) Putf("\\dn%d", state_.lower = lower);
  if (body_.size() != before) Put(" ");
  spacing_ = f.spacing;
}

bool RTFWriter::IsOnPage(int left, int top, int right, int bottom, int rotation) const {
  if (rotation != 0 && rotation != 90 && rotation != 270) return true;
  if ((left < 0 && right < 0) || (top < 0 && bottom < 0)) return false;
  return (left < pageTestWidth_ || right < pageTestWidth_) && (top < pageTestHeight_ || bottom < pageTestHeight_);
}

bool RTFWriter::BeginParagraph(const MSWordParagraphFormat* format) {
  if (!format) return false;
  const MSWordParagraphFormat& p = *format;
  if (!group_.in) {
    static const int kRotation[] = {0, 90, 270};
    if (p.direction < 0 || p.direction > 2) return false;
    if (!IsOnPage(p.left, p.top, p.right, p.bottom, kRotation[p.direction])) return false;
  }
  CloseParagraphGroup();
  if (inTable_) {
    Put("\\plain");
    ResetCharState();
    // Each paragraph of a cell in its own group: LibreOffice joins the
    // paragraphs of a cell in a text box's table into one otherwise, and
    // the row's exact height then cuts off what no longer fits.
    Put("\\pard\\intbl {");
    paragraphGroupOpen_ = true;
  } else {
    Put("\\pard ");
  }
  textBoxEmpty_ = false;
  if (group_.in) {
    static const char* const kAlign[] = {"\\ql", "\\qc", "\\qr", "\\qj"};
    const std::size_t before = body_.size();
    if (p.alignment >= 0 && p.alignment < 4) Put(kAlign[p.alignment]);
    if (p.firstIndent != 0) Putf("\\fi%d", p.firstIndent);
    if (p.leftIndent > 0) Putf("\\li%d", p.leftIndent);
    if (p.rightIndent > 0) Putf("\\ri%d", p.rightIndent);
    if (p.lineSpacing != 0) {
      if (p.lineSpacingBase < 1)
        Putf("\\sl%d\\slmult0", -p.lineSpacing);
      else
        Putf("\\sl%lld\\slmult1", static_cast<long long>(p.lineSpacing) * 240 / p.lineSpacingBase);
    }
    if (p.spaceBefore > 0) Putf("\\sb%d", p.spaceBefore);
    if (p.spaceAfter > 0) Putf("\\sa%d", p.spaceAfter);
    if (body_.size() != before) Put(" ");
    return true;
  }
  static const char* const kFlow[] = {"lrtb", "tbrl", "btlr"};
  char fit[32] = "";
  if (p.direction != 0) std::snprintf(fit, sizeof fit, "\\fittext%d", p.bottom - p.top);
  Putf("\\pvpg\\phpg\\posx%d\\posy%d\\dxfrtext144\\dfrmtxtx144\\dfrmtxty0\\frmtx%s%s ", p.left, p.top,
       kFlow[p.direction], fit);
  return true;
}

void RTFWriter::WriteText(const char16_t* text) {
  if (!text || !*text || !(fill_.on || line_.on)) return;
  WriteEscaped(text, false);
}

void RTFWriter::EndParagraph(bool noBreak) {
  if (!(group_.in && noBreak && !(inTextBox_ && !inTable_))) {
    const std::size_t mark = body_.size();
    Put(paragraphGroupOpen_ ? "\\par" : "\\par\n");
    CloseParagraphGroup();
    if (inTable_ && !direct_) {
      cellParagraphMark_ = mark;
      cellParagraphEnd_ = body_.size();
    }
    return;
  }
  CloseParagraphGroup();
}

// The reader's character state returns to the plain one the paragraph began
// with when its group ends.
void RTFWriter::CloseParagraphGroup() {
  if (!paragraphGroupOpen_) return;
  Put("}\n");
  paragraphGroupOpen_ = false;
  ResetCharState();
}

void RTFWriter::BeginTable(int left, int top) {
  inTable_ = true;
  tableLeft_ = left;
  tableTop_ = top;
  tableCells_ = 0;
  rowIndex_ = 0;
  rowCells_.clear();
}

void RTFWriter::EndTable() {
  CloseParagraphGroup();
  inTable_ = false;
  // A text box whose text ends with a table's last row leaves LibreOffice
  // in that table, and the next box's table then loses lines of its cells:
  // the box ends with a paragraph of its own.
  if (inTextBox_) textBoxEmpty_ = true;
  rowCells_.clear();
  rowCells_.shrink_to_fit();
}

void RTFWriter::BeginRow() {
  inRow_ = true;
  rowCells_.clear();
}

void RTFWriter::EndRow(int rowHeight, bool isLastRow) {
  CloseParagraphGroup();
  if (tableCells_ == 0 || rowCells_.empty()) return;
  Put("\\pard\\plain\\intbl\\trowd\\trgaph0\\tphpg\\tpvpg");
  ResetCharState();
  Putf("\\irow%d\\irowband%d\\trrh%d\\tposx%d\\tposy%d\\trleft%d\n", rowIndex_, rowIndex_, -rowHeight, tableLeft_,
       tableTop_, rowCells_.front().left);
  static const char* const kSide[] = {"l", "t", "r", "b"};
  for (const MSWordTableCell& cell : rowCells_) {
    for (int side = 0; side < 4; ++side) {
      if (HasCellBorder(cell, side)) {
        const COLORREF c = cell.borderColor[side];
        const int index = static_cast<std::int32_t>(c) < 0 ? 0 : ColorIndex(c);
        Putf("\\clbrdr%s\\brdrs\\brdrcf%d\\brdrw%d\n", kSide[side], index, cell.borderWidth[side]);
      } else {
        Putf("\\clbrdr%s\\brdrnone\n", kSide[side]);
      }
    }
    if (cell.backgroundColor == kNoColor) {
      Put("\\clshdrawnil");
    } else {
      const int index = ColorIndex(cell.backgroundColor);
      Putf("\\clcbpat%d\\clcbpatraw%d", index, index);
    }
    if (cell.rowSpan > 1)
      Put("\\clvmgf");
    else if (cell.continuesMerge)
      Put("\\clvmrg");
    Putf("\\cellx%d\n", cell.right);
  }
  Put(isLastRow ? "\\lastrow\\row\\pard\n\\plain\n" : "\\row\n");
  ++rowIndex_;
  inRow_ = false;
  rowCells_.clear();
}

// A cell is written apart from the flow around its table: what it holds
// outside a group of its own is placed as it would be outside any group.
void RTFWriter::BeginCell() {
  inCell_ = true;
  cellGroups_.push_back({group_, outerGroups_.size()});
  group_ = GroupState();
}

void RTFWriter::EndCell(const MSWordTableCell* cell) {
  CloseParagraphGroup();
  if (!cellGroups_.empty()) {
    group_ = cellGroups_.back().group;
    if (outerGroups_.size() > cellGroups_.back().depth) outerGroups_.resize(cellGroups_.back().depth);
    cellGroups_.pop_back();
  }
  inCell_ = false;
  ++tableCells_;
  if (cell) rowCells_.push_back(*cell);
  // The cell mark ends the cell's last paragraph: a paragraph mark before it
  // would leave an empty paragraph in the cell, a line taller than the row
  // the page shows, which LibreOffice lays out as part of the cell. It takes
  // the paragraph mark's place, in the text's format.
  const std::size_t mark = cellParagraphMark_;
  const bool ended = cellParagraphEnd_ == body_.size() && body_.compare(mark, 4, "\\par") == 0;
  cellParagraphMark_ = cellParagraphEnd_ = std::string::npos;
  if (ended)
    body_.replace(mark, 4, "\\cell");
  else
    Put("\\cell\n");
}

void RTFWriter::SetCellPadding(int left, int top, int right, int bottom) {
  Putf("\\clftsWidth0\\clpadl%d\\clpadt%d\\clpadr%d\\clpadb%d\n", left, top, right, bottom);
}
