// Drawings, text boxes and tables of the Word writer: shapes of the drawing
// store anchored in the text, the text-box story, and the cell and row marks
// with their table properties.
#include <cstring>

#include "writers/doc_writer.h"
#include "writers/doc_writer_format.h"
#include "doc_bytes.h"

namespace {

using doc_bytes::Append16;
using doc_bytes::Append32;

// Sides of MSWordTableCell's border arrays.
enum { kLeft = 0, kTop = 1, kRight = 2, kBottom = 3 };

void AppendBrc80(std::vector<std::uint8_t>& v, const MSWordTableCell& cell, int side) {
  if (!HasCellBorder(cell, side)) {
    Append32(v, 0);
    return;
  }
  v.push_back(static_cast<std::uint8_t>(cell.borderWidth[side] * 2 / 5));
  v.push_back(1);
  v.push_back(static_cast<std::uint8_t>(LookupWordColorIndex(cell.borderColor[side], nullptr)));
  v.push_back(0);
}

}  // namespace

void DocWriter::BeginPath() { drawing_.BeginPath(); }
void DocWriter::MoveTo(int x, int y) { drawing_.MoveTo(x, y); }
void DocWriter::LineTo(int x, int y) { drawing_.LineTo(x, y); }
void DocWriter::CurveTo(int x1, int y1, int x2, int y2, int x3, int y3) { drawing_.CurveTo(x1, y1, x2, y2, x3, y3); }
void DocWriter::ClosePath() { drawing_.ClosePath(); }
void DocWriter::SetLineStyle(int width, int dashStyle, int joinStyle, int endCapStyle, int miterLimit, bool lineOn,
                             COLORREF color, int opacity) {
  drawing_.SetLineStyle(width, dashStyle, joinStyle, endCapStyle, miterLimit, lineOn, color, opacity);
}
void DocWriter::SetFillStyle(bool fillOn, COLORREF color, int opacity, int pictureWidth, int pictureHeight,
                             int pictureFormat, const void* pictureBytes, int byteCount) {
  drawing_.SetFillStyle(fillOn, color, opacity, pictureWidth, pictureHeight, pictureFormat, pictureBytes, byteCount);
}

std::array<std::uint8_t, 4> DocWriter::NextAnchorIndex() const {
  const std::uint32_t index = static_cast<std::uint32_t>(anchors_.size());
  return {static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8),
          static_cast<std::uint8_t>(index >> 16), static_cast<std::uint8_t>(index >> 24)};
}

// Shapes are anchored in the main text only: a shape drawn inside a text box
// gets its anchor where the main text stands, placed on the page.
void DocWriter::InsertDrawingAnchor(const SpaRecord& spa) {
  const int story = story_;
  story_ = kMainStory;
  const std::int32_t c0 = Current().GetCount();
  AppendRaw(u"\x0008");
  anchors_.push_back({c0, spa});
  std::vector<std::uint8_t> sprms;
  AppendSprm32(sprms, 0x6A03, 0);
  AppendSprm8(sprms, 0x0855, 1);
  AppendSprm16(sprms, 0x486D, 0x0400);
  AppendSprm16(sprms, 0x486E, 0x0400);
  AppendSprm8(sprms, 0x0875, 1);
  AddRun(c0, c0 + 1, sprms);
  story_ = story;
}

void DocWriter::EndPath(bool behindText, const char* link) {
  if (!open_) {
    drawing_.BeginPath();
    return;
  }
  const bool relative = group_.in && !inTextBox_;
  const std::array<std::uint8_t, 4> index = NextAnchorIndex();
  SpaRecord spa;
  if (drawing_.AddPath(&spa, relative, group_.baseY, behindText, link, index.data(), 4)) InsertDrawingAnchor(spa);
}

int DocWriter::InsertPicture(const MSWordPicture* picture, const char* link) {
  if (!open_ || !picture) return 0;
  MSWordPicture p = *picture;
  p.behindDocument = p.inFront ? 0 : 1;
  const bool relative = group_.in && !inTextBox_;
  p.anchoredToFrame = relative;
  p.frameTop = relative ? group_.baseY : 0;
  const std::array<std::uint8_t, 4> index = NextAnchorIndex();
  SpaRecord spa;
  if (drawing_.AddPicture(&spa, &p, link, index.data(), 4)) InsertDrawingAnchor(spa);
  return 0;
}

void DocWriter::InsertTextShape(int left, int top, int right, int bottom, const MSWordCharFormat* format,
                                int rotation, int zOrder, const char16_t* text, const char* link) {
  if (!open_ || !IsVisible(left, top, right, bottom, rotation)) return;
  const std::array<std::uint8_t, 4> index = NextAnchorIndex();
  SpaRecord spa;
  if (drawing_.AddTextShape(&spa, left, top, right, bottom, format, rotation, zOrder, text, link, index.data(), 4))
    InsertDrawingAnchor(spa);
}

