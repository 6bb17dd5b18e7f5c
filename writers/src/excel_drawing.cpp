// Drawn paths, pictures and text boxes float over the worksheet as Office
// drawing shapes anchored to the cells under them; each worksheet's
// drawing is cut into MSODRAWING, OBJ, TXO and CONTINUE records.
#include <algorithm>

#include "excel_bytes.h"
#include "writers/excel_writer.h"

using namespace excel_bytes;

namespace {

// Builds an OBJ body from sub-blocks that open with a number and a byte length. The first is 4
// header bytes plus 0x12 (18) of content, hence the padding to 22; the closing zeros bring the
// body to 26 bytes, or 38 with the two 6-byte blocks of a picture.
std::vector<std::uint8_t> ObjBody(unsigned type, unsigned id, bool picture) {
  std::vector<std::uint8_t> body;
  Add16(body, 0x0015), Add16(body, 0x0012), Add16(body, type), Add16(body, id), Add16(body, 0x0011);
  body.resize(22, 0);
  if (picture) {
    Add16(body, 0x0007), Add16(body, 2), Add16(body, 0xFFFF);
    Add16(body, 0x0008), Add16(body, 2), Add16(body, 0);
  }
  Add32(body, 0);
  return body;
}

}  // namespace

void ExcelWriter::BeginPath() {
  if (sheet_) drawing_.BeginPath();
}
void ExcelWriter::MoveTo(int x, int y) {
  if (sheet_) drawing_.MoveTo(x, y + yOffset_);
}
void ExcelWriter::LineTo(int x, int y) {
  if (sheet_) drawing_.LineTo(x, y + yOffset_);
}
void ExcelWriter::CurveTo(int x1, int y1, int x2, int y2, int x3, int y3) {
  if (sheet_) drawing_.CurveTo(x1, y1 + yOffset_, x2, y2 + yOffset_, x3, y3 + yOffset_);
}
void ExcelWriter::ClosePath() {
  if (sheet_) drawing_.ClosePath();
}

// AddPath comes first in the test, so the path is handed to drawing_ even when noShapes_ keeps it
// off the sheet. The points were shifted by yOffset_ as they arrived, so the anchor is used
// unshifted.
void ExcelWriter::EndPath(bool behindText, const char* link) {
  if (!sheet_) return;
  SpaRecord anchor;
  if (drawing_.AddPath(&anchor, false, 0, behindText, link, nullptr, 0) && !noShapes_)
    AddDrawingObject(anchor.xaLeft, anchor.yaTop, anchor.xaRight, anchor.yaBottom,
                     static_cast<std::uint32_t>(anchor.spid), 1, nullptr);
}

void ExcelWriter::SetLineStyle(int width, int dashStyle, int joinStyle, int endCapStyle, int miterLimit, bool lineOn,
                               COLORREF color, int opacity) {
  if (sheet_) drawing_.SetLineStyle(width, dashStyle, joinStyle, endCapStyle, miterLimit, lineOn, color, opacity);
}

void ExcelWriter::SetFillStyle(bool fillOn, COLORREF color, int opacity, int pictureWidth, int pictureHeight,
                               int pictureFormat, const void* pictureBytes, int byteCount) {
  if (sheet_)
    drawing_.SetFillStyle(fillOn, color, opacity, pictureWidth, pictureHeight, pictureFormat, pictureBytes, byteCount);
}

// Works on a copy, because the caller's picture must stay unshifted. The result is -1 whether or
// not the picture was placed, so it says nothing about success.
int ExcelWriter::InsertPicture(const MSWordPicture* picture, const char* link) {
  if (!sheet_ || !picture) return -1;
  MSWordPicture p = *picture;
  p.top += yOffset_, p.bottom += yOffset_;
  p.anchoredToFrame = false, p.frameTop = 0;
  p.behindDocument = p.inFront ? 0 : 1;
  SpaRecord anchor;
  if (writePictures_ && drawing_.AddPicture(&anchor, &p, link, nullptr, 0))
    AddDrawingObject(p.left, p.top, p.right, p.bottom, static_cast<std::uint32_t>(anchor.spid), 2, nullptr);
  return -1;
}

// While textBox_ is set, BeginParagraph and WriteText send text to it instead of to rows. The
// early reset drops a box whose EndTextBox never came.
int ExcelWriter::BeginTextBox(const MSWordTextBox* box) {
  textBox_.reset();
  if (!sheet_ || !box) return -1;
  MSWordTextBox b = *box;
  b.top += yOffset_, b.bottom += yOffset_, b.innerTop += yOffset_, b.innerBottom += yOffset_;
  b.fitToText = true;
  textBox_ = std::make_shared<ExcelWorksheetTextBox>(b);
  return -1;
}

void ExcelWriter::EndTextBox() {
  // The box is moved out before the tests so that textBox_ is empty however the method ends;
  // otherwise later paragraphs would still land in it.
  std::shared_ptr<ExcelWorksheetTextBox> box = std::move(textBox_);
  textBox_.reset();
  if (!sheet_ || !box || box->GetTextLength() == 0 || noShapes_) return;
  SpaRecord anchor;
  if (drawing_.AddTextBox(&anchor, &box->GetBox(), false, 0, nullptr, 0, -1))
    AddDrawingObject(anchor.xaLeft, anchor.yaTop, anchor.xaRight, anchor.yaBottom,
                     static_cast<std::uint32_t>(anchor.spid), 4, std::move(box));
}

