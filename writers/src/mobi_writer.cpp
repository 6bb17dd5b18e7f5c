/*
 * Turns the page, paragraph, text and picture calls of a document into the HTML text of a
 * Mobipocket book and saves it. BeginDocument resets the state and writes the opening tags; later
 * calls add their markup to text_, while picture bytes go to a list of their own. SetCharFormat
 * only records the format, and WriteText opens the tags for it and keeps the matching close tags
 * in pendingCloseTags_ until the format changes or the paragraph ends. EndDocument closes the
 * markup, resolves page links, compresses the records and writes the file. Lost text or pictures
 * set contentLost_, and then no file is written.
 */
#include "writers/mobi_writer.h"

#include "platform/clock.h"
#include "platform/text_codec.h"
#include "writers/html_escape.h"
#include "writers/palmdoc_compress.h"

#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr const char* kPreamble[] = {"<html>", "<head>", "<guide>", "</guide>", "</head>", "<body>"};
constexpr const char* kClosing[] = {"<mbp:pagebreak/>", "</body>", "</html>"};

// Usable page height in twips that makes one em on a portrait page, and on a
// landscape or square one (29.88 em and 19.91 em of 12 points).
constexpr double kPortraitEmTwips = 7171.0;
constexpr double kLandscapeEmTwips = 4779.0;

std::u16string_view View(const char16_t* text) {
  return text == nullptr ? std::u16string_view() : std::u16string_view(text);
}

bool Contains(const char* text, const char* part) { return std::strstr(text, part) != nullptr; }

// The page number after the first 13 characters of a "bkm://bkmpage" link:
// leading white space and one sign allowed, 0 when no digit follows.
int PageNumberOfLink(const char* link) {
  if (std::strlen(link) < 13) return 0;
  const char* p = link + 13;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // The cap after each digit keeps value * 10 + 9 far inside a long long, however many digits
  // follow.
  long long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > INT_MAX) value = INT_MAX;  // names no page either way
  }
  return static_cast<int>(negative ? -value : value);
}

// to_chars writes a point as the decimal sign in any locale, which the style and size attributes
// need; snprintf would follow the locale.
std::string Fixed(double value, int decimals) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return std::string(buffer, result.ptr);
}

// The book's name and the EXTH strings are read as plain UTF-8 (the header
// says so): an HTML entity there would be shown as it is spelt. Control
// characters become spaces, as they do in the text.
std::string PlainUtf8(std::u16string_view text) {
  std::u16string plain(text);
  for (char16_t& unit : plain)
    if (unit < 0x20 || unit == 0x7F) unit = u' ';
  return platform::Utf16ToUtf8(plain);
}

// The longest head of a UTF-8 title that fits `limit` bytes without cutting
// a character in two.
std::string CutAtCharacterBoundary(std::string text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // text[cut] is the first byte left out. While it is a continuation byte, the cut moves back to
  // the lead byte, so the whole character goes: three ASCII letters and a two-byte character with
  // limit 4 leave the three letters.
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  return text;
}

// Two missing links are equal, and a missing link differs from an empty one, which is why hasB is
// passed beside the string.
bool SameLink(const char* a, bool hasB, const std::string& b) {
  if (a == nullptr || !hasB) return (a == nullptr) == !hasB;
  return b == a;
}

}  // namespace

MobiWriter::MobiWriter(MobiProfile profile) : profile_(profile), random_(platform::TimeSeed()) {}

// The pointer is kept and used again in BeginDocument, so the clock has to live at least until
// then. Reseeding makes the book's id depend on this clock too.
void MobiWriter::SetClock(const platform::Clock* clock) {
  clock_ = clock;
  random_ = platform::WinRand(clock ? static_cast<std::uint32_t>(clock->WallMicroseconds() / 1000000)
                                    : platform::TimeSeed());
}

// A document still open is finished and written here, but the result is lost; call EndDocument to
// learn whether the file was saved.
MobiWriter::~MobiWriter() { EndDocument(); }