int DocWriter::BeginTextBox(const MSWordTextBox* box) {
  if (!open_ || !box) return -1;
  const int textLeft = box->innerLeft + box->insetLeft, textTop = box->innerTop + box->insetTop;
  const int textRight = box->innerRight - box->insetRight, textBottom = box->innerBottom - box->insetBottom;
  // A box begun inside another (the frame of a table in a text box, a box
  // anchored in one of its cells) writes its text on in the box around it,
  // as one box's text cannot hold another's: a box drawn before then shows
  // no text of its own.
  if (inTextBox_) {
    if (box->id >= 0 && box->id != boxEntry_.lid) drawing_.SetTextId(static_cast<std::uint32_t>(box->id), 0);
    BeginGroup(textLeft, textTop, textRight, textBottom);
    ++nestedBoxes_;
    return boxEntry_.lid;
  }
  const std::int32_t textId = static_cast<std::int32_t>((textBoxes_.size() + 1) * 65536);
  std::array<std::uint8_t, 4> index = NextAnchorIndex();
  SpaRecord spa;
  if (group_.in) {
    if (!drawing_.AddTextBox(&spa, box, true, group_.baseY, index.data(), 4, textId)) return -1;
    InsertDrawingAnchor(spa);
    // No text goes into the box yet: a box drawn beside a line of the flow
    // gets its text later, by its id. A table that follows at once is the
    // box's own text (see BeginTable).
    pendingBox_ = {true, spa.spid, textLeft, textTop, textRight, textBottom, box->textAlignment,
                   anchors_.size(), stories_[kMainStory].GetCount()};
    return spa.spid;
  }
  std::int32_t lid;
  if (box->id >= 0) {
    lid = box->id;
  } else {
    if (!drawing_.AddTextBox(&spa, box, false, 0, index.data(), 4, textId)) return -1;
    InsertDrawingAnchor(spa);
    lid = spa.spid;
  }
  OpenBoxText(lid, textLeft, textTop, textRight, textBottom, box->textAlignment);
  return lid;
}

void DocWriter::OpenBoxText(std::int32_t lid, int left, int top, int right, int bottom, int alignment) {
  pendingBox_.open = false;
  BeginGroup(left, top, right, bottom);
  story_ = kTextBoxStory;
  PropertyRun* run = Current().BeginParagraphRun();
  if (alignment >= 0 && alignment <= 2) AppendSprm8(run->bytes, 0x2461, static_cast<std::uint8_t>(alignment));
  inTextBox_ = true;
  nestedBoxes_ = 0;
  boxEntry_ = TextBoxEntry();
  boxEntry_.first = Current().GetCount();
  boxEntry_.lid = lid;
  boxStartCount_ = Current().GetCount();
}

void DocWriter::EndTextBox() {
  if (!inTextBox_) return;
  if (nestedBoxes_ > 0) {
    --nestedBoxes_;
    EndGroup();
    return;
  }
  if (Current().GetCount() == boxStartCount_) EndParagraph(false);
  EndGroup();
  TextBoxEndMark();
  boxEntry_.limit = Current().GetCount();
  textBoxes_.push_back(boxEntry_);
  // A box drawn in a group gets its shape before its text, and several
  // shapes may come before their texts: the shape is pointed at its text
  // once the text has its place among the stories.
  drawing_.SetTextId(static_cast<std::uint32_t>(boxEntry_.lid), static_cast<std::int32_t>(textBoxes_.size() * 65536));
  story_ = kMainStory;
  inTextBox_ = false;
}

void DocWriter::TextBoxEndMark() {
  PropertyRun* run = Current().BeginParagraphRun();
  AppendDefaultParagraphSprms(run->bytes);
  const std::int32_t c0 = Current().GetCount();
  AppendRaw(u"\r");
  Current().EndParagraphRun();
  std::vector<std::uint8_t> sprms;
  AppendSprm16(sprms, 0x4A43, 24);
  AppendSprm16(sprms, 0x4A61, 24);
  AddRun(c0, c0 + 1, sprms, true);
}

void DocWriter::CloseTextBoxStory() {
  story_ = kTextBoxStory;
  Current().BeginParagraphRun();
  TextBoxEntry entry;
  entry.first = Current().GetCount();
  entry.cTxbx = -1;
  entry.lid = 0;
  formatSet_ = false;
  TextBoxEndMark();
  entry.limit = Current().GetCount();
  textBoxes_.push_back(entry);
  story_ = kMainStory;
}

