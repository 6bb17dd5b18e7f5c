/*
 * Stands in for a document writer by appending one text line per call to a log, without producing
 * a document. The overrides encode their arguments, join them with spaces and pass the line to
 * Emit, the one place where the log grows. Calls that return a value answer from public flags a
 * test can set, or from running id counters. Nesting and order are not checked: calls are logged
 * just as they come.
 */
#include "layoutkit/recording_writer.h"

#include <cstdio>

#include "writer_log_format.h"

namespace layoutkit {

using namespace internal;

namespace {

// Relies on no part being empty, or fields could not be told apart. That holds because texts are
// quoted and an empty byte block is written as a dash. MoveTo with 10 and 20 gives "MoveTo 10 20".
std::string Join(std::initializer_list<std::string> parts) {
  std::string out;
  for (const std::string& p : parts) {
    if (!out.empty()) out += ' ';
    out += p;
  }
  return out;
}

std::string I(int v) { return std::to_string(v); }
std::string B(bool v) { return v ? "1" : "0"; }
// Has the same form as the colours inside encoded records, so a colour reads alike in both places.
std::string C(COLORREF c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08x", static_cast<unsigned>(c));
  return buf;
}

}  // namespace

std::vector<std::string> RecordingWriter::Lines() const {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < log_.size()) {
    // Emit ends each line with a newline, so this search succeeds for every start inside the log,
    // and a log of two calls gives two entries with no empty one after them. Line breaks inside
    // texts are escaped and cannot split a call.
    const size_t end = log_.find('\n', start);
    lines.push_back(log_.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

void RecordingWriter::Emit(const std::string& line) {
  log_ += line;
  log_ += '\n';
}

bool RecordingWriter::BeginDocument(const char16_t* path, int options) {
  // The call is logged whatever the answer, so a test can see what the caller does after a
  // refusal. EndDocument gives the same answer.
  Emit(Join({"BeginDocument", EncodeText16(path), I(options)}));
  return documentAnswer;
}
bool RecordingWriter::EndDocument() {
  Emit("EndDocument");
  return documentAnswer;
}
void RecordingWriter::SetCreator(const char16_t* t) { Emit(Join({"SetCreator", EncodeText16(t)})); }
void RecordingWriter::SetKeywords(const char16_t* t) { Emit(Join({"SetKeywords", EncodeText16(t)})); }
void RecordingWriter::SetAuthor(const char16_t* t) { Emit(Join({"SetAuthor", EncodeText16(t)})); }
void RecordingWriter::SetSubject(const char16_t* t) { Emit(Join({"SetSubject", EncodeText16(t)})); }
void RecordingWriter::SetTitle(const char16_t* t) { Emit(Join({"SetTitle", EncodeText16(t)})); }
bool RecordingWriter::IsWithinLimits() {
  Emit("IsWithinLimits");
  return withinLimitsAnswer;
}
void RecordingWriter::BeginPage(int w, int h, int l, int t, int r, int b) {
  Emit(Join({"BeginPage", I(w), I(h), I(l), I(t), I(r), I(b)}));
}
void RecordingWriter::EndPage(bool last) { Emit(Join({"EndPage", B(last)})); }
void RecordingWriter::BeginPath() { Emit("BeginPath"); }
void RecordingWriter::EndPath(bool behind, const char* link) {
  // Links are 8-bit strings and go through EncodeText8, which escapes high bytes; document texts
  // are UTF-16 and go through EncodeText16.
  Emit(Join({"EndPath", B(behind), EncodeText8(link)}));
}
void RecordingWriter::MoveTo(int x, int y) { Emit(Join({"MoveTo", I(x), I(y)})); }
void RecordingWriter::LineTo(int x, int y) { Emit(Join({"LineTo", I(x), I(y)})); }
void RecordingWriter::CurveTo(int x1, int y1, int x2, int y2, int x3, int y3) {
  Emit(Join({"CurveTo", I(x1), I(y1), I(x2), I(y2), I(x3), I(y3)}));
}
void RecordingWriter::ClosePath() { Emit("ClosePath"); }
void RecordingWriter::SetCharFormat(const MSWordCharFormat* f) {
  // A null record is logged as the bare word null, which cannot be confused with a record, since
  // those start with a brace.
  Emit(Join({"SetCharFormat", f ? EncodeCharFormat(*f) : "null"}));
}
bool RecordingWriter::BeginParagraph(const MSWordParagraphFormat* f) {
  Emit(Join({"BeginParagraph", f ? EncodeParagraphFormat(*f) : "null"}));
  return paragraphAnswer;
}
void RecordingWriter::WriteText(const char16_t* t) { Emit(Join({"WriteText", EncodeText16(t)})); }
void RecordingWriter::EndParagraph(bool noBreak) { Emit(Join({"EndParagraph", B(noBreak)})); }
int RecordingWriter::BeginTextBox(const MSWordTextBox* b) {
  Emit(Join({"BeginTextBox", b ? EncodeTextBox(*b) : "null"}));
  // Ids count up from 1, and Clear does not reset them. The returned id is not in the logged line;
  // the id field there is whatever the caller put into the box.
  return nextTextBoxId_++;
}
void RecordingWriter::EndTextBox() { Emit("EndTextBox"); }
int RecordingWriter::InsertPicture(const MSWordPicture* p, const char* link) {
  Emit(Join({"InsertPicture", p ? EncodePicture(*p) : "null", EncodeText8(link)}));
  // Pictures have a counter of their own, so the first picture and the first text box both get 1.
  return nextPictureId_++;
}
void RecordingWriter::InsertTextShape(int l, int t, int r, int b, const MSWordCharFormat* f,
                                      int rotation, int z, const char16_t* text,
                                      const char* link) {
  Emit(Join({"InsertTextShape", I(l), I(t), I(r), I(b), f ? EncodeCharFormat(*f) : "null",
             I(rotation), I(z), EncodeText16(text), EncodeText8(link)}));
}
void RecordingWriter::SetLineStyle(int width, int dash, int join, int cap, int miter, bool on,
                                   COLORREF color, int opacity) {
  Emit(Join({"SetLineStyle", I(width), I(dash), I(join), I(cap), I(miter), B(on), C(color),
             I(opacity)}));
}
void RecordingWriter::SetFillStyle(bool on, COLORREF color, int opacity, int pw, int ph,
                                   int format, const void* bytes, int count) {
  // The count is logged as passed, even when the bytes are null, and stands before the hex block.
  Emit(Join({"SetFillStyle", B(on), C(color), I(opacity), I(pw), I(ph), I(format),
             I(count), bytes ? EncodeBytes(bytes, count) : "null"}));
}
void RecordingWriter::BeginTable(int l, int t) { Emit(Join({"BeginTable", I(l), I(t)})); }
void RecordingWriter::EndTable() { Emit("EndTable"); }
void RecordingWriter::BeginRow() { Emit("BeginRow"); }
void RecordingWriter::EndRow(int h, bool last) { Emit(Join({"EndRow", I(h), B(last)})); }
void RecordingWriter::BeginCell() { Emit("BeginCell"); }
void RecordingWriter::EndCell(const MSWordTableCell* c) {
  Emit(Join({"EndCell", c ? EncodeTableCell(*c) : "null"}));
}
void RecordingWriter::SetCellPadding(int l, int t, int r, int b) {
  Emit(Join({"SetCellPadding", I(l), I(t), I(r), I(b)}));
}
void RecordingWriter::BeginGroup(int l, int t, int r, int b) {
  Emit(Join({"BeginGroup", I(l), I(t), I(r), I(b)}));
}
void RecordingWriter::EndGroup() { Emit("EndGroup"); }

}  // namespace layoutkit