// Clears what an earlier book left, so one writer can make several in turn. The title and the EXTH
// records are reset as well, so their setters must be called after this.
bool MobiWriter::BeginDocument(const char16_t* outputPath, int optionBits) {
  documentOpen_ = true;
  paragraphClosed_ = true;
  title_ = "Unknown";
  outputPath_ = std::u16string(View(outputPath));
  text_.Clear();
  compressed_.clear();
  contentLost_ = false;
  pictures_.clear();
  pageStarts_.clear();
  pendingCloseTags_.clear();
  formatChanged_ = false;
  exth_.clear();

  noPictures_ = (optionBits & kOptionNoPictures) != 0;
  noHyperlinks_ = (optionBits & kOptionNoHyperlinks) != 0;
  noFormatting_ = (optionBits & kOptionNoFormatting) != 0;
  // Page links need their targets resolved over the whole text; the plug-in,
  // which compresses records as they fill, writes none.
  noPageLinks_ = profile_ == MobiProfile::kOcrPlugin;

  creationTime_ = static_cast<std::uint32_t>((clock_ ? *clock_ : platform::GetClock()).WallMicroseconds() / 1000000);
  std::uint32_t id = 0;
  // Four remainders of 0 to 254 form a number in base 255, at most 255^4 - 1 = 4228250624, which
  // fits 32 bits.
  for (int k = 0; k < 4; ++k) id = id * 255 + static_cast<std::uint32_t>(random_.Next() % 255);
  uniqueId_ = id;

  for (const char* piece : kPreamble) AppendText(piece);
  return true;
}

bool MobiWriter::EndDocument() {
  if (!documentOpen_) return true;
  // Cleared before writing, so neither a second call nor the destructor tries a failed book again.
  documentOpen_ = false;
  bool written = false;
  // AppendText catches its own failures, but Finish, the compression and the gathering of the
  // book's parts allocate memory too.
  try {
    written = WriteBookFile();
  } catch (const std::bad_alloc&) {
    written = false;
  }
  pictures_.clear();
  pictures_.shrink_to_fit();
  return written;
}

bool MobiWriter::WriteBookFile() {
  // Close what the last page left open so the markup stays balanced.
  if (!paragraphClosed_) {
    EndParagraph(false);
  } else if (!pendingCloseTags_.empty()) {
    // Text written outside a paragraph can leave its tags open although no paragraph is.
    AppendText(pendingCloseTags_);
    pendingCloseTags_.clear();
  }
  for (const char* piece : kClosing) AppendText(piece);
  // The order matters: Finish puts the last record into the list where ResolvePageLinks looks, and
  // the digits must be in place before compression, as the book takes only the compressed records.
  text_.Finish();
  if (!noPageLinks_) text_.ResolvePageLinks(pageStarts_);
  CompressFinishedRecords();
  if (contentLost_) return false;

  MobiBook book;
  book.databaseName = MobiDatabaseName(outputPath_);
  book.creationTime = creationTime_;
  book.uniqueId = uniqueId_;
  book.fullName = CutAtCharacterBoundary(title_, kMobiMaxFullNameLength);
  // The book states its text length in 32 bits.
  if (text_.length() > 0xFFFFFFFFu) return false;
  book.textLength = static_cast<std::uint32_t>(text_.length());
  book.exth = exth_;
  book.textRecords = std::move(compressed_);
  compressed_.clear();
  book.pictures = std::move(pictures_);
  pictures_.clear();
  return SaveMobiBook(book, platform::Utf16ToPath(outputPath_));
}

void MobiWriter::AppendText(std::string_view s) {
  // Out of memory, the book would lose text: it is then not written at all.
  try {
    text_.Append(s);
    if (profile_ == MobiProfile::kOcrPlugin) CompressFinishedRecords();
  } catch (const std::bad_alloc&) {
    contentLost_ = true;
  }
}

// Record k of the text becomes entry k of compressed_, so the size of compressed_ is the index of
// the next record to do. The record still being filled is not in the list and is left alone.
// Emptied records keep their place, or the indexes would no longer match.
void MobiWriter::CompressFinishedRecords() {
  std::vector<std::string>& records = text_.records();
  while (compressed_.size() < records.size()) {
    std::string& record = records[compressed_.size()];
    std::vector<std::uint8_t> bytes;
    if (!PalmDocCompress(reinterpret_cast<const std::uint8_t*>(record.data()), record.size(),
                         bytes)) {
      // The entry is still pushed below, so the loop moves on instead of trying this record
      // forever.
      contentLost_ = true;
    }
    compressed_.push_back(std::move(bytes));
    // The plug-in keeps only the compressed form; the converter keeps the
    // text of the last book until the next one begins.
    if (profile_ == MobiProfile::kOcrPlugin) std::string().swap(record);
  }
}

// Only the part after the last space is kept, so "Sample Tool" gives "Tool", and a name without a
// space adds no record. Each character is cut to its low byte.
void MobiWriter::SetCreator(const char16_t* creator) {
  const std::u16string_view text = View(creator);
  const std::size_t space = text.rfind(u' ');
  if (space == std::u16string_view::npos) return;
  creator_.clear();
  for (const char16_t u : text.substr(space + 1)) creator_ += static_cast<char>(u & 0xFF);
  AddMobiExthRecord(exth_, kExthPublisher, creator_);
}

void MobiWriter::SetKeywords(const char16_t*) {}

void MobiWriter::SetAuthor(const char16_t* author) {
  author_ = PlainUtf8(View(author));
  AddMobiExthRecord(exth_, kExthAuthor, author_);
}

