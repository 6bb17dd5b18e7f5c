// The object layer of the plug-in's PDF writer: one class per kind of PDF
// object, each writing its own complete text ("N 0 obj" ... "endobj", lines
// ended by LF only), the factory that creates them and registers their
// numbers, and the texts of the cross-reference table and trailer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ocr {

enum PdfFilterCode : int {
  kFilterAsciiHex = 1,
  kFilterAscii85 = 2,
  kFilterLzw = 4,
  kFilterRunLength = 8,
  kFilterCcittFax = 16,
  kFilterDct = 32,
  kFilterFlate = 64,
  kFilterJbig2 = 128,
};

enum PdfColourSpaceCode : int {
  kColourSpaceGray = 1,
  kColourSpaceRgb = 2,
  kColourSpaceCmyk = 3,
  kColourSpaceCalGray = 10,
  kColourSpaceCalRgb = 20,
  kColourSpaceLab = 30,
  kColourSpaceIccBased = 40,
  kColourSpaceSeparation = 100,
  kColourSpaceDeviceN = 200,
  kColourSpaceIndexed = 300,
  kColourSpacePattern = 400,
};

// The creation date of the document information.
struct OPDFDate {
  int year = 2009;
  uint16_t month = 8;
  uint16_t day = 4;
  uint16_t hour = 16;
  uint16_t minute = 0;
  uint16_t second = 0;
  int zoneSign = 0;  // 0 '+', 1 '-', 2 'Z'
  uint16_t zoneHours = 2;
  uint16_t zoneMinutes = 0;

  // "D:YYYYMMDDHHmmSS" followed by the zone, e.g. "+02'00'".
  void Format(std::string& out) const;
  // 0, or -1 (the day kept) when the stored month has no such day.
  int SetDay(uint16_t newDay);
};

// Integers as PDF writes them; doubles in the shortest form of at most six
// significant digits (612, 595.2).
std::string PdfNumber(int value);
std::string PdfNumber(double value);

class OPDFObject {
 public:
  explicit OPDFObject(int number) : objectNumber(number) {}
  virtual ~OPDFObject() = default;
  // Replaces `out` with the object's complete text.
  virtual void Write(std::string& out) const = 0;

  int objectNumber;

 protected:
  // "N 0 obj" and its line feed.
  std::string OpenLine() const;
};

class OPDFSizeObject : public OPDFObject {
 public:
  using OPDFObject::OPDFObject;
  void Write(std::string& out) const override;
  int value = 0;
};

class OPDFDocInfoObject : public OPDFObject {
 public:
  using OPDFObject::OPDFObject;
  void Write(std::string& out) const override;
  std::string author;
  std::string creator;
  std::string producer;
  OPDFDate creationDate;
};

class OPDFCatalogObject : public OPDFObject {
 public:
  using OPDFObject::OPDFObject;
  void Write(std::string& out) const override;
  int pageLayout = 1;  // 0 single page, 1 one column, 2 two columns left, 3 right
  int pageTree = 0;
};

class OPDFPageTreeObject : public OPDFObject {
 public:
  using OPDFObject::OPDFObject;
  void Write(std::string& out) const override;
  std::vector<int> kids;
  int count = 0;
};

class OPDFPageObject : public OPDFObject {
 public:
  using OPDFObject::OPDFObject;
  void Write(std::string& out) const override;
  double mediaBox[4] = {0, 0, 612, 792};  // lower-left x, y, upper-right x, y
  int parent = 0;
  int resources = 0;
  int contents = 0;
};

struct ResourceEntry {
  std::string name;  // with its slash: "/F1"
  int number = 0;
};

class OPDFResourceObject : public OPDFObject {
 public:
  using OPDFObject::OPDFObject;
  void Write(std::string& out) const override;
  // Procedure sets, 255 = listed.
  uint8_t procPdf = 255;
  uint8_t procText = 255;
  uint8_t procImageB = 0;
  uint8_t procImageC = 0;
  uint8_t procImageI = 0;
  std::vector<ResourceEntry> fonts;
  std::vector<ResourceEntry> xObjects;
};

class OPDFFontObject : public OPDFObject {
 public:
  using OPDFObject::OPDFObject;
  void Write(std::string& out) const override;
  std::string resourceName;
  std::string subtype = "/Type1";
  std::string baseFont = "/Times-Roman";
  int firstChar = 30;
  int lastChar = 255;
  std::vector<int> widths;
  int encoding = 0;  // 0 WinAnsi, 1 MacRoman, 2 MacExpert
};

// Filter parameter records. Nothing in the writer attaches one to a stream.
class OPDFDecodeParams {
 public:
  explicit OPDFDecodeParams(int filterCode) : filter(filterCode) {}
  virtual ~OPDFDecodeParams() = default;
  // Appends "<< ... >> ", or nothing while every value is the default the
  // record leaves out.
  virtual void Write(std::string& out) const = 0;
  int filter;
};

class OPDFFlateDecodeParams : public OPDFDecodeParams {
 public:
  explicit OPDFFlateDecodeParams(int filterCode = kFilterFlate) : OPDFDecodeParams(filterCode) {}
  void Write(std::string& out) const override;
  int predictor = 1;
  int colors = 1;
  int bitsPerComponent = 8;
  int columns = 1;

 protected:
  void WriteKeys(std::string& out) const;
};

class OPDFLZWDecodeParams : public OPDFFlateDecodeParams {
 public:
  OPDFLZWDecodeParams() : OPDFFlateDecodeParams(kFilterLzw) {}
  void Write(std::string& out) const override;
  int earlyChange = 1;
};

