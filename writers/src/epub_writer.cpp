// EpubWriter: the book's life cycle, chapters, package files and archive.
#include "writers/epub_writer.h"

#include <cerrno>
#include <string_view>

#include "epub_package.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/guid.h"
#include "platform/text_codec.h"
#include "writers/epub_markup.h"
#include "zip_archive.h"

namespace {

// Counted in bytes of body lines. Going past it only marks the chapter full; the break waits for
// EndPage, so a chapter can run over the limit by the rest of its page.
constexpr std::size_t kChapterLimit = 60000;
// Usable page heights that map to the full screen height of a reader.
constexpr double kUprightScaleHeight = 7171.0;
constexpr double kLandscapeScaleHeight = 4779.0;

// ResetBook compares the .dropcap line by its whole text, so a change to it here must be made
// there too.
const char* const kConverterStylesheet[] = {
    "/*Tarnwick CSS File*/",
    ".sgc-1 {text-align: center}",
    ".sgc-2 {text-align: right}",
    ".uline {text-decoration: underline}",
    ".strike {text-decoration: line-through}",
    ".italic {font-style: italic}",
    ".bold {font-weight: bold}",
    ".dropcap {float: left}",
};

std::string WideToNarrowEscaped(const char16_t* text) {
  return html::EscapeText(text ? std::u16string_view(text) : std::u16string_view());
}

}  // namespace

EpubWriter::EpubWriter(EpubProfile profile) : profile_(profile) {}

// A book left open is still finished and packed, but its result is lost.
EpubWriter::~EpubWriter() {
  if (bookOpen_) EndDocument();
}

// BeginDocument runs this first, so a title, author or subject set before it is lost. version_ is
// not reset and carries over from an earlier SetCreator.
void EpubWriter::ResetBook() {
  chapters_.clear();
  pictures_.clear();
  body_.clear();
  bodySize_ = 0;
  chapterFull_ = false;
  styleTable_.clear();
  title_ = "Unknown";
  author_.clear();
  subject_.clear();
  identifier_.clear();
  pageWidth_ = pageHeight_ = 0;
  pageScale_ = 1.0;

  currentFormat_ = MSWordCharFormat();
  currentLink_.clear();
  formatChanged_ = false;
  paragraphOpen_ = false;
  nothingWritten_ = false;
  closingTags_.clear();
  openingTags_.clear();
  leaderEnd_.clear();
  leaderCount_ = 0;
  leaderStart_ = 0;
  closedParagraphs_ = 0;
  newPage_ = false;
  firstParagraphOfPage_ = false;
  endedWithPeriod_ = false;
  lastChar_ = 0;
  lastClosedInTextBox_ = false;
  savedParagraphFormat_ = MSWordParagraphFormat();

  inTextBox_ = false;
  boxTextLength_ = 0;
  boxTop_ = boxLineSpacing_ = 0;
  paragraphRecords_.clear();
  reopened_ = false;
  tables_.clear();

  stylesheet_.clear();
  for (const char* line : kConverterStylesheet) {
    // The OCR plug-in's book has no drop caps, so no rule for them.
    if (!IsConverter() && std::string_view(line) == ".dropcap {float: left}") continue;
    stylesheet_.push_back(line);
  }
}

// A private folder in the temporary folder for the chapters until they are
// packed; removed with the book's end. Its name carries the process id, so
// that the folder of a converter killed outright goes with the next book.
bool EpubWriter::CreateWorkFolder() {
  workFolder_.emplace(platform::TempFolder::ForThisProcess("__epub-"));
  return workFolder_->ok() && platform::CreateDirectories(WorkFolder() + "/META-INF") &&
         platform::CreateDirectories(WorkFolder() + "/OEBPS/Text");
}

bool EpubWriter::BeginDocument(const char16_t* outputPath, int optionBits) {
  if (bookOpen_ || !outputPath || !*outputPath) return false;
  ResetBook();
  outputPath_ = platform::Utf16ToPath(outputPath);
  picturesOff_ = (optionBits & kOptionNoPictures) != 0;
  hyperlinksOff_ = (optionBits & kOptionNoHyperlinks) != 0;
  formattingOff_ = (optionBits & kOptionNoFormatting) != 0;

  // The registry form of a GUID without its braces.
  const std::string guid = platform::Utf16ToCp1252(platform::GuidToString(newGuid_ ? newGuid_() : platform::NewGuid(), true));
  // The form is 38 characters with braces and 36 without. Anything under 3 would leave nothing
  // between the braces, and below 2 the subtraction would wrap.
  if (guid.size() < 3) return false;
  identifier_ = guid.substr(1, guid.size() - 2);

  // The container does not depend on the book's content, so it is written at once; the stylesheet
  // and the package lists wait for EndDocument, when chapters, pictures and styles are known.
  if (!CreateWorkFolder() || !WriteWorkFile("META-INF/container.xml", epub::ContainerXml())) {
    DiscardWorkFolder();
    return false;
  }
  bookOpen_ = true;
  return true;
}

