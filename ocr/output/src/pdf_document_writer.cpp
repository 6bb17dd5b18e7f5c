/*
 * Builds a PDF in memory: pages, text, rectangles and JPEG pictures become numbered objects held
 * in lists, and saving turns them into bytes in output_. BeginDocument has to run before the first
 * BeginPage, and WriteHeader before Save, so that outputOffset_ already counts the header. Drawing
 * calls append operators to the newest content stream, while text gathers in pendingText_ until
 * EndText hands it over. Save writes the objects page by page, records their byte offsets in
 * registry_, and prints the cross-reference table and trailer from those offsets.
 */
#include "ocr/output/pdf_document_writer.h"

#include <algorithm>
#include <cstdlib>

#include "ocr/model/image.h"
#include "ocr/model/image_encoding.h"
#include "ocr/output/pdf_compressor.h"
#include "platform/clock.h"

namespace ocr {
namespace {

// The component count of a JPEG's frame header, 0 when there is none.
int JpegComponentCount(const std::vector<uint8_t>& jpeg) {
  // The walk goes from segment to segment, with pos resting on the 0xFF that begins a marker; any
  // other byte there ends it with 0.
  size_t pos = 2;  // after SOI
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return 0;
  while (pos + 4 <= jpeg.size()) {
    if (jpeg[pos] != 0xFF) return 0;
    const uint8_t marker = jpeg[pos + 1];
    if (marker == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    // The length covers its own two bytes but not the marker, hence the step of 2 + length below:
    // bytes 00 10 give 16 and move pos on by 18.
    const size_t length = (size_t{jpeg[pos + 2]} << 8) | jpeg[pos + 3];
    // C0 to CF are frame headers, except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
    // conditioning).
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    // Marker and length take four bytes, precision one, height and width two each, which puts the
    // component count at pos + 9.
    if (frame) return pos + 9 < jpeg.size() ? jpeg[pos + 9] : 0;
    // Once scan data or the end of the image is reached, no frame header can be found by stepping
    // over segments. A length below 2 could not even cover its own field.
    if (marker == 0xD9 || marker == 0xDA || length < 2) return 0;
    pos += 2 + length;
  }
  return 0;
}

// Days since 1 January 1970. The year is made to start in March, so the leap day comes last and
// one formula fits the month lengths. For 1 January 1970, y becomes 1969, era 4, yoe 369, doy 306
// and doe 135080, giving 584388 + 135080 - 719468 = 0.
int DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  // Integer division rounds toward zero; the shift by 399 makes negative years round down instead.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Puts a date and time on one scale of minutes, so that two readings can be subtracted across
// midnight or a year's end.
int64_t MinutesOf(const platform::DateTime& t) {
  return (int64_t{DaysFromCivil(t.year, t.month, t.day)} * 24 + t.hour) * 60 + t.minute;
}

}  // namespace

bool FontSettingsEqual(const OPDFFontSettings& a, const OPDFFontSettings& b) {
  return a.family == b.family && a.size == b.size && a.scaling == b.scaling && a.bold == b.bold &&
         a.italic == b.italic && a.underline == b.underline;
}

// Object number and resource name stay out of the comparison, which lets SelectFont test a
// temporary object against the registered fonts.
bool FontObjectsEqual(const OPDFFontObject& a, const OPDFFontObject& b) {
  return a.subtype == b.subtype && a.baseFont == b.baseFont && a.encoding == b.encoding && a.firstChar == b.firstChar &&
         a.lastChar == b.lastChar && a.widths == b.widths;
}

// Times calls its slanted style Italic, Helvetica and Courier call it Oblique. Symbol ignores both
// style flags, and an unknown family falls back to Helvetica.
std::string GetBaseFontName(const OPDFFontSettings& s) {
  const bool bold = s.bold != 0;
  const bool italic = s.italic != 0;
  switch (s.family) {
    case kPdfSymbol:
      return "/Symbol";
    case kPdfTimes:
      if (bold && italic) return "/Times-BoldItalic";
      if (bold) return "/Times-Bold";
      if (italic) return "/Times-Italic";
      return "/Times-Roman";
    default: {
      std::string name = s.family == kPdfCourier ? "/Courier" : "/Helvetica";
      if (bold && italic) return name + "-BoldOblique";
      if (bold) return name + "-Bold";
      if (italic) return name + "-Oblique";
      return name;
    }
  }
}

// A null encoder is replaced by the default one, so AddImage can use encoder_ without a check.
OPDFDocumentWriter::OPDFDocumentWriter(std::unique_ptr<OImageSource> encoder)
    : encoder_(encoder ? std::move(encoder) : std::make_unique<OWinImageSource>()) {}

OPDFDocumentWriter::~OPDFDocumentWriter() = default;

void OPDFDocumentWriter::AppendOutput(const std::string& text) {
  output_.insert(output_.end(), text.begin(), text.end());
}

void OPDFDocumentWriter::AppendOutput(const uint8_t* bytes, size_t count) {
  output_.insert(output_.end(), bytes, bytes + count);
}

int OPDFDocumentWriter::WriteHeader() {
  static const uint8_t kBinaryComment[] = {0x25, 0xEA, 0xDA, 0xEE, 0xDD, 0x0A};
  AppendOutput(headerText_ + "\n");
  AppendOutput(kBinaryComment, sizeof kBinaryComment);
  // Offsets in the cross-reference table count from the start of the file, so this must grow by
  // exactly the bytes appended above, including the line break.
  outputOffset_ += static_cast<int64_t>(headerText_.size() + 1 + sizeof kBinaryComment);
  return 0;
}

int OPDFDocumentWriter::BeginDocument() {
  // Entry 0 heads the free list of a PDF cross-reference table. It goes in before the real
  // objects, so that object n can sit at index n.
  registry_.push_back({0, 0});
  catalog_ = factory_.CreateCatalog(++objectCounter_, 0);
  docInfo_ = factory_.CreateDocInfo(++objectCounter_, 0);
  pageTree_ = factory_.CreatePageTree(++objectCounter_, 0);
  catalog_->pageTree = pageTree_->objectNumber;
  SetCreationDateNow();
  return 0;
}

void OPDFDocumentWriter::SetCreationDateNow() {
  if (!docInfo_) return;
  // A single clock reading is converted both ways, so the two results differ by the zone offset
  // alone.
  const int64_t now = platform::GetClock().WallMicroseconds();
  const platform::DateTime local = platform::ToLocalDateTime(now);
  const platform::DateTime utc = platform::ToUtcDateTime(now);
  OPDFDate& date = docInfo_->creationDate;
  date.year = local.year;
  date.month = static_cast<uint16_t>(local.month);
  // SetDay checks the day against the stored year and month, so those two have to be set first.
  date.SetDay(static_cast<uint16_t>(local.day));
  // An hour out of range skips the minutes and seconds too; a second of 60 leaves the stored
  // second as it was.
  if (local.hour <= 23) {
    date.hour = static_cast<uint16_t>(local.hour);
    if (local.minute <= 59) {
      date.minute = static_cast<uint16_t>(local.minute);
      if (local.second <= 59) date.second = static_cast<uint16_t>(local.second);
    }
  }
  // With 01:30 local time on the day after 20:00 UTC, the offset is 330 minutes: sign 0 (plus), 5
  // hours, 30 minutes. Sign 1 is minus and 2 is printed as Z.
  const int64_t offset = MinutesOf(local) - MinutesOf(utc);
  date.zoneSign = offset > 0 ? 0 : offset < 0 ? 1 : 2;
  const int64_t magnitude = offset < 0 ? -offset : offset;
  date.zoneHours = static_cast<uint16_t>(magnitude / 60);
  date.zoneMinutes = static_cast<uint16_t>(magnitude % 60);
}

// BeginPage copies these settings into the page, so a change applies from the next page on and is
// refused while one is open.
int OPDFDocumentWriter::SetPageSettings(const OPDFPageSettings& settings) {
  if (pageOpen_) return -1;
  pageSettings_ = settings;
  return 0;
}

int OPDFDocumentWriter::BeginPage() {
  if (pageOpen_ || !pageTree_) return -1;
  pageOpen_ = 255;
  // A page takes its number before its content and its resources, and AssemblePdfFile relies on
  // that order to match the three lists by index. Counting from 0, BeginDocument uses 1 to 3, so
  // the first page gets 4, 5 and 6, and its new font 7.
  const int number = ++objectCounter_;
  pageTree_->kids.push_back(number);
  ++pageTree_->count;
  auto page = factory_.CreatePage(number, pageTree_->objectNumber, 0);
  std::copy(std::begin(pageSettings_.mediaBox), std::end(pageSettings_.mediaBox), page->mediaBox);
  auto content = factory_.CreatePageContent(++objectCounter_, 0);
  auto resources = factory_.CreateResources(++objectCounter_, 0);
  page->contents = content->objectNumber;
  page->resources = resources->objectNumber;
  pages_.push_back(std::move(page));
  contents_.push_back(std::move(content));
  resources_.push_back(std::move(resources));
  // The new resource list is empty, so the current font must be listed again even if an earlier
  // page created it. This also sets currentFontName_, which BeginText needs.
  SelectFont(*resources_.back());
  return 0;
}

int OPDFDocumentWriter::EndPage() {
  if (!pageOpen_) return -1;
  pageOpen_ = 0;
  if (contents_.empty()) return -1;
  OPDFPageContentObject& content = *contents_.back();
  // Compression comes before the length object is made, because /Length counts the stored bytes,
  // not the original ones.
  if (compressContents_) {
    content.filters.push_back(kFilterFlate);
    std::vector<uint8_t> packed;
    OCompressor::CompressBytes(content.data, packed);
    content.data.swap(packed);
  }
  content.lengthObject = NewSizeObject(static_cast<int>(content.data.size()));
  return 0;
}

// Keeps a stream's byte count in an object of its own; the stream's dictionary refers to it by the
// returned number.
int OPDFDocumentWriter::NewSizeObject(int value) {
  const int number = ++objectCounter_;
  lengths_.push_back(factory_.CreateSize(number, value));
  return number;
}

// Size, scaling and underline do not reach the font object, so settings that differ only in those
// share one object.
void OPDFDocumentWriter::FillFontObject(OPDFFontObject& font) const {
  font.subtype = "/Type1";
  font.baseFont = GetBaseFontName(fontSettings_);
  font.encoding = 0;
  font.firstChar = 30;
  font.lastChar = 255;
}

// Finds or creates the font object for the current settings, lists it once in the given resources
// and makes its name current. The number 0 of the temporary object is never registered or written.
void OPDFDocumentWriter::SelectFont(OPDFResourceObject& resources) {
  OPDFFontObject wanted(0);
  FillFontObject(wanted);
  for (const auto& font : fonts_) {
    if (!FontObjectsEqual(*font, wanted)) continue;
    bool listed = false;
    for (const ResourceEntry& e : resources.fonts)
      listed = listed || (e.name == font->resourceName && e.number == font->objectNumber);
    if (!listed) resources.fonts.push_back({font->resourceName, font->objectNumber});
    currentFontName_ = font->resourceName;
    return;
  }
  // The name follows from the fonts registered so far: after two of them the next is /F3.
  const int number = ++objectCounter_;
  auto font = factory_.CreateFont(number, "/F" + std::to_string(fonts_.size() + 1), 0);
  resources.fonts.push_back({font->resourceName, number});
  FillFontObject(*font);
  currentFontName_ = font->resourceName;
  fonts_.push_back(std::move(font));
}

int OPDFDocumentWriter::SetFontSettings(const OPDFFontSettings& s) {
  if (FontSettingsEqual(s, fontSettings_)) return 0;
  const OPDFFontSettings previous = fontSettings_;
  fontSettings_ = s;
  // Size and scaling are operands of Tf and Tz, so only a changed face needs SelectFont. It has to
  // run before the text below is built, which uses currentFontName_.
  const bool faceChanged = s.family != previous.family || s.bold != previous.bold || s.italic != previous.italic ||
                           s.underline != previous.underline;
  if (faceChanged && !resources_.empty()) SelectFont(*resources_.back());
  // The open string is closed and shown, the new state is set, and another string is opened, so
  // AppendShownText can simply carry on.
  if (textOpen_) {
    pendingText_ +=
        ") Tj\n" + currentFontName_ + " " + std::to_string(s.size) + " Tf\n" + std::to_string(s.scaling) + " Tz\n(";
  }
  return 0;
}

// Negative coordinates become 0. Moving from (102, 693) to (102, 600) inside a text block writes
// "-102 -693 Td" and then "102 600 Td". Outside a block the position is just kept for BeginText.
int OPDFDocumentWriter::SetTextPosition(int x, int y) {
  if (x == textX_ && y == textY_) return 0;
  const int px = textX_;
  const int py = textY_;
  textX_ = std::max(x, 0);
  textY_ = std::max(y, 0);
  if (textOpen_) {
    // Td moves relative to the line start, so go back to the origin first.
    pendingText_ += ") Tj\n" + std::to_string(-px) + " " + std::to_string(-py) + " Td\n" + std::to_string(textX_) +
                    " " + std::to_string(textY_) + " Td\n(";
  }
  return 0;
}

int OPDFDocumentWriter::SetLeading(int leading) {
  if (leading == leading_) return 0;
  leading_ = leading;
  if (textOpen_) pendingText_ += ") Tj\n" + std::to_string(leading) + " TL\n(";
  return 0;
}

// Ends with an open parenthesis. Until EndText, pendingText_ stays inside a literal string between
// calls, and the other text methods depend on that.
int OPDFDocumentWriter::BeginText() {
  if (!pageOpen_ || textOpen_) return -1;
  textOpen_ = 255;
  pendingText_ = "BT\n" + currentFontName_ + " " + std::to_string(fontSettings_.size) + " Tf\n" +
                 std::to_string(fontSettings_.scaling) + " Tz\n" + std::to_string(leading_) + " TL\n";
  if (textX_ != 0 || textY_ != 0) pendingText_ += "0 0 Td\n";
  pendingText_ += std::to_string(textX_) + " " + std::to_string(textY_) + " Td\n(";
  return 0;
}

int OPDFDocumentWriter::NextLine() {
  if (!textOpen_) return -1;
  pendingText_ += ") Tj\nT*(";
  // T* moves down by the leading, and textY_ must follow or SetTextPosition would undo the wrong
  // distance: 693 with a leading of 15 becomes 678.
  textY_ -= leading_;
  return 0;
}

// The bytes land unchanged inside a PDF literal string, so backslashes and unbalanced parentheses
// must arrive already escaped.
int OPDFDocumentWriter::AppendShownText(const std::string& bytes) {
  if (!textOpen_) return -1;
  pendingText_ += bytes;
  return 0;
}

// Needs the page still open, so it has to be called before EndPage.
int OPDFDocumentWriter::EndText() {
  if (!pageOpen_ || !textOpen_) return -1;
  textOpen_ = 0;
  pendingText_ += ") Tj\nET\n";
  if (contents_.empty()) return -1;
  std::vector<uint8_t>& data = contents_.back()->data;
  data.insert(data.end(), pendingText_.begin(), pendingText_.end());
  pendingText_.clear();
  return 0;
}

// Writes straight to the content stream. A rectangle drawn between BeginText and EndText therefore
// lands ahead of that text block, not inside it, where PDF allows no path operators.
int OPDFDocumentWriter::DrawRect(int x, int y, int width, int height) {
  if (!pageOpen_ || contents_.empty()) return -1;
  const std::string ops = "\n" + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " +
                          std::to_string(height) + " re\nS\n";
  std::vector<uint8_t>& data = contents_.back()->data;
  data.insert(data.end(), ops.begin(), ops.end());
  return 0;
}

int OPDFDocumentWriter::AddImage(const PdfImageRect& r, const OImage& image, int quality) {
  if (!pageOpen_ || resources_.empty() || contents_.empty()) return -1;
  ImageEncodeParams params;
  // A quality outside 1 to 100, including 0, is replaced by 100.
  params.jpegQuality = static_cast<int16_t>(quality >= 1 && quality <= 100 ? quality : 100);
  std::vector<uint8_t> jpeg;
  if (encoder_->EncodeImage(&image, jpeg, kEncodeJpeg, &params) != 0 || jpeg.empty()) return -1;
  // The colour space follows what the JPEG really holds.
  const int components = JpegComponentCount(jpeg);
  int colourSpace;
  if (components == 1) {
    colourSpace = kColourSpaceGray;
  } else if (components == 3) {
    colourSpace = kColourSpaceRgb;
  } else if (components == 4) {
    colourSpace = kColourSpaceCmyk;
  } else {
    return -1;
  }
  // Only a picture that encoded is registered: no object without data.
  OPDFResourceObject& resources = *resources_.back();
  const int number = ++objectCounter_;
  auto object = factory_.CreateImage(number, "/Img" + std::to_string(images_.size() + 1), 0);
  resources.xObjects.push_back({object->resourceName, number});
  // The procedure set names grayscale pictures ImageB and colour ones ImageC; a page with both
  // kinds gets both flags.
  if (colourSpace == kColourSpaceGray) {
    resources.procImageB = 255;
  } else {
    resources.procImageC = 255;
  }
  object->width = image.width;
  object->height = image.height;
  object->bitsPerComponent = 8;
  object->colourSpace = colourSpace;
  object->filters.push_back(kFilterDct);
  object->data.swap(jpeg);
  // Name and length are copied out here because the move below leaves object empty.
  const std::string name = object->resourceName;
  const int length = static_cast<int>(object->data.size());
  images_.push_back(std::move(object));
  images_.back()->lengthObject = NewSizeObject(length);

  // PDF paints an image into a unit square. The second cm scales it, the first shifts it into
  // place, and q and Q keep both from affecting later drawing. Left and right columns both count:
  // 10 to 109 is a width of 100.
  const std::string ops = "q\n1 0 0 1 " + std::to_string(r.left) + " " + std::to_string(r.bottom) + " cm\n" +
                          std::to_string(std::abs(r.right - r.left + 1)) + " 0 0 " +
                          std::to_string(std::abs(r.bottom - r.top + 1)) + " 0 0 cm\n" + name + " Do\nQ\n";
  std::vector<uint8_t>& data = contents_.back()->data;
  data.insert(data.end(), ops.begin(), ops.end());
  return 0;
}

void OPDFDocumentWriter::FreeObjects() {
  catalog_.reset();
  pageTree_.reset();
  docInfo_.reset();
  pages_.clear();
  contents_.clear();
  resources_.clear();
  fonts_.clear();
  images_.clear();
  lengths_.clear();
  registry_.clear();
}

// The object counter starts over and the page tree is gone, so BeginPage fails until BeginDocument
// has run again.
void OPDFDocumentWriter::Reset() {
  FreeObjects();
  pageOpen_ = 0;
  textOpen_ = 0;
  headerText_ = "%PDF-1.4";
  objectCounter_ = 0;
  outputOffset_ = 0;
  xrefOffset_ = 0;
  pageSettings_ = OPDFPageSettings();
  fontSettings_ = OPDFFontSettings();
  textX_ = 102;
  textY_ = 693;
  leading_ = 15;
}

// An object's number is normally its index, so the first test finds it directly; the loop covers a
// registry in another order. An unregistered number changes nothing.
void OPDFDocumentWriter::SetRegistryOffset(int number, int64_t offset) {
  if (number >= 0 && number < static_cast<int>(registry_.size()) && registry_[number].number == number) {
    registry_[number].offset = offset;
    return;
  }
  for (RegistryEntry& e : registry_)
    if (e.number == number) e.offset = offset;
}

void OPDFDocumentWriter::WriteObject(const OPDFObject& object) {
  std::string text;
  object.Write(text);
  // The table needs the position of the object's first byte, so it is recorded before
  // outputOffset_ moves on.
  SetRegistryOffset(object.objectNumber, outputOffset_);
  outputOffset_ += static_cast<int64_t>(text.size());
  AppendOutput(text);
}

// The object's text is split at the placeholder and the raw bytes go in between, so large streams
// need not be copied into the text. The offset grows by all three parts, without the placeholder.
void OPDFDocumentWriter::WriteStreamObject(const OPDFObject& object, const char* placeholder,
                                           const std::vector<uint8_t>& bytes) {
  std::string text;
  object.Write(text);
  SetRegistryOffset(object.objectNumber, outputOffset_);
  const std::string marker = placeholder;
  const size_t at = text.find(marker);
  const std::string before = text.substr(0, at);
  const std::string after = at == std::string::npos ? std::string() : text.substr(at + marker.size());
  outputOffset_ += static_cast<int64_t>(before.size() + bytes.size() + after.size());
  AppendOutput(before);
  AppendOutput(bytes.data(), bytes.size());
  AppendOutput(after);
}

bool OPDFDocumentWriter::WriteLengthObject(int number) {
  if (lengths_.empty()) return true;
  for (const auto& length : lengths_) {
    if (length && length->objectNumber == number) {
      WriteObject(*length);
      return true;
    }
  }
  return false;
}

void OPDFDocumentWriter::SortObjectLists() {
  // Null entries sort to the front, which keeps this a valid ordering for stable_sort.
  auto byNumber = [](const auto& a, const auto& b) {
    if (!a || !b) return !a && b;
    return a->objectNumber < b->objectNumber;
  };
  std::stable_sort(pages_.begin(), pages_.end(), byNumber);
  std::stable_sort(contents_.begin(), contents_.end(), byNumber);
  std::stable_sort(resources_.begin(), resources_.end(), byNumber);
  std::stable_sort(fonts_.begin(), fonts_.end(), byNumber);
  std::stable_sort(images_.begin(), images_.end(), byNumber);
  std::stable_sort(lengths_.begin(), lengths_.end(), byNumber);
}

// Each page is followed by its content, length, resources, fonts and pictures. On a mismatch it
// returns false, and what was written up to then stays in output_.
bool OPDFDocumentWriter::AssemblePdfFile() {
  if (!catalog_ || !docInfo_ || !pageTree_) return false;
  SortObjectLists();
  WriteObject(*catalog_);
  WriteObject(*docInfo_);
  WriteObject(*pageTree_);
  if (pageTree_->count != static_cast<int>(pages_.size())) return false;
  if (contents_.size() != pages_.size() || resources_.size() != pages_.size()) return false;
  for (size_t i = 0; i < pages_.size(); ++i) {
    const OPDFPageObject& page = *pages_[i];
    // Kids were added in the order of page numbers, so after sorting, page i must be kid i.
    if (i >= pageTree_->kids.size() || pageTree_->kids[i] != page.objectNumber) return false;
    WriteObject(page);
    const OPDFPageContentObject& content = *contents_[i];
    WriteStreamObject(content, kPageContentPlaceholder, content.data);
    if (content.lengthObject != 0 && !WriteLengthObject(content.lengthObject)) return false;
    const OPDFResourceObject& resources = *resources_[i];
    WriteObject(resources);
    for (const ResourceEntry& entry : resources.fonts) {
      // A font made for this page was numbered after the page itself; a lower number means it was
      // reused. Pictures need no such test, as AddImage creates a new object each time.
      if (entry.number < page.objectNumber) continue;  // written with an earlier page
      auto it = std::find_if(fonts_.begin(), fonts_.end(),
                             [&](const auto& f) { return f && f->objectNumber == entry.number; });
      if (it == fonts_.end()) return false;
      WriteObject(**it);
    }
    for (const ResourceEntry& entry : resources.xObjects) {
      auto it = std::find_if(images_.begin(), images_.end(),
                             [&](const auto& m) { return m && m->objectNumber == entry.number; });
      if (it == images_.end()) return false;
      WriteStreamObject(**it, kImageContentPlaceholder, (*it)->data);
      if ((*it)->lengthObject != 0 && !WriteLengthObject((*it)->lengthObject)) return false;
    }
  }
  // Taken before the table is appended, because startxref must point at its first byte.
  xrefOffset_ = outputOffset_;
  std::string text;
  FormatXrefTable(registry_, text);
  outputOffset_ += static_cast<int64_t>(text.size());
  AppendOutput(text);
  FormatTrailer(catalog_->objectNumber, docInfo_->objectNumber, static_cast<int>(registry_.size()), xrefOffset_, text);
  outputOffset_ += static_cast<int64_t>(text.size());
  AppendOutput(text);
  return true;
}

int OPDFDocumentWriter::Save() {
  // A page still open has no length object yet: its file would be broken.
  if (pageOpen_ || textOpen_) return -1;
  if (!AssemblePdfFile()) return -1;
  // The trailer ends with a line break, so the end mark gets its own line. No offset is needed
  // after it, so outputOffset_ stays put.
  AppendOutput("%%EOF");
  return 0;
}

}  // namespace ocr