void MobiWriter::SetSubject(const char16_t* subject) {
  subject_ = PlainUtf8(View(subject));
  AddMobiExthRecord(exth_, kExthSubject, subject_);
}

// Kept at full length here; WriteBookFile cuts it to the limit of the header.
void MobiWriter::SetTitle(const char16_t* title) { title_ = PlainUtf8(View(title)); }

// No limit is tracked while writing; trouble shows in the result of EndDocument.
bool MobiWriter::IsWithinLimits() { return true; }

void MobiWriter::BeginPage(int width, int height, int, int topMargin, int, int bottomMargin) {
  // The position in this list is the page number that links use, counted from 0 in the order of
  // the BeginPage calls.
  pageStarts_.push_back(text_.length());
  pageWidth_ = width;
  // A page 12240 wide and 15840 high with margins of 1440 has 12960 usable, so the scale is 12960
  // / 7171 = 1.807.
  const double usable = static_cast<double>(height) - topMargin - bottomMargin;
  // A page without usable height keeps the scale of the page before.
  if (usable > 0) emScale_ = usable / (height > width ? kPortraitEmTwips : kLandscapeEmTwips);
}

void MobiWriter::EndPage(bool) {}
// Paths, line and fill styles and drawn text shapes add nothing to the book.
void MobiWriter::BeginPath() {}
void MobiWriter::EndPath(bool, const char*) {}
void MobiWriter::MoveTo(int, int) {}
void MobiWriter::LineTo(int, int) {}
void MobiWriter::CurveTo(int, int, int, int, int, int) {}
void MobiWriter::ClosePath() {}

void MobiWriter::SetCharFormat(const MSWordCharFormat* format) {
  if (noFormatting_ || format == nullptr) return;
  const MSWordCharFormat& f = *format;
  // Compares just what WriteText turns into tags or letter case, so a change of font name alone
  // does not break the open run.
  formatChanged_ = f.size != format_.size || f.bold != format_.bold ||
                   f.italic != format_.italic || f.underline != format_.underline ||
                   f.strike != format_.strike || f.smallCaps != format_.smallCaps ||
                   f.allCaps != format_.allCaps || f.subscript != format_.subscript ||
                   f.superscript != format_.superscript ||
                   !SameLink(f.link, formatHasLink_, formatLink_);
  format_ = f;
  formatHasLink_ = f.link != nullptr;
  formatLink_ = formatHasLink_ ? f.link : "";
  format_.link = nullptr;  // the copy in formatLink_ stands for it
}

bool MobiWriter::BeginParagraph(const MSWordParagraphFormat*) {
  // Paragraphs do not nest, so one left open is ended first.
  if (!paragraphClosed_) EndParagraph(false);
  AppendText("<p>");
  paragraphClosed_ = false;
  return true;
}

void MobiWriter::EndParagraph(bool) {
  // The run's tags were opened inside the paragraph and have to close before it does.
  if (!pendingCloseTags_.empty()) {
    AppendText(pendingCloseTags_);
    pendingCloseTags_.clear();
  }
  // The no-break space gives even a paragraph without text some content.
  AppendText("&nbsp;</p>");
  paragraphClosed_ = true;
}

void MobiWriter::FlushTags(std::string& tags) {
  AppendText(tags);
  tags.clear();
}

bool MobiWriter::OpenAnchor(const char* link, std::string& tags) {
  if (link == nullptr || noHyperlinks_) return false;
  if (!Contains(link, "bkm://")) {
    tags += "<a href=\"" + MobiEscapeAttribute(link) + "\">";
    return true;
  }
  if (!Contains(link, "bkmpage") || noPageLinks_) return false;
  tags += "<a ";
  // The marker records its offset at the moment it is added, so all markup that precedes it must
  // already be in the text. Afterwards tags holds only what follows the marker.
  FlushTags(tags);
  try {
    text_.AppendPageLinkMarker(PageNumberOfLink(link));
  } catch (const std::bad_alloc&) {
    contentLost_ = true;
  }
  tags += ">";
  return true;
}