class OPDFCCITTFaxDecodeParams : public OPDFDecodeParams {
 public:
  OPDFCCITTFaxDecodeParams() : OPDFDecodeParams(kFilterCcittFax) {}
  void Write(std::string& out) const override;
  int k = 0;
  bool endOfLine = false;
  bool encodedByteAlign = false;
  int columns = 1728;
  int rows = 0;
  bool endOfBlock = true;
  bool blackIs1 = false;
  int damagedRowsBeforeError = 0;
};

class OPDFDCTDecodeParams : public OPDFDecodeParams {
 public:
  OPDFDCTDecodeParams() : OPDFDecodeParams(kFilterDct) {}
  void Write(std::string& out) const override;
  int colorTransform = 0;
};

class OPDFJBIG2DecodeParams : public OPDFDecodeParams {
 public:
  OPDFJBIG2DecodeParams() : OPDFDecodeParams(kFilterJbig2) {}
  void Write(std::string& out) const override;
  int globals = 0;
};

class OPDFStreamObject : public OPDFObject {
 public:
  using OPDFObject::OPDFObject;
  int lengthObject = 0;
  std::vector<int> filters;  // applied in order
  int decodeParmsFlag = 0;   // -1 writes the entries below
  std::vector<std::pair<int, std::unique_ptr<OPDFDecodeParams>>> decodeParms;

 protected:
  // "/Filter [ /FlateDecode ]" when there are filters.
  void WriteFilters(std::string& out) const;
  // "/DecodeParms ..." when the flag is -1 and some entry holds a record.
  void WriteDecodeParms(std::string& out) const;
};

class OPDFImageObject : public OPDFStreamObject {
 public:
  using OPDFStreamObject::OPDFStreamObject;
  void Write(std::string& out) const override;
  std::string resourceName;
  int width = 0;
  int height = 0;
  int bitsPerComponent = 8;
  int colourSpace = kColourSpaceRgb;
  int softMask = 0;
  std::vector<uint8_t> data;
};

class OPDFPageContentObject : public OPDFStreamObject {
 public:
  using OPDFStreamObject::OPDFStreamObject;
  void Write(std::string& out) const override;
  std::vector<uint8_t> data;
};

// Where the stream bytes go when the file is assembled.
extern const char kPageContentPlaceholder[];   // "__OPDF_PAGE_CONT__"
extern const char kImageContentPlaceholder[];  // "__OPDF_IMG_CONT__"

// {object number, byte offset}, in creation order; entry n belongs to object n.
struct RegistryEntry {
  int number = 0;
  int64_t offset = 0;
};
using ObjectRegistry = std::vector<RegistryEntry>;

bool ContainsObjectNumber(const ObjectRegistry& registry, int number);
// "xref", "0 N" and one 20-byte line per entry.
void FormatXrefTable(const ObjectRegistry& registry, std::string& out);
// "trailer" ... "startxref", the offset, and a line feed (no "%%EOF").
void FormatTrailer(int catalog, int info, int size, int64_t xrefOffset, std::string& out);

class OPDFBaseObjectFactory {
 public:
  virtual ~OPDFBaseObjectFactory() = default;
  virtual std::unique_ptr<OPDFCatalogObject> CreateCatalog(int number, int offset) = 0;
  virtual std::unique_ptr<OPDFPageTreeObject> CreatePageTree(int number, int offset) = 0;
  virtual std::unique_ptr<OPDFDocInfoObject> CreateDocInfo(int number, int offset) = 0;
  virtual std::unique_ptr<OPDFPageObject> CreatePage(int number, int parent, int offset) = 0;
  virtual std::unique_ptr<OPDFPageContentObject> CreatePageContent(int number, int offset) = 0;
  virtual std::unique_ptr<OPDFResourceObject> CreateResources(int number, int offset) = 0;
  virtual std::unique_ptr<OPDFFontObject> CreateFont(int number, const std::string& resourceName, int offset) = 0;
  virtual std::unique_ptr<OPDFImageObject> CreateImage(int number, const std::string& resourceName, int offset) = 0;
  virtual std::unique_ptr<OPDFSizeObject> CreateSize(int number, int value) = 0;
  virtual std::unique_ptr<OPDFDecodeParams> CreateDecodeParams(int filterCode) = 0;
};

// Creates objects with their defaults and registers each new number in the
// registry it is given (which its owner, the document writer, keeps).
class OPDFObjectFactory : public OPDFBaseObjectFactory {
 public:
  explicit OPDFObjectFactory(ObjectRegistry* registry) : registry_(registry) {}
  std::unique_ptr<OPDFCatalogObject> CreateCatalog(int number, int offset) override;
  std::unique_ptr<OPDFPageTreeObject> CreatePageTree(int number, int offset) override;
  std::unique_ptr<OPDFDocInfoObject> CreateDocInfo(int number, int offset) override;
  std::unique_ptr<OPDFPageObject> CreatePage(int number, int parent, int offset) override;
  std::unique_ptr<OPDFPageContentObject> CreatePageContent(int number, int offset) override;
  std::unique_ptr<OPDFResourceObject> CreateResources(int number, int offset) override;
  std::unique_ptr<OPDFFontObject> CreateFont(int number, const std::string& resourceName, int offset) override;
  std::unique_ptr<OPDFImageObject> CreateImage(int number, const std::string& resourceName, int offset) override;
  // The value is the stream length; the registry entry starts at offset 0.
  std::unique_ptr<OPDFSizeObject> CreateSize(int number, int value) override;
  // A record for filters 4, 16, 32, 64 and 128; none for another code.
  std::unique_ptr<OPDFDecodeParams> CreateDecodeParams(int filterCode) override;

 private:
  void Register(int number, int offset);
  ObjectRegistry* registry_;
};

}  // namespace ocr
