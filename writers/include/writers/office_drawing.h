// The Office drawing store shared by the Word and Excel writers: free-form
// paths, pictures, text boxes and text effects collected as OfficeArt shapes
// with their property tables, and the store of their pictures (the blip
// store). office_drawing_output.cpp writes what was collected as OfficeArt
// records, once, at the end of the document.
//
// Units: twips for positions, EMU for line widths (635 per twip), 16.16
// fixed point for opacity, miter limit and rotation, colours 0x00BBGGRR.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "sink/msword_records.h"

class OfficeDrawingMemFile;

// One path point; the segment word holds the kind in its top 3 bits and a
// count in the low 13 (the OfficeArt path segment codes).
struct PathPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint16_t segment = 0;
};

// Kinds of PathPoint::segment.
enum PathSegmentKind : int {
  kSegmentLineTo = 0,
  kSegmentCurveTo = 1,
  kSegmentMoveTo = 2,
  kSegmentClose = 3,
  kSegmentControl = 7,  // a control point of a curve: a vertex, no segment
};

// The Word anchor of a shape (FSPA, 26 bytes in the file).
struct SpaRecord {
  std::int32_t spid = 0;
  std::int32_t xaLeft = 0, yaTop = 0, xaRight = 0, yaBottom = 0;
  std::uint16_t flags = 0;
  std::int32_t cTxbx = 0;
};
constexpr std::uint16_t kSpaPageAnchor = 0x406A;       // relative to the page, no wrapping, below text
constexpr std::uint16_t kSpaParagraphAnchor = 0x4072;  // vertically relative to the paragraph
void AppendSpa(std::vector<std::uint8_t>& out, const SpaRecord& spa);

// One drawing object and its property tables. A property is 6 bytes: the
// opid (identifier in bits 0-13, fBid in 14, fComplex in 15) and the op.
struct OfficeDrawingShape {
  std::int32_t type = 0;  // 0 free-form, 1 rectangle, 75 picture, 136 text effect, 202 text box
  std::uint32_t spid = 0;
  std::uint32_t flags = 0;
  std::vector<std::uint8_t> primary, primaryComplex, tertiary, tertiaryComplex;
  int primaryCount = 0;
  int tertiaryCount = 0;
  std::int32_t clientData = 1;  // -1: no client data
  std::int32_t clientTextbox = 0;
  std::uint8_t anchor[32] = {};
  int anchorCount = 0;

  void AddPrimary(std::uint16_t opid, std::int32_t op);
  void AddTertiary(std::uint16_t opid, std::int32_t op);
};

// An OfficeArtFBSE kept in memory, with the picture until it is written.
struct BlipStoreEntry {
  std::uint8_t btWin32 = 0, btMacOS = 0;
  std::uint8_t uid[16] = {};
  std::uint16_t tag = 0;
  std::uint32_t size = 0;
  std::uint32_t cRef = 1;
  std::uint32_t foDelay = 0;
  std::vector<std::uint8_t> bytes;
  // The 36-byte record body.
  void AppendRecord(std::vector<std::uint8_t>& out) const;
};

class OfficeDrawing {
 public:
  OfficeDrawing();
  ~OfficeDrawing();
  OfficeDrawing(const OfficeDrawing&) = delete;
  OfficeDrawing& operator=(const OfficeDrawing&) = delete;
  // Back to the state of a new store.
  void Reset();

  void BeginPath();
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void CurveTo(int x1, int y1, int x2, int y2, int x3, int y3);
  void ClosePath();
  // The path as one free-form shape; false when no shape was made (fewer
  // than two points, a path that starts with a close, no memory). Always
  // empties the path.
  bool AddPath(SpaRecord* anchor, bool relative, int baseY, bool behindText, const char* url,
               const std::uint8_t* clientAnchor, int anchorCount);

  void SetLineStyle(int width, int dashing, int join, int endCap, int miterLimit, bool on, COLORREF color,
                    int opacity);
  // The bytes are copied only when a shape uses them.
  void SetFillStyle(bool on, COLORREF color, int opacity, int pictureWidth, int pictureHeight, int pictureFormat,
                    const void* pictureBytes, int byteCount);

