// A writer that records every call of the writer interface as one line of
// text, and the replay that drives a real writer from such a log. Tests of
// the emitter compare logs; replaying a log into a real writer checks the
// same calls against a real output.
//
// Line format: the operation's name, then its arguments separated by
// spaces: integers in decimal, flags as 0 or 1, texts in double quotes
// (UTF-8, with \" \\ \n \r \t and \xHH escapes) or null, byte blocks as hex
// digits, and records as { name=value ... } in the record's field order.
//
//   BeginPage 12240 15840 1440 1440 1440 1440
//   SetCharFormat { size=24 fontName="Fixture Sans" ... link=null spaceWidth=60 }
//   WriteText "H"
#pragma once

#include <string>
#include <vector>

#include "sink/msword_writer.h"

namespace layoutkit {

class RecordingWriter : public MSWordWriter {
 public:
  const std::string& Log() const { return log_; }
  std::vector<std::string> Lines() const;
  void Clear() { log_.clear(); }

  // What the recorder answers.
  bool documentAnswer = true;
  bool paragraphAnswer = true;
  bool withinLimitsAnswer = true;

  bool BeginDocument(const char16_t* outputPath, int optionBits) override;
  bool EndDocument() override;
  void SetCreator(const char16_t* creator) override;
  void SetKeywords(const char16_t* keywords) override;
  void SetAuthor(const char16_t* author) override;
  void SetSubject(const char16_t* subject) override;
  void SetTitle(const char16_t* title) override;
  bool IsWithinLimits() override;
  void BeginPage(int width, int height, int leftMargin, int topMargin, int rightMargin,
                 int bottomMargin) override;
  void EndPage(bool isLast) override;
  void BeginPath() override;
  void EndPath(bool behindText, const char* link) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void CurveTo(int x1, int y1, int x2, int y2, int x3, int y3) override;
  void ClosePath() override;
  void SetCharFormat(const MSWordCharFormat* format) override;
  bool BeginParagraph(const MSWordParagraphFormat* format) override;
  void WriteText(const char16_t* text) override;
  void EndParagraph(bool noBreak) override;
  int BeginTextBox(const MSWordTextBox* box) override;
  void EndTextBox() override;
  int InsertPicture(const MSWordPicture* picture, const char* link) override;
  void InsertTextShape(int left, int top, int right, int bottom, const MSWordCharFormat* format,
                       int rotation, int zOrder, const char16_t* text,
                       const char* link) override;
  void SetLineStyle(int width, int dashStyle, int joinStyle, int endCapStyle, int miterLimit,
                    bool lineOn, COLORREF color, int opacity) override;
  void SetFillStyle(bool fillOn, COLORREF color, int opacity, int pictureWidth,
                    int pictureHeight, int pictureFormat, const void* pictureBytes,
                    int byteCount) override;
  void BeginTable(int left, int top) override;
  void EndTable() override;
  void BeginRow() override;
  void EndRow(int rowHeight, bool isLastRow) override;
  void BeginCell() override;
  void EndCell(const MSWordTableCell* cell) override;
  void SetCellPadding(int left, int top, int right, int bottom) override;
  void BeginGroup(int left, int top, int right, int bottom) override;
  void EndGroup() override;

 private:
  void Emit(const std::string& line);
  std::string log_;
  int nextTextBoxId_ = 1;
  int nextPictureId_ = 1;
};

// Calls the writer once for every line of the log, in order. False (with the
// line number and reason in error) for a line it cannot read; the calls
// before it have been made.
bool ReplayWriterLog(const std::string& log, MSWordWriter* writer, std::string* error = nullptr);

}  // namespace layoutkit