void MobiWriter::WriteText(const char16_t* text) {
  std::u16string_view raw = View(text);
  if (noFormatting_) {
    AppendText(html::EscapeText(raw));
    return;
  }
  // Case changes come before escaping so entity names keep their case, and
  // apply to every piece of the run, also text that joins an open run.
  std::u16string cased;
  if (format_.allCaps == 1 || format_.smallCaps == 1) {
    cased = format_.allCaps == 1 ? MobiToUpperText(raw) : std::u16string(raw);
    if (format_.smallCaps == 1) cased = MobiToLowerText(cased);
    // raw now views cased, which therefore has to outlive this block.
    raw = cased;
  }
  const std::string escaped = html::EscapeText(raw);
  // An open run in the same format just takes the text. After a paragraph ended nothing is
  // pending, so the tags are opened anew even for an unchanged format.
  if (!pendingCloseTags_.empty() && !formatChanged_) {
    AppendText(escaped);
    return;
  }
  if (formatChanged_) {
    AppendText(pendingCloseTags_);
    pendingCloseTags_.clear();
  }

  std::string tags;
  std::string closing;
  const struct {
    int flag;
    const char* open;
    const char* close;
  } styles[] = {{format_.bold, "<b>", "</b>"},          {format_.italic, "<i>", "</i>"},
                {format_.underline, "<u>", "</u>"},     {format_.strike, "<strike>", "</strike>"},
                {format_.subscript, "<sub>", "</sub>"}, {format_.superscript, "<sup>", "</sup>"}};
  for (const auto& style : styles) {
    if (style.flag == 1) {
      tags += style.open;
      // Inserting at the front closes the tags in reverse order: bold and italic open as b, i and
      // close as i, b.
      closing.insert(0, style.close);
    }
  }
  if (OpenAnchor(formatHasLink_ ? formatLink_.c_str() : nullptr, tags)) closing.insert(0, "</a>");
  if (format_.size > 0) {
    // Size 12 counts as 100.0 percent, so size 10 gives 83.3.
    tags += "<span style=\"font-size: " + Fixed(format_.size * 100.0 / 12.0, 1) + "%;\">";
    closing.insert(0, "</span>");
  }
  pendingCloseTags_ = closing;
  AppendText(tags + escaped);
}

int MobiWriter::BeginTextBox(const MSWordTextBox*) { return 1; }
void MobiWriter::EndTextBox() {}

int MobiWriter::InsertPicture(const MSWordPicture* picture, const char* link) {
  if (noPictures_ || picture == nullptr || picture->dataLength <= 0 || picture->data == nullptr) {
    return 0;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(picture->data);
  try {
    // The bytes are copied, so the caller's buffer is not needed after the call.
    pictures_.emplace_back(bytes, bytes + picture->dataLength);
  } catch (const std::bad_alloc&) {
    contentLost_ = true;
    return 0;
  }
  char name[16];
  // The picture is already in the list, so numbering starts at 00001.
  std::snprintf(name, sizeof name, "%05zu", pictures_.size());

  std::string tags = "<div";
  if (pageWidth_ > 0) {
    const double centre = picture->left + (picture->right - picture->left) * 0.5;
    // The picture's centre decides its alignment: on a page 12000 wide, a centre below 4000 stays
    // left, one up to 8000 is centred, and one beyond goes right.
    const double third = pageWidth_ / 3.0;
    if (centre < third) {
      tags += ">";
    } else if (centre <= 2 * third) {
      tags += " align=\"center\">";
    } else {
      tags += " align=\"right\">";
    }
  } else {
    tags += ">";
  }
  const bool anchored = OpenAnchor(link, tags);
  // The em in points; 0.05 turns twips into points. At scale 1.807 an em is 21.69 points, so a
  // picture 1440 twips high gets 72 / 21.69 = 3.320 em.
  const double em = emScale_ * 12;
  tags += std::string("<img recindex=\"") + name + "\" alt=\"\" ";
  tags += " height=\"" + Fixed((picture->bottom - picture->top) * 0.05 / em, 3) + "em\" width=\"" +
          Fixed((picture->right - picture->left) * 0.05 / em, 3) + "em\" ";
  tags += " />";
  if (anchored) tags += "</a>";
  tags += "</div>";
  AppendText(tags);
  return 0;
}

void MobiWriter::InsertTextShape(int, int, int, int, const MSWordCharFormat*, int, int,
                                 const char16_t*, const char*) {}
void MobiWriter::SetLineStyle(int, int, int, int, int, bool, COLORREF, int) {}
void MobiWriter::SetFillStyle(bool, COLORREF, int, int, int, int, const void*, int) {}

// Tables, rows and cells map directly onto tags; the arguments of these calls are not used.
void MobiWriter::BeginTable(int, int) { AppendText("<table border=\"1\" cellspacing=\"0\">"); }
void MobiWriter::EndTable() { AppendText("</table>"); }
void MobiWriter::BeginRow() { AppendText("<tr>"); }
void MobiWriter::EndRow(int, bool) { AppendText("</tr>"); }
void MobiWriter::BeginCell() { AppendText("<td>"); }
void MobiWriter::EndCell(const MSWordTableCell*) { AppendText("</td>"); }
void MobiWriter::SetCellPadding(int, int, int, int) {}
void MobiWriter::BeginGroup(int, int, int, int) {}
void MobiWriter::EndGroup() {}