void DocWriter::BeginTable(int left, int top) {
  // A table framed by the box just drawn in the flow is that box's text: the
  // box keeps it at its place on the page while the flow around it runs
  // longer or shorter in the reader.
  const PendingBox& box = pendingBox_;
  if (box.open && group_.in && !inTextBox_ && box.anchors == anchors_.size() &&
      box.mainCount == stories_[kMainStory].GetCount())
    OpenBoxText(box.lid, box.left, box.top, box.right, box.bottom, box.alignment);
  pendingBox_.open = false;
  inTable_ = true;
  tableLeft_ = left;
  tableTop_ = top;
  tableInFlow_ = group_.in && !inTextBox_;
  tableInBox_ = inTextBox_;
  boxTextLeft_ = group_.left;
  // A paragraph that the table interrupts (the page showed the table beside
  // its lines) ends before it: its text would otherwise open the first cell.
  const PropertyRun* open = Current().GetParagraphRun();
  if (open && Current().GetCount() > open->first) EndParagraph(false);
  rowOpen_ = cellOpen_ = false;
  cellCount_ = rowCount_ = 0;
  rowCells_.clear();
}

void DocWriter::EndTable() {
  inTable_ = false;
  rowCells_.clear();
}

void DocWriter::BeginRow() {
  rowOpen_ = true;
  rowCells_.clear();
  cellCount_ = 0;
}

void DocWriter::EndRow(int rowHeight, bool /*isLastRow*/) {
  if (open_) TableMark(true, rowHeight);
  ++rowCount_;
  rowOpen_ = false;
  rowCells_.clear();
  cellCount_ = 0;
}

// A cell is written apart from the flow around its table: what it holds
// outside a group of its own (a box anchored in it) is placed as it would be
// outside any group.
void DocWriter::BeginCell() {
  cellOpen_ = true;
  cellGroups_.push_back({group_, outerGroups_.size()});
  group_ = GroupState();
}

void DocWriter::EndCell(const MSWordTableCell* cell) {
  if (!cellGroups_.empty()) {
    group_ = cellGroups_.back().group;
    if (outerGroups_.size() > cellGroups_.back().depth) outerGroups_.resize(cellGroups_.back().depth);
    cellGroups_.pop_back();
  }
  cellOpen_ = false;
  ++cellCount_;
  rowCells_.push_back(cell ? *cell : MSWordTableCell());
  // The cell mark ends the cell's last paragraph: a paragraph mark before it
  // would leave an empty paragraph in the cell, a line taller than the row
  // the page shows, which readers lay out as part of the cell.
  if (open_ && cellParagraphStory_ == story_ && cellParagraphEnd_ == Current().GetCount())
    Current().ReopenLastParagraph();
  cellParagraphStory_ = -1;
  if (open_) TableMark(false, 0);
}

void DocWriter::TableMark(bool rowEnd, int height) {
  const std::int32_t c0 = Current().GetCount();
  AppendRaw(u"\x0007");
  PropertyRun* run = Current().GetParagraphRun();
  if (run && !rowCells_.empty()) {
    if (!run->flagA) {
      AppendSprm8(run->bytes, 0x2416, 1);
      run->flagA = true;
    }
    if (rowEnd) {
      if (!run->flagB) {
        AppendSprm8(run->bytes, 0x2417, 1);
        run->flagB = true;
      }
      AppendSprm32(run->bytes, 0x6649, 1);
      AppendTableProperties(run->bytes, height);
    } else {
      AppendSprm32(run->bytes, 0x6649, 1);
    }
    Current().EndParagraphRun();
  }
  if (rowEnd || !formatSet_) {
    std::vector<std::uint8_t> sprms;
    AppendSprm16(sprms, 0x4A43, 24);
    AppendSprm16(sprms, 0x4A61, 24);
    AddRun(c0, c0 + 1, sprms);
  } else {
    AddRunWithFormat(c0, c0 + 1);
  }
}

