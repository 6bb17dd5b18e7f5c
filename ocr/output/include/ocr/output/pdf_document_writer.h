// Turns page, text, rectangle and image operations into the bytes of a PDF
// 1.4 file held in memory: it owns every object of the document, hands out
// object numbers (consecutive from 1), keeps the page and text state, writes
// the content streams, selects standard Type1 fonts, places JPEG images,
// deflates the content streams and assembles header, objects, cross-reference
// table, trailer and "%%EOF". The creator that decides the layout derives
// from it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ocr/model/image_encoding.h"
#include "ocr/output/pdf_objects.h"
#include "ocr/output/standard_fonts.h"

namespace ocr {

class OImage;

struct OPDFPageSettings {
  double mediaBox[4] = {0, 0, 612, 792};  // US Letter in points
};

enum PdfFontFamily : int { kPdfCourier = 0, kPdfTimes = 1, kPdfHelvetica = 2, kPdfSymbol = 3 };

struct OPDFFontSettings {
  int family = kPdfTimes;
  int size = 12;      // points
  int scaling = 100;  // horizontal, percent
  uint8_t bold = 0;   // 255 = on
  uint8_t italic = 0;
  uint8_t underline = 0;
};

bool FontSettingsEqual(const OPDFFontSettings& a, const OPDFFontSettings& b);
// Same subtype, base font, encoding, character range and widths.
bool FontObjectsEqual(const OPDFFontObject& a, const OPDFFontObject& b);
// "/Courier", "/Times-BoldItalic", "/Helvetica-Oblique", "/Symbol"...
std::string GetBaseFontName(const OPDFFontSettings& settings);

// Points, origin at the lower left.
struct PdfImageRect {
  int top = 0;
  int left = 0;
  int right = 0;
  int bottom = 0;
};

class OPDFDocumentWriter {
 public:
  // `encoder` replaces the image kit's JPEG encoder (tests).
  explicit OPDFDocumentWriter(std::unique_ptr<OImageSource> encoder = nullptr);
  virtual ~OPDFDocumentWriter();
  OPDFDocumentWriter(const OPDFDocumentWriter&) = delete;
  OPDFDocumentWriter& operator=(const OPDFDocumentWriter&) = delete;

  // Every operation returns 0, or -1 when it is refused (out of order).
  int WriteHeader();
  int BeginDocument();
  int SetPageSettings(const OPDFPageSettings& settings);
  int BeginPage();
  int EndPage();
  int SetFontSettings(const OPDFFontSettings& settings);
  int SetTextPosition(int x, int y);
  int SetLeading(int leading);
  int BeginText();
  int NextLine();
  int EndText();
  // Appends shown bytes to the open text object's current string; the
  // caller escapes them.
  int AppendShownText(const std::string& bytes);
  int DrawRect(int x, int y, int width, int height);
  // Places `image` as JPEG at `quality` (1..100, else 100) scaled into `r`.
  // A picture that cannot be encoded leaves nothing behind.
  int AddImage(const PdfImageRect& r, const OImage& image, int quality);
  // Assembles the file; on failure -1 and no "%%EOF".
  int Save();
  // Back to the state before BeginDocument; the output bytes stay.
  void Reset();
  void SetCreationDateNow();

  const std::vector<uint8_t>& Output() const { return output_; }
  const OPDFFontSettings& FontSettings() const { return fontSettings_; }
  const OPDFPageSettings& PageSettings() const { return pageSettings_; }
  int TextX() const { return textX_; }
  int TextY() const { return textY_; }
  bool TextOpen() const { return textOpen_ == 255; }
  bool PageOpen() const { return pageOpen_ == 255; }
  const std::string& PendingText() const { return pendingText_; }
  OPDFDocInfoObject* DocInfo() const { return docInfo_.get(); }

 protected:
  // The most recently created font object, or null.
  OPDFFontObject* LastFontObject() const { return fonts_.empty() ? nullptr : fonts_.back().get(); }
  StandardFontSet& StandardFonts() { return standardFonts_; }

  StandardFontSet standardFonts_;
  uint8_t pageOpen_ = 0;
  uint8_t textOpen_ = 0;
  uint8_t compressContents_ = 255;
  std::string pendingText_;
  std::string currentFontName_;
  std::string headerText_ = "%PDF-1.4";
  int objectCounter_ = 0;
  int64_t outputOffset_ = 0;
  int64_t xrefOffset_ = 0;
  std::unique_ptr<OPDFCatalogObject> catalog_;
  std::unique_ptr<OPDFPageTreeObject> pageTree_;
  std::unique_ptr<OPDFDocInfoObject> docInfo_;
  ObjectRegistry registry_;
  std::vector<std::unique_ptr<OPDFPageObject>> pages_;
  std::vector<std::unique_ptr<OPDFPageContentObject>> contents_;
  std::vector<std::unique_ptr<OPDFResourceObject>> resources_;
  std::vector<std::unique_ptr<OPDFFontObject>> fonts_;
  std::vector<std::unique_ptr<OPDFImageObject>> images_;
  std::vector<std::unique_ptr<OPDFSizeObject>> lengths_;
  OPDFPageSettings pageSettings_;
  OPDFFontSettings fontSettings_;
  int textX_ = 102;
  int textY_ = 693;
  int leading_ = 15;
  std::unique_ptr<OImageSource> encoder_;
  std::vector<uint8_t> output_;
  // Each writer has its own factory, bound to its own registry.
  OPDFObjectFactory factory_{&registry_};

 private:
  void FreeObjects();
  void SelectFont(OPDFResourceObject& resources);
  void FillFontObject(OPDFFontObject& font) const;
  int NewSizeObject(int value);
  void AppendOutput(const std::string& text);
  void AppendOutput(const uint8_t* bytes, size_t count);
  void SetRegistryOffset(int number, int64_t offset);
  void WriteObject(const OPDFObject& object);
  void WriteStreamObject(const OPDFObject& object, const char* placeholder, const std::vector<uint8_t>& bytes);
  bool WriteLengthObject(int number);
  bool AssemblePdfFile();
  void SortObjectLists();
};

}  // namespace ocr
