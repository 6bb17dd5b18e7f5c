// A writer that only records what the export asks of it: the calls in
// order, the text written and the records handed over.
#pragma once

#include <string>
#include <vector>

#include "sink/msword_writer.h"

namespace ocr_test {

// Stands in for a real writer: an export drives it through the base class, and a test then reads
// the public vectors. Overrides with empty bodies leave no trace, and SetCharFormat and WriteText
// store their argument without adding to `calls`, so a name missing there does not prove that the
// method was not called. Nothing is cleared between runs, so an object used for two exports holds
// both.
class RecordingWriter : public MSWordWriter {
 public:
  std::vector<std::string> calls;
  std::u16string text;  // every WriteText, with "|" at each EndParagraph
  std::vector<MSWordCharFormat> charFormats;
  std::vector<MSWordParagraphFormat> paragraphs;
  std::vector<MSWordTextBox> textBoxes;
  std::vector<MSWordPicture> pictures;
  std::vector<std::vector<unsigned char>> pictureBytes;
  std::vector<MSWordTableCell> cells;
  std::vector<int> pageSize;  // width, height of each page
  // Set to false before an export to play a writer that turns the document down; BeginDocument is
  // logged all the same.
  bool acceptDocument = true;
  bool endResult = true;

  bool BeginDocument(const char16_t*, int) override { return Log("BeginDocument"), acceptDocument; }
  bool EndDocument() override { return Log("EndDocument"), endResult; }
  void SetCreator(const char16_t*) override {}
  void SetKeywords(const char16_t*) override {}
  void SetAuthor(const char16_t*) override { Log("SetAuthor"); }
  void SetSubject(const char16_t*) override {}
  void SetTitle(const char16_t*) override { Log("SetTitle"); }
  bool IsWithinLimits() override { return true; }
  void BeginPage(int width, int height, int, int, int, int) override {
    Log("BeginPage");
    // Two entries per page: page n, counted from 0, has its width at 2n and its height at 2n + 1.
    pageSize.push_back(width);
    pageSize.push_back(height);
  }
  void EndPage(bool isLast) override { Log(isLast ? "EndPage(last)" : "EndPage"); }
  void BeginPath() override {}
  void EndPath(bool, const char*) override {}
  void MoveTo(int, int) override {}
  void LineTo(int, int) override {}
  void CurveTo(int, int, int, int, int, int) override {}
  void ClosePath() override {}
  void SetCharFormat(const MSWordCharFormat* format) override { charFormats.push_back(*format); }
  bool BeginParagraph(const MSWordParagraphFormat* format) override {
    Log("BeginParagraph");
    paragraphs.push_back(*format);
    return true;
  }
  void WriteText(const char16_t* t) override { text += t; }
  void EndParagraph(bool) override {
    Log("EndParagraph");
    // Writing "ab", ending the paragraph, then writing "c" and ending again gives "ab|c|".
    text += u'|';
  }
  int BeginTextBox(const MSWordTextBox* box) override {
    Log("BeginTextBox");
    textBoxes.push_back(*box);
    return 0;
  }
  void EndTextBox() override { Log("EndTextBox"); }
  int InsertPicture(const MSWordPicture* picture, const char*) override {
    Log("InsertPicture");
    pictures.push_back(*picture);
    const auto* bytes = static_cast<const unsigned char*>(picture->data);
    // The bytes are copied, so pictureBytes[i] goes with pictures[i] and stays readable after the
    // call. The stored record's pointer is then cleared because it would still lead to the
    // caller's memory.
    pictureBytes.emplace_back(bytes, bytes + picture->dataLength);
    pictures.back().data = nullptr;
    return 0;
  }
  void InsertTextShape(int, int, int, int, const MSWordCharFormat*, int, int, const char16_t*, const char*) override {}
  void SetLineStyle(int, int, int, int, int, bool, COLORREF, int) override {}
  void SetFillStyle(bool, COLORREF, int, int, int, int, const void*, int) override {}
  void BeginTable(int, int) override { Log("BeginTable"); }
  void EndTable() override { Log("EndTable"); }
  void BeginRow() override { Log("BeginRow"); }
  void EndRow(int, bool) override { Log("EndRow"); }
  void BeginCell() override { Log("BeginCell"); }
  void EndCell(const MSWordTableCell* cell) override {
    Log("EndCell");
    // Cells of all rows and tables share one list; the BeginRow and EndRow entries in `calls` show
    // where rows divide.
    cells.push_back(*cell);
  }
  void SetCellPadding(int, int, int, int) override {}
  void BeginGroup(int, int, int, int) override {}
  void EndGroup() override {}

 private:
  void Log(const char* name) { calls.emplace_back(name); }
};

}  // namespace ocr_test