  // Picture frame and its blip store entry; false without picture bytes.
  bool AddPicture(SpaRecord* anchor, const MSWordPicture* picture, const char* url, const std::uint8_t* clientAnchor,
                  int anchorCount);
  // Text-box shape; false without a record. textId -1: none.
  bool AddTextBox(SpaRecord* anchor, const MSWordTextBox* box, bool relative, int baseY,
                  const std::uint8_t* clientAnchor, int anchorCount, std::int32_t textId);
  // One-line text effect; false without text. zOrder is not used.
  bool AddTextShape(SpaRecord* anchor, int left, int top, int right, int bottom, const MSWordCharFormat* format,
                    int rotation, int zOrder, const char16_t* text, const char* url,
                    const std::uint8_t* clientAnchor, int anchorCount);
  // Points the text box with that identifier at the text of that id (the
  // story's place in the list of text box stories, 1-based, times 65536);
  // 0 leaves the box without text.
  void SetTextId(std::uint32_t spid, std::int32_t textId);
  // Replaces the client anchor of the shape with that identifier and drops
  // its client data.
  void SetClientAnchor(std::uint32_t spid, const std::uint8_t* bytes, int count);
  // False once a path had more than 9216 vertices.
  bool IsWithinLimits() const { return withinLimits_; }

  // Word: the pictures as BLIP records at the end of the document stream,
  // then the OfficeArtContent at the end of the table stream.
  void WriteBlips(std::vector<std::uint8_t>& wordDocument);
  void WriteWordContent(std::vector<std::uint8_t>& table);
  // Excel: the drawing group with its pictures, and one drawing of the
  // listed shapes, whose container offsets are filled in.
  struct ShapeOffset {
    std::uint32_t spid = 0;
    std::int64_t offset = 0;
  };
  void WriteDrawingGroup(OfficeDrawingMemFile& file);
  void WriteDrawing(OfficeDrawingMemFile& file, ShapeOffset* pairs, int count);

  // Read by tests and the Word writer.
  const std::vector<PathPoint>& Path() const { return path_; }
  const std::vector<std::unique_ptr<OfficeDrawingShape>>& Shapes() const { return shapes_; }
  const std::vector<BlipStoreEntry>& BlipStore() const { return blips_; }
  std::uint32_t LastShapeId() const { return lastSpid_; }

 // Where the records go (defined with the record output).
  class Output;

 private:
  void AppendPoint(int x, int y, int kind, int count);
  std::unique_ptr<OfficeDrawingShape> NewShape(std::int32_t type);
  void SetAnchorBytes(OfficeDrawingShape& shape, const std::uint8_t* bytes, int count);
  void AddFillProperties(OfficeDrawingShape& shape);
  void AddLineProperties(OfficeDrawingShape& shape);
  bool AddHyperlink(OfficeDrawingShape& shape, const char* url);
  int AddBlip(int format, const void* bytes, int count);
  void WriteShape(Output& out, const OfficeDrawingShape& shape, bool word);
  void WriteDrawingGroupFigures(Output& out);
  std::uint32_t ShapesEverMade() const { return lastSpid_ - 1025; }

  struct LineStyle {
    int width = 9525, dashing = 0;
    bool on = true;
    COLORREF color = 0;
    int opacity = 0x10000, join = 2, miterLimit = 0x80000, endCap = 2;
  } line_;
  struct FillStyle {
    bool on = true;
    COLORREF color = 0xFFFFFF;
    int opacity = 0x10000, pictureWidth = 0, pictureHeight = 0, pictureFormat = 2;
    const void* pictureBytes = nullptr;
    int byteCount = 0;
  } fill_;
  std::vector<PathPoint> path_;
  std::vector<std::unique_ptr<OfficeDrawingShape>> shapes_;
  std::vector<BlipStoreEntry> blips_;
  std::uint32_t lastSpid_ = 1025;
  int textBoxes_ = 0;
  bool withinLimits_ = true;
};

// A growable in-memory file of 64 KB pages.
class OfficeDrawingMemFile {
 public:
  static constexpr std::size_t kPageSize = 65536;
  std::int64_t Write(const void* bytes, std::size_t count);
  std::size_t Read(void* buffer, std::size_t count);
  // origin 0 start, 1 position, 2 size; -1 for any other origin.
  std::int64_t Seek(std::int64_t offset, int origin);
  std::int64_t Tell() const { return position_; }
  std::int64_t Size() const { return size_; }
  void Clear();
  // All bytes; empty when the file is. The file is cleared.
  std::vector<std::uint8_t> Detach();

 private:
  std::vector<std::unique_ptr<std::uint8_t[]>> pages_;
  std::int64_t position_ = 0;
  std::int64_t size_ = 0;
};
