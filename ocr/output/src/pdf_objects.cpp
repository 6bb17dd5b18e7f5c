/*
 * Turns PDF objects into text and creates them. Each Write replaces its output string with a
 * complete object, from the "obj" line to "endobj", and refers to other objects by number; the
 * decode parameter writers append instead, as they sit inside a stream's dictionary. Stream
 * objects print a placeholder where their bytes belong, for the caller to fill. The factory enters
 * each numbered object in a registry, from which the cross-reference table is later printed.
 */
#include "ocr/output/pdf_objects.h"

#include <charconv>
#include <cstdio>

namespace ocr {

// The writer splits a stream object's text at the first occurrence of its mark, so the mark must
// not appear earlier in the dictionary.
const char kPageContentPlaceholder[] = "__OPDF_PAGE_CONT__";
const char kImageContentPlaceholder[] = "__OPDF_IMG_CONT__";

namespace {

// The digits are a minimum width: 7 with 2 digits gives "07", while a longer number is printed
// whole.
std::string Padded(unsigned long long value, int digits) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%0*llu", digits, value);
  return buffer;
}

// The 0 is the generation number and has to agree with the one OpenLine prints.
std::string Reference(int number) { return PdfNumber(number) + " 0 R"; }

// The document information's text strings in PDF literal syntax.
std::string LiteralString(const std::string& text) {
  std::string out = "(";
  for (char c : text) {
    // Parentheses delimit the literal and a backslash starts an escape, so all three characters
    // get a backslash in front: a(b becomes (a\(b).
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out + ")";
}

// Names carry a leading space so that WriteFilters can join them without a separator.
const char* FilterName(int code) {
  switch (code) {
    case kFilterAsciiHex:
      return " /ASCIIHexDecode";
    case kFilterAscii85:
      return " /ASCII85Decode";
    case kFilterLzw:
      return " /LZWDecode";
    case kFilterRunLength:
      return " /RunLengthDecode";
    case kFilterCcittFax:
      return " /CCITTFaxDecode";
    case kFilterDct:
      return " /DCTDecode";
    case kFilterFlate:
      return " /FlateDecode";
    default:
      return "";
  }
}

// Returns the whole dictionary line with its line break, so a code without a case leaves the key
// out altogether.
const char* ColourSpaceLine(int code) {
  switch (code) {
    case kColourSpaceGray:
      return "/ColorSpace /DeviceGray\n";
    case kColourSpaceRgb:
      return "/ColorSpace /DeviceRGB\n";
    case kColourSpaceCmyk:
      return "/ColorSpace /DeviceCMYK\n";
    case kColourSpaceCalGray:
      return "/ColorSpace /CalGray\n";
    case kColourSpaceCalRgb:
      return "/ColorSpace /CalRGB\n";
    case kColourSpaceLab:
      return "/ColorSpace /Lab\n";
    case kColourSpaceIccBased:
      return "/ColorSpace /ICCBased\n";
    case kColourSpaceSeparation:
      return "/ColorSpace /Separation\n";
    case kColourSpaceDeviceN:
      return "/ColorSpace /DeviceN\n";
    case kColourSpaceIndexed:
      return "/ColorSpace /Indexed\n";
    case kColourSpacePattern:
      return "/ColorSpace /Pattern\n";
    default:
      return "";
  }
}

const char* BoolText(bool value) { return value ? "true" : "false"; }

}  // namespace

std::string PdfNumber(int value) { return std::to_string(value); }

std::string PdfNumber(double value) {
  char buffer[32];
  // to_chars ignores the locale, so the decimal separator is always a point, as PDF requires. Six
  // significant digits are kept and trailing zeros dropped: 612.0 gives "612" and 841.8898 gives
  // "841.89".
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  return std::string(buffer, result.ptr);
}

// Prints a PDF date, in which every field has a fixed width. Zone sign 0 with 5 hours and 30
// minutes ends in +05'30', and sign 2 with zeros in Z00'00'.
void OPDFDate::Format(std::string& out) const {
  out = "D:" + Padded(static_cast<unsigned>(year), 4) + Padded(month, 2) + Padded(day, 2) + Padded(hour, 2) +
        Padded(minute, 2) + Padded(second, 2);
  if (zoneSign == 0) out += '+';
  if (zoneSign == 1) out += '-';
  if (zoneSign == 2) out += 'Z';
  out += Padded(zoneHours, 2) + "'" + Padded(zoneMinutes, 2) + "'";
}

// Year and month must be set beforehand, as they decide the limit. On failure it returns -1 and
// keeps the old day.
int OPDFDate::SetDay(uint16_t newDay) {
  static const uint16_t kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return -1;
  uint16_t limit = kDays[month - 1];
  if (month == 2) {
    // Century years are leap years only when divisible by 400, so 2000 allows 29 days and 2100
    // only 28.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    limit = leap ? 29 : 28;
  }
  if (newDay > limit) return -1;
  day = newDay;
  return 0;
}

std::string OPDFObject::OpenLine() const { return PdfNumber(objectNumber) + " 0 obj\n"; }

// The object's body is a bare integer, which is the form a stream's /Length reference must lead
// to.
void OPDFSizeObject::Write(std::string& out) const { out = OpenLine() + PdfNumber(value) + "\nendobj\n"; }

void OPDFDocInfoObject::Write(std::string& out) const {
  std::string date;
  // The date is formatted first and then passes through LiteralString like the other entries,
  // since PDF stores dates as strings.
  creationDate.Format(date);
  out = OpenLine() + "<<\n";
  out += "/Author " + LiteralString(author) + "\n";
  out += "/Creator " + LiteralString(creator) + "\n";
  out += "/Producer " + LiteralString(producer) + "\n";
  out += "/CreationDate " + LiteralString(date) + "\n";
  out += ">>\nendobj\n";
}

void OPDFCatalogObject::Write(std::string& out) const {
  out = OpenLine() + "<<\n/Type /Catalog\n";
  static const char* const kLayouts[] = {"/PageLayout /SinglePage\n", "/PageLayout /OneColumn\n",
                                         "/PageLayout /TwoColumnLeft\n", "/PageLayout /TwoColumnRight\n"};
  // A layout outside 0 to 3 leaves the key out, and the viewer's default applies.
  if (pageLayout >= 0 && pageLayout <= 3) out += kLayouts[pageLayout];
  out += "/Pages " + Reference(pageTree) + "\n>>\nendobj\n";
}

void OPDFPageTreeObject::Write(std::string& out) const {
  out = OpenLine() + "<<\n/Type /Pages\n/Kids [ ";
  // Bounded by both count and the list itself, so a count larger than kids cannot read past the
  // end.
  for (int i = 0; i < count && i < static_cast<int>(kids.size()); ++i) out += Reference(kids[i]) + " ";
  out += "]\n/Count " + PdfNumber(count) + "\n>>\nendobj\n";
}

void OPDFPageObject::Write(std::string& out) const {
  out = OpenLine() + "<<\n/Type /Page\n/MediaBox [ ";
  for (double v : mediaBox) out += PdfNumber(v) + " ";
  out += "]\n/Parent " + Reference(parent) + "\n/Resources " + Reference(resources) + "\n/Contents " +
         Reference(contents) + "\n>>\nendobj\n";
}

// The procedure flags are compared with 255 exactly, so another nonzero value does not switch a
// name on. Empty font and picture lists leave their dictionaries out.
void OPDFResourceObject::Write(std::string& out) const {
  out = OpenLine() + "<<\n/ProcSet [";
  if (procPdf == 255) out += " /PDF";
  if (procText == 255) out += " /Text";
  if (procImageB == 255) out += " /ImageB";
  if (procImageC == 255) out += " /ImageC";
  if (procImageI == 255) out += " /ImageI";
  out += " ]\n";
  if (!fonts.empty()) {
    out += "/Font << ";
    // These names are what the content stream uses with Tf and Do, so they must match the
    // resourceName of the objects. They already include the slash.
    for (const ResourceEntry& f : fonts) out += f.name + " " + Reference(f.number) + " ";
    out += ">>\n";
  }
  if (!xObjects.empty()) {
    out += "/XObject << ";
    for (const ResourceEntry& x : xObjects) out += x.name + " " + Reference(x.number) + " ";
    out += ">>\n";
  }
  out += ">>\nendobj\n";
}

void OPDFFontObject::Write(std::string& out) const {
  out = OpenLine() + "<<\n/Type /Font\n/Subtype " + subtype + "\n/Name " + resourceName + "\n/BaseFont " + baseFont +
        "\n";
  // An encoding other than 0, 1 or 2 writes no key, which leaves the font's built-in encoding in
  // force.
  if (encoding == 0) out += "/Encoding /WinAnsiEncoding\n";
  if (encoding == 1) out += "/Encoding /MacRomanEncoding\n";
  if (encoding == 2) out += "/Encoding /MacExpertEncoding\n";
  out += "/FirstChar " + PdfNumber(firstChar) + "\n/LastChar " + PdfNumber(lastChar) + "\n";
  if (!widths.empty()) {
    out += "/Widths [ ";
    for (size_t i = 0; i < widths.size(); ++i) {
      out += PdfNumber(widths[i]) + " ";
      // Breaks the line after every 16 widths; the line break counts as plain white space in PDF.
      if ((i + 1) % 16 == 0) out += "\n";
    }
    out += "]\n";
  }
  out += ">>\nendobj\n";
}

// Prints the keys without the enclosing brackets, so that the LZW parameters can reuse them and
// add their own.
void OPDFFlateDecodeParams::WriteKeys(std::string& out) const {
  out += "/Predictor " + PdfNumber(predictor) + " /Colors " + PdfNumber(colors) + " /BitsPerComponent " +
         PdfNumber(bitsPerComponent) + " /Columns " + PdfNumber(columns) + " ";
}

void OPDFFlateDecodeParams::Write(std::string& out) const {
  if (predictor == 1) return;
  out += "<< ";
  WriteKeys(out);
  out += ">> ";
}

void OPDFLZWDecodeParams::Write(std::string& out) const {
  if (predictor == 1) return;
  out += "<< ";
  WriteKeys(out);
  out += "/EarlyChange " + PdfNumber(earlyChange) + " >> ";
}

void OPDFCCITTFaxDecodeParams::Write(std::string& out) const {
  out += "<< /K " + PdfNumber(k) + " /EndOfLine " + BoolText(endOfLine) + " /EncodedByteAlign " +
         BoolText(encodedByteAlign) + " /Columns " + PdfNumber(columns) + " /Rows " + PdfNumber(rows) +
         " /EndOfBlock " + BoolText(endOfBlock) + " /BlackIs1 " + BoolText(blackIs1) + " /DamagedRowsBeforeError " +
         PdfNumber(damagedRowsBeforeError) + " >> ";
}

void OPDFDCTDecodeParams::Write(std::string& out) const {
  if (colorTransform == 0) return;
  out += "<< /ColorTransform " + PdfNumber(colorTransform) + " >> ";
}

void OPDFJBIG2DecodeParams::Write(std::string& out) const {
  // Number 0 belongs to the free list and is never a real object, so it can stand for "no
  // globals".
  if (globals == 0) return;
  out += "<< /JBIG2Globals " + Reference(globals) + " >> ";
}

// PDF readers apply the filters from left to right, so the list must hold them in decoding order.
// One Flate filter gives "/Filter [ /FlateDecode ]".
void OPDFStreamObject::WriteFilters(std::string& out) const {
  if (filters.empty()) return;
  out += "/Filter [";
  for (int code : filters) out += FilterName(code);
  out += " ]\n";
}

void OPDFStreamObject::WriteDecodeParms(std::string& out) const {
  // Only the value -1 turns the parameters on; any other flag suppresses them.
  if (decodeParmsFlag != -1) return;
  bool any = false;
  for (const auto& entry : decodeParms) any = any || entry.second != nullptr;
  if (!any) return;
  out += "/DecodeParms ";
  // A single entry is written without an array. The check above has already shown that its pointer
  // is not null.
  if (decodeParms.size() == 1) {
    decodeParms.front().second->Write(out);
  } else {
    out += "[ ";
    for (const auto& entry : decodeParms) {
      if (entry.second) {
        entry.second->Write(out);
      } else {
        // PDF pairs this array with /Filter by position, so a missing entry still has to take up a
        // place.
        out += "null ";
      }
    }
    out += "]";
  }
  out += "\n";
}

// lengthObject must be set before this is called, since the reference is printed as it stands. A
// softMask of 0 means none.
void OPDFImageObject::Write(std::string& out) const {
  out = OpenLine() + "<<\n/Type /XObject\n/Subtype /Image\n/Name " + resourceName + "\n/Length " +
        Reference(lengthObject) + "\n/Width " + PdfNumber(width) + "\n/Height " + PdfNumber(height) +
        "\n/BitsPerComponent " + PdfNumber(bitsPerComponent) + "\n" + ColourSpaceLine(colourSpace);
  WriteFilters(out);
  WriteDecodeParms(out);
  if (softMask != 0) out += "/SMask " + Reference(softMask) + "\n";
  out += ">>\nstream\n";
  out += kImageContentPlaceholder;
  // The line break before endstream follows the picture data and is not counted in /Length.
  out += "\nendstream\nendobj\n";
}

void OPDFPageContentObject::Write(std::string& out) const {
  out = OpenLine() + "<<\n/Length " + Reference(lengthObject) + "\n";
  WriteFilters(out);
  WriteDecodeParms(out);
  out += ">>\nstream\n";
  out += kPageContentPlaceholder;
  out += "endstream\nendobj\n";
}

bool ContainsObjectNumber(const ObjectRegistry& registry, int number) {
  for (const RegistryEntry& e : registry)
    if (e.number == number) return true;
  return false;
}

// Entries carry no object number; a reader derives it from the position, so registry[i] must
// describe object i. Each line has to be exactly 20 bytes: ten digits of offset, then ten
// characters including a space and the line break. Entry 0 is the free one, with generation 65535.
void FormatXrefTable(const ObjectRegistry& registry, std::string& out) {
  out = "xref\n0 " + PdfNumber(static_cast<int>(registry.size())) + "\n";
  for (size_t i = 0; i < registry.size(); ++i)
    out += Padded(static_cast<unsigned long long>(registry[i].offset), 10) + (i == 0 ? " 65535 f \n" : " 00000 n \n");
}

// size must include entry 0, which makes it one more than the highest object number. The "%%EOF"
// line is left to the caller.
void FormatTrailer(int catalog, int info, int size, int64_t xrefOffset, std::string& out) {
  out = "trailer\n<<\n/Root " + Reference(catalog) + "\n/Info " + Reference(info) + "\n/Size " + PdfNumber(size) +
        "\n>>\nstartxref\n" + std::to_string(xrefOffset) + "\n";
}

// The first entry for a number wins and a repeated one is ignored, which keeps numbers unique in
// the table. Without a registry, objects are still created but not recorded.
void OPDFObjectFactory::Register(int number, int offset) {
  if (registry_ && !ContainsObjectNumber(*registry_, number)) registry_->push_back({number, offset});
}

std::unique_ptr<OPDFCatalogObject> OPDFObjectFactory::CreateCatalog(int number, int offset) {
  Register(number, offset);
  return std::make_unique<OPDFCatalogObject>(number);
}

std::unique_ptr<OPDFPageTreeObject> OPDFObjectFactory::CreatePageTree(int number, int offset) {
  Register(number, offset);
  return std::make_unique<OPDFPageTreeObject>(number);
}

std::unique_ptr<OPDFDocInfoObject> OPDFObjectFactory::CreateDocInfo(int number, int offset) {
  Register(number, offset);
  auto info = std::make_unique<OPDFDocInfoObject>(number);
  info->author = "OrvantOCR";
  info->creator = "OrvantOCR";
  info->producer = "Tarnwick";
  return info;
}

// Sets only the link to the parent. The caller has to fill in contents and resources once those
// objects have their numbers, as BeginPage does.
std::unique_ptr<OPDFPageObject> OPDFObjectFactory::CreatePage(int number, int parent, int offset) {
  Register(number, offset);
  auto page = std::make_unique<OPDFPageObject>(number);
  page->parent = parent;
  return page;
}

std::unique_ptr<OPDFPageContentObject> OPDFObjectFactory::CreatePageContent(int number, int offset) {
  Register(number, offset);
  return std::make_unique<OPDFPageContentObject>(number);
}

std::unique_ptr<OPDFResourceObject> OPDFObjectFactory::CreateResources(int number, int offset) {
  Register(number, offset);
  return std::make_unique<OPDFResourceObject>(number);
}

// The name is printed unchanged by Write, so it must arrive with its slash, such as "/F1".
std::unique_ptr<OPDFFontObject> OPDFObjectFactory::CreateFont(int number, const std::string& resourceName, int offset) {
  Register(number, offset);
  auto font = std::make_unique<OPDFFontObject>(number);
  font->resourceName = resourceName;
  return font;
}

std::unique_ptr<OPDFImageObject> OPDFObjectFactory::CreateImage(int number, const std::string& resourceName,
                                                                int offset) {
  Register(number, offset);
  auto image = std::make_unique<OPDFImageObject>(number);
  image->resourceName = resourceName;
  return image;
}

// Registered with offset 0 like the other objects the writer makes; the real position is filled in
// when the object is written.
std::unique_ptr<OPDFSizeObject> OPDFObjectFactory::CreateSize(int number, int value) {
  Register(number, 0);
  auto size = std::make_unique<OPDFSizeObject>(number);
  size->value = value;
  return size;
}

// Returns null for filters that take no parameters here; WriteDecodeParms accepts such a null
// entry. Parameters are not numbered objects, so nothing is registered.
std::unique_ptr<OPDFDecodeParams> OPDFObjectFactory::CreateDecodeParams(int filterCode) {
  switch (filterCode) {
    case kFilterLzw:
      return std::make_unique<OPDFLZWDecodeParams>();
    case kFilterCcittFax:
      return std::make_unique<OPDFCCITTFaxDecodeParams>();
    case kFilterDct:
      return std::make_unique<OPDFDCTDecodeParams>();
    case kFilterFlate:
      return std::make_unique<OPDFFlateDecodeParams>();
    case kFilterJbig2:
      return std::make_unique<OPDFJBIG2DecodeParams>();
    default:
      return nullptr;
  }
}

}  // namespace ocr