void ExcelWriter::AddDrawingObject(int left, int top, int right, int bottom, std::uint32_t shapeId, int kind,
                                   std::shared_ptr<ExcelWorksheetTextBox> box) {
  if (!sheet_) return;
  // The OBJ record keeps the identifier in 16 bits.
  if (shapeId > 65500) {
    ++leftOut_[page_].shapeIds;
    return;
  }
  ExcelOfficeDrawingObject object;
  object.page = page_;
  object.left = left, object.top = top, object.right = right, object.bottom = bottom;
  object.shapeId = static_cast<int>(shapeId);
  object.kind = kind;
  object.textBox = std::move(box);
  sheet_->AddDrawingObject(std::move(object));
}

// Works in three passes: anchor the objects, have drawing_ write the shapes into one memory
// buffer, then cut that buffer at the reported offsets so that a shape's slice is followed by its
// OBJ record.
void ExcelWriter::WriteDrawings(ExcelWorksheet& sheet) {
  const int count = sheet.GetDrawingObjectCount();
  if (count == 0) return;
  std::vector<OfficeDrawing::ShapeOffset> requests;
  for (int i = 0; i < count; ++i) {
    const ExcelOfficeDrawingObject& o = sheet.GetDrawingObject(i);
    ClientAnchor anchor;
    if (!ComputeAnchor(sheet, o.left, o.top, o.right, o.bottom, &anchor)) {
      ++leftOut_[o.page].shapes;
      continue;
    }
    std::uint8_t bytes[18];
    anchor.Bytes(bytes);
    drawing_.SetClientAnchor(static_cast<std::uint32_t>(o.shapeId), bytes, 18);
    requests.push_back({static_cast<std::uint32_t>(o.shapeId), -1});
  }
  if (requests.empty()) return;
  OfficeDrawingMemFile file;
  drawing_.WriteDrawing(file, requests.data(), static_cast<int>(requests.size()));
  std::vector<OfficeDrawing::ShapeOffset> kept;
  for (const auto& r : requests)
    if (r.offset >= 0) kept.push_back(r);
  const std::vector<std::uint8_t> bytes = file.Detach();
  if (kept.empty() || bytes.empty()) return;
  // The end mark gives the last shape a following offset. Offsets must rise through this list:
  // with 120 and 300 in 450 bytes, the slices are 0 to 300 and 300 to 450, the first starting at 0
  // so that the bytes ahead of the first shape are not lost.
  kept.push_back({0xFFFF, static_cast<std::int64_t>(bytes.size())});
  for (int i = 0; i < count; ++i) {
    const ExcelOfficeDrawingObject& o = sheet.GetDrawingObject(i);
    std::size_t k = 0;
    while (k + 1 < kept.size() && kept[k].spid != static_cast<std::uint32_t>(o.shapeId)) ++k;
    if (k + 1 >= kept.size()) continue;
    const std::size_t start = k == 0 ? 0 : static_cast<std::size_t>(kept[k].offset);
    const std::size_t end = static_cast<std::size_t>(kept[k + 1].offset);
    const std::uint8_t* data = bytes.data();
    const unsigned id = static_cast<unsigned>(o.shapeId);
    if (o.kind == 1 || o.kind == 2) {
      WriteRecord(0x00EC, data + start, end - start);
      WriteRecord(0x005D, ObjBody(o.kind == 1 ? 0x1E : 8, id, o.kind == 2));
      continue;
    }
    std::vector<std::uint8_t> text, runs;
    if (o.textBox) {
      text = o.textBox->GetTextBytes();
      runs = o.textBox->GetTextRuns();
    }
    // Without text, or with too few run bytes, the box is written as a plain shape; the last test
    // also keeps end - start - 8 below from wrapping around.
    if (text.empty() || runs.size() < 16 || end - start < 8) {
      WriteRecord(0x00EC, data + start, end - start);
      WriteRecord(0x005D, ObjBody(6, id, false));
      continue;
    }
    WriteRecord(0x00EC, data + start, end - start - 8);
    WriteRecord(0x005D, ObjBody(6, id, false));
    WriteRecord(0x00EC, data + end - 8, 8);
    std::vector<std::uint8_t> txo;
    Add16(txo, 0x0212), Add16(txo, 0);
    // Zeros up to offset 10 put the text length in characters there and the run length in bytes at
    // 12; the body ends at 18 bytes.
    txo.resize(10, 0);
    Add16(txo, static_cast<unsigned>(o.textBox->GetTextLength()));
    Add16(txo, static_cast<unsigned>(runs.size()));
    Add16(txo, 0), Add16(txo, 0);
    WriteRecord(0x01B6, txo);
    const bool wide = text[0] != 0;
    // text[0] tells the character width and is repeated at the head of each piece. 8222 is even,
    // so no two-byte character is split: 10000 wide characters, 20000 bytes, go out as 8222, 8222
    // and 3556.
    const std::size_t perRecord = wide ? 8222 : 8223;
    for (std::size_t at = 1; at < text.size(); at += perRecord) {
      std::vector<std::uint8_t> piece{text[0]};
      piece.insert(piece.end(), text.begin() + static_cast<std::ptrdiff_t>(at),
                   text.begin() + static_cast<std::ptrdiff_t>(std::min(text.size(), at + perRecord)));
      WriteRecord(0x003C, piece);
    }
    WriteRecord(0x003C, runs);
  }
}