bool EpubWriter::WriteWorkFile(const std::string& relativePath, const std::string& text) {
  // Without a folder the path would start at the root, so nothing is written.
  if (WorkFolder().empty()) return false;
  // The parts are synced once, inside the book, when the book is committed.
  return platform::WriteScratchFile(WorkFolder() + "/" + relativePath, epub::ToCrLf(text));
}

void EpubWriter::DiscardWorkFolder() { workFolder_.reset(); }

const std::string& EpubWriter::WorkFolder() const {
  static const std::string kNone;
  return workFolder_ ? workFolder_->path() : kNone;
}

void EpubWriter::AppendToBody(std::string line) {
  bodySize_ += line.size();
  body_.push_back(std::move(line));
  // The mark stays set even if lines are removed later; FlushChapter and ResetBook clear it.
  if (bodySize_ > kChapterLimit) chapterFull_ = true;
}

// Later lines move down by one, so a caller must remove from the end or correct its stored
// indexes, such as openingLine_ and the lineIndex of paragraph records.
void EpubWriter::RemoveBodyLine(std::size_t index) {
  if (index >= body_.size()) return;
  bodySize_ -= body_[index].size();
  body_.erase(body_.begin() + static_cast<std::ptrdiff_t>(index));
}

void EpubWriter::InsertBodyLine(std::size_t index, std::string line) {
  if (index > body_.size()) index = body_.size();
  bodySize_ += line.size();
  body_.insert(body_.begin() + static_cast<std::ptrdiff_t>(index), std::move(line));
}

// Chapters are named by how many came before: content0.xhtml, then content1.xhtml. When the write
// fails, the body, the count and the full mark stay, so a later call tries again under the same
// name.
bool EpubWriter::FlushChapter() {
  const std::string name = "content" + std::to_string(chapters_.size()) + ".xhtml";
  if (!WriteWorkFile("OEBPS/Text/" + name, epub::ChapterXhtml(title_, version_, body_))) return false;
  chapters_.push_back(name);
  body_.clear();
  bodySize_ = 0;
  // A count of zero stops ApplyPageJoin from joining the next page to a paragraph that went out
  // with this chapter.
  closedParagraphs_ = 0;
  chapterFull_ = false;
  return true;
}

bool EpubWriter::PackArchive() {
  epub::ZipArchive archive;
  const std::time_t stamp =
      static_cast<std::time_t>((clock_ ? *clock_ : platform::GetClock()).WallMicroseconds() / 1000000);
  static const char kMimetype[] = "application/epub+zip";
  if (!archive.Create(outputPath_, stamp)) return false;
  // EPUB wants mimetype as the first entry; the size leaves out the string's final zero byte.
  bool ok = archive.AddMemory("mimetype", kMimetype, sizeof kMimetype - 1) &&
            archive.AddFolder("META-INF") && archive.AddFolder("OEBPS") &&
            (pictures_.empty() || archive.AddFolder("OEBPS/Images")) &&
            archive.AddFolder("OEBPS/Text");
  const char* const kPackageFiles[] = {"META-INF/container.xml", "OEBPS/content.opf",
                                       "OEBPS/toc.ncx", "OEBPS/Text/stylesheet.css"};
  for (const char* file : kPackageFiles) {
    ok = ok && archive.AddFile(file, WorkFolder() + "/" + file);
  }
  for (const std::string& chapter : chapters_) {
    const std::string name = "OEBPS/Text/" + chapter;
    ok = ok && archive.AddFile(name, WorkFolder() + "/" + name);
  }
  for (const Picture& picture : pictures_) {
    if (picture.bytes.empty()) continue;
    ok = ok && archive.AddMemory("OEBPS/Images/" + picture.name, picture.bytes.data(),
                                 picture.bytes.size());
  }
  if (!ok) {
    archive.Discard();
    return false;
  }
  return archive.Close();
}