void DocWriter::AppendTableProperties(std::vector<std::uint8_t>& out, int height) const {
  // A row holds at most 63 cells in this format; the ones beyond keep no
  // properties of their own rather than overflowing the cell count.
  const std::size_t n = std::min<std::size_t>(rowCells_.size(), 63);
  const std::size_t operand = 1 + 2 * (n + 1) + 20 * n;
  AppendSprm16(out, 0xD608, static_cast<std::int32_t>(operand + 1));
  out.push_back(static_cast<std::uint8_t>(n));
  // A table in the flow is not positioned on the page: a reader wraps the
  // text around a positioned one, and a paragraph above that runs a little
  // longer there is squeezed into the strip beside it. Its cells keep their
  // place across the page, measured from the left margin. A table in a text
  // box stands in the box's text, measured from the text's left edge: a
  // reader places no table on the page from inside a box.
  const int shift = tableInFlow_ ? tableLeft_ - pageLeftMargin_ : tableInBox_ ? tableLeft_ - boxTextLeft_ : 0;
  Append16(out, static_cast<std::uint16_t>(rowCells_[0].left + shift));
  for (std::size_t i = 0; i < n; ++i) Append16(out, static_cast<std::uint16_t>(rowCells_[i].right + shift));
  for (std::size_t i = 0; i < n; ++i) {
    const MSWordTableCell& c = rowCells_[i];
    std::uint16_t grf = 0x0600;
    if (c.rowSpan > 1) {
      grf |= 0x60;
    } else if (c.continuesMerge) {
      grf |= 0x20;
    }
    Append16(out, grf);
    Append16(out, static_cast<std::uint16_t>(c.right - (i == 0 ? c.left : rowCells_[i - 1].right)));
    for (int side : {kTop, kLeft, kBottom, kRight}) AppendBrc80(out, c, side);
  }
  AppendSprm16(out, 0x9407, -height);
  if (!tableInFlow_ && !tableInBox_) {
    AppendSprm8(out, 0x360D, 0x90);
    AppendSprm16(out, 0x940E, tableLeft_);
    AppendSprm16(out, 0x940F, tableTop_);
  }
  bool shaded = false;
  for (std::size_t i = 0; i < n; ++i) shaded = shaded || rowCells_[i].backgroundColor != kNoColor;
  if (shaded) {
    AppendSprm8(out, 0xD609, static_cast<std::uint8_t>(2 * n));
    for (std::size_t i = 0; i < n; ++i) {
      const COLORREF bg = rowCells_[i].backgroundColor;
      const int ico = bg != kNoColor ? LookupWordColorIndex(bg, nullptr) : 0;
      Append16(out, static_cast<std::uint16_t>(ico << 5));
    }
    AppendSprm8(out, 0xD612, static_cast<std::uint8_t>(10 * n));
    for (std::size_t i = 0; i < n; ++i) {
      const COLORREF bg = rowCells_[i].backgroundColor;
      Append32(out, 0xFF000000);
      Append32(out, bg != kNoColor ? bg : 0xFF000000);
      Append16(out, 0);
    }
  }
  AppendSprm(out, 0xF614);
  out.push_back(1);
  Append16(out, 0);
  static const std::pair<std::uint16_t, int> kSides[4] = {
      {0xD61A, kTop}, {0xD61B, kLeft}, {0xD61C, kBottom}, {0xD61D, kRight}};
  for (const auto& side : kSides) {
    bool allExact = true;
    for (std::size_t i = 0; i < n; ++i) {
      bool exact = false;
      if (!HasCellBorder(rowCells_[i], side.second)) {
        allExact = false;
        break;
      }
      LookupWordColorIndex(rowCells_[i].borderColor[side.second], &exact);
      allExact = allExact && exact;
    }
    if (allExact) continue;
    AppendSprm8(out, side.first, static_cast<std::uint8_t>(4 * n));
    for (std::size_t i = 0; i < n; ++i)
      Append32(out, HasCellBorder(rowCells_[i], side.second) ? rowCells_[i].borderColor[side.second] : 0xFF000000);
  }
  AppendSprm(out, 0xF661);
  out.push_back(3);
  Append16(out, 3);
}

void DocWriter::WriteDrawingTables() {
  if (textBoxes_.empty()) {
    SetFibPair(56, table_.size(), 0);
    SetFibPair(75, table_.size(), 0);
    return;
  }
  std::size_t fc = table_.size();
  for (const TextBoxEntry& e : textBoxes_) Append32(table_, static_cast<std::uint32_t>(e.first));
  Append32(table_, static_cast<std::uint32_t>(totalCp_));
  for (const TextBoxEntry& e : textBoxes_) {
    Append32(table_, static_cast<std::uint32_t>(e.cTxbx));
    Append32(table_, static_cast<std::uint32_t>(e.cReusable));
    Append16(table_, static_cast<std::uint16_t>(e.fReusable));
    Append32(table_, static_cast<std::uint32_t>(e.reserved));
    Append32(table_, static_cast<std::uint32_t>(e.lid));
    Append32(table_, static_cast<std::uint32_t>(e.txidUndo));
  }
  SetFibPair(56, fc, table_.size() - fc);
  fc = table_.size();
  for (const TextBoxEntry& e : textBoxes_) Append32(table_, static_cast<std::uint32_t>(e.first));
  Append32(table_, static_cast<std::uint32_t>(textBoxes_.back().limit));
  int earlier = 0;
  for (const TextBoxEntry& e : textBoxes_) {
    Append16(table_, static_cast<std::uint16_t>(e.lid == 0 ? -1 : earlier));
    if (e.lid != 0) ++earlier;
    Append16(table_, 0);
    Append16(table_, 0);
  }
  SetFibPair(75, fc, table_.size() - fc);
}