bool EpubWriter::EndDocument() {
  if (!bookOpen_) return false;
  // Cleared first, so that neither a second call nor the destructor writes the book again after a
  // failure.
  bookOpen_ = false;

  // A book stopped in mid-paragraph still gets well-formed chapters.
  if (paragraphOpen_) EndParagraph(false);

  std::string stylesheet;
  for (const std::string& line : stylesheet_) stylesheet += line + "\n";
  std::vector<epub::PackageItem> items;
  for (const Picture& picture : pictures_) items.push_back({picture.name, picture.type});

  // The order matters: the flush adds the last chapter to the list that content.opf and toc.ncx
  // are built from, and packing reads the finished files. The flush runs even for an empty body,
  // so a finished book has at least one chapter.
  bool ok = FlushChapter() && WriteWorkFile("OEBPS/Text/stylesheet.css", stylesheet) &&
            WriteWorkFile("OEBPS/content.opf",
                          epub::ContentOpf(identifier_, title_, author_, subject_, chapters_, items)) &&
            WriteWorkFile("OEBPS/toc.ncx", epub::TocNcx(identifier_, title_, chapters_)) &&
            PackArchive();

  pictures_.clear();
  pictures_.shrink_to_fit();
  // Why the book could not be written (errno) is kept through the cleaning
  // up, for the caller to name.
  const int error = errno;
  // Copied, because WorkFolder() returns a reference into the object that is about to go. A folder
  // still there afterwards turns the result to false, even when the archive was written.
  const std::string folder = WorkFolder();
  DiscardWorkFolder();
  if (platform::PathExists(folder)) ok = false;
  errno = error;
  return ok;
}

void EpubWriter::SetCreator(const char16_t* creator) {
  if (!creator) return;
  const std::u16string_view text(creator);
  // With "Some Tool 4.2" the version is "4.2". A name without a space leaves the earlier version
  // in place.
  const std::size_t space = text.rfind(u' ');
  if (space == std::u16string_view::npos) return;
  // The version is the text after the last space, one byte per unit; it is
  // escaped like the other metadata so the chapters stay well-formed.
  std::u16string low;
  // Only the low byte survives: U+0142 becomes 0x42, the letter B.
  for (char16_t unit : text.substr(space + 1)) low += char16_t(unit & 0xFF);
  version_ = html::EscapeText(low);
}

void EpubWriter::SetKeywords(const char16_t*) {}
void EpubWriter::SetAuthor(const char16_t* author) { author_ = WideToNarrowEscaped(author); }
void EpubWriter::SetSubject(const char16_t* subject) { subject_ = WideToNarrowEscaped(subject); }
void EpubWriter::SetTitle(const char16_t* title) { title_ = WideToNarrowEscaped(title); }
bool EpubWriter::IsWithinLimits() { return true; }

void EpubWriter::BeginPage(int width, int height, int leftMargin, int topMargin,
                           int rightMargin, int bottomMargin) {
  (void)leftMargin;
  (void)rightMargin;
  pageWidth_ = width;
  pageHeight_ = height;
  // A page without usable height keeps the previous scale rather than
  // dividing by zero or flipping picture sizes negative.
  const double usable = double(height) - topMargin - bottomMargin;
  if (usable > 0) {
    // An upright page 8000 high with margins of 400 and 429 has 7171 usable, a scale of 1. Half
    // that usable height gives 0.5, and InsertPicture then writes the same picture twice as large
    // in em.
    pageScale_ = usable / (height > width ? kUprightScaleHeight : kLandscapeScaleHeight);
  }
  // ApplyDropCap searches these records by height on the page, so those of the page before must
  // not match.
  paragraphRecords_.clear();
  // BeginParagraph passes this on as firstParagraphOfPage_, which makes the next WriteText
  // consider a page join.
  newPage_ = true;
}

void EpubWriter::EndPage(bool) {
  // Until the book ends, chapters break only here, between pages. The paragraph is closed first to
  // balance its tags, and a failed flush keeps the body for the next try.
  if (!chapterFull_) return;
  if (paragraphOpen_) EndParagraph(false);
  FlushChapter();
}

// The book has no drawings.
void EpubWriter::BeginPath() {}
void EpubWriter::EndPath(bool, const char*) {}
void EpubWriter::MoveTo(int, int) {}
void EpubWriter::LineTo(int, int) {}
void EpubWriter::CurveTo(int, int, int, int, int, int) {}
void EpubWriter::ClosePath() {}
void EpubWriter::InsertTextShape(int, int, int, int, const MSWordCharFormat*, int, int,
                                 const char16_t*, const char*) {}
void EpubWriter::SetLineStyle(int, int, int, int, int, bool, COLORREF, int) {}
void EpubWriter::SetFillStyle(bool, COLORREF, int, int, int, int, const void*, int) {}
void EpubWriter::SetCellPadding(int, int, int, int) {}
void EpubWriter::BeginGroup(int, int, int, int) {}
void EpubWriter::EndGroup() {}
