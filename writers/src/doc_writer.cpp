// The Word document as a whole: the compound file and its streams, the FIB,
// the fixed blocks (CompObj, style sheet, document properties, associated
// strings, piece table), the summary property sets and the sequence that
// writes everything when the document ends.
#include "writers/doc_writer.h"

#include <climits>
#include <cstring>
#include <new>

#include "platform/compound_file.h"
#include "platform/files.h"
#include "platform/property_set.h"
#include "platform/text_codec.h"
#include "doc_bytes.h"

namespace {

// Collects a Word document in memory and turns it into a compound file when it ends. BeginDocument
// resets all state, checks the target folder and seeds the table stream with the style sheet; the
// other calls then fill text stories, fonts, anchors and drawings. EndDocument lays the text out
// first, then formatting, pictures and tables, because each step records offsets that depend on
// what was appended before. Those offsets gather in fib_, which is copied over the reserved start
// of the document stream just before WriteFile hands the streams over. A size overflow or a lack
// of memory makes EndDocument return false, and the state is reset either way.
constexpr std::size_t kFibSize = 898;

// Overwrites two bytes in place, unlike Append16, so the vector must already reach at + 2; fib_
// gets its full size before the first call.
void Put16(std::vector<std::uint8_t>& v, std::size_t at, std::uint16_t x) {
  v[at] = static_cast<std::uint8_t>(x);
  v[at + 1] = static_cast<std::uint8_t>(x >> 8);
}
void Put32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(x >> (8 * i));
}
using doc_bytes::Append16;
using doc_bytes::Append32;
// The + 1 copies the terminating zero too, which the length prefixes in CompObjBlock count.
void AppendString(std::vector<std::uint8_t>& v, const char* s) {
  v.insert(v.end(), s, s + std::strlen(s) + 1);
}
// Rounds up to a multiple of 512 with zero bytes: 898 becomes 1024, while 1024 and 0 stay as they
// are.
void PadTo512(std::vector<std::uint8_t>& v) { v.resize((v.size() + 511) / 512 * 512, 0); }

// The CompObj stream of a Word document (106 bytes).
std::vector<std::uint8_t> CompObjBlock() {
  // WriteFile sets the same 16 bytes as the class of the root storage; change both together.
  static const std::uint8_t kWordClass[16] = {0x06, 0x09, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                              0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
  std::vector<std::uint8_t> v;
  Append16(v, 0x0001);
  Append16(v, 0xFFFE);
  Append32(v, 0x00000A03);
  Append32(v, 0xFFFFFFFF);
  v.insert(v.end(), kWordClass, kWordClass + 16);
  for (const char* s : {"Microsoft Word Document", "MSWordDoc", "Word.Document.8"}) {
    Append32(v, static_cast<std::uint32_t>(std::strlen(s) + 1));
    AppendString(v, s);
  }
  Append32(v, 0x71B239F4);
  v.resize(v.size() + 12, 0);
  return v;
}

// Writes a 16-bit character count without the terminator, the characters widened to 16 bits, then
// a zero: "Normal" takes 2 + 12 + 2 = 16 bytes. Widening byte by byte suits ASCII names only.
void AppendXstz(std::vector<std::uint8_t>& v, const char* name) {
  Append16(v, static_cast<std::uint16_t>(std::strlen(name)));
  for (const char* p = name; *p; ++p) Append16(v, static_cast<unsigned char>(*p));
  Append16(v, 0);
}

// The style sheet: "Normal" (istd 0) and "Default Paragraph Font" (istd 10)
// in 15 slots (158 bytes).
std::vector<std::uint8_t> StyleSheet() {
  // The total length is repeated as the literal 158 at the end of WriteTableStream, so a change to
  // any style here must be carried over there.
  std::vector<std::uint8_t> v;
  Append16(v, 18);  // cbStshi
  for (std::uint16_t w : {15, 10, 1, 91, 15, 2, 0, 0, 0}) Append16(v, w);
  // A style's number is its place in this sequence, so unused slots must still be written, as a
  // zero length.
  for (int istd = 0; istd < 15; ++istd) {
    if (istd == 0) {
      // Counts the bytes after this word: 10 for the five words, 16 for the name, 4 for the
      // paragraph part and 18 for the character part make 48. The same number appears again among
      // the five words.
      Append16(v, 48);
      for (std::uint16_t w : {0x4000, 0xFFF1, 0x0002, 48, 0x140C}) Append16(v, w);
      AppendXstz(v, "Normal");
      Append16(v, 2);  // paragraph UPX: istd 0, no sprms
      Append16(v, 0);
      Append16(v, 16);  // character UPX
      AppendSprm16(v, 0x485F, 0x0401);
      AppendSprm16(v, 0x486D, 0x0409);
      AppendSprm16(v, 0x4873, 0x0409);
      AppendSprm16(v, 0x4874, 0x0409);
    } else if (istd == 10) {
      // Again the bytes that follow: 10 for the words, 48 for the 22-character name and 2 for the
      // empty part make 60.
      Append16(v, 60);
      for (std::uint16_t w : {0x4041, 0xFFF2, 0x00A1, 60, 0x0D0C}) Append16(v, w);
      AppendXstz(v, "Default Paragraph Font");
      Append16(v, 0);  // empty character UPX
    } else {
      Append16(v, 0);
    }
  }
  return v;
}

// Document properties (500 bytes).
std::vector<std::uint8_t> DocumentProperties() {
  std::vector<std::uint8_t> v(500, 0);
  // Pairs of byte offset and value; offsets not listed stay zero, and each must be below 500.
  static const std::pair<int, std::uint8_t> kBytes[] = {
      {0, 0x22},   {2, 0x04},   {5, 0x08},   {6, 0x88},   {7, 0x18},   {9, 0xF0},   {10, 0xD0},  {11, 0x02},
      {14, 0x68},  {15, 0x01},  {20, 0x1B},  {21, 0x64},  {22, 0xE8},  {23, 0x86},  {24, 0x1B},  {25, 0x64},
      {26, 0xE8},  {27, 0x86},  {32, 0x02},  {42, 0x03},  {46, 0x01},  {48, 0x01},  {52, 0x04},  {54, 0x03},
      {56, 0x01},  {64, 0x03},  {68, 0x01},  {70, 0x01},  {74, 0x01},  {82, 0x21},  {83, 0x03},  {85, 0xF0},
      {86, 0x10},  {90, 0x03},  {400, 0xA5}, {401, 0x06}, {402, 0xC0}, {403, 0x07}, {404, 0x78}, {406, 0x78},
      {408, 0x83}, {410, 0x12}, {426, 0x03}, {430, 0x03}, {494, 0x02}};
  for (const auto& b : kBytes) v[static_cast<std::size_t>(b.first)] = b.second;
  return v;
}


}  // namespace

DocWriter::DocWriter() { ResetState(); }

// Writes a document still open, as its result would otherwise be lost; whether that succeeded
// cannot be reported from here.
DocWriter::~DocWriter() {
  if (open_) EndDocument();
}

// Puts every per-document member back to its start value; the constructor, BeginDocument and
// EndDocument rely on it. clock_ is left alone, so a clock set once serves later documents too. A
// new per-document member must be reset here or it leaks into the next document.
void DocWriter::ResetState() {
  open_ = false;
  path_.clear();
  // Swapping with an empty vector gives the memory back, which clear() would not promise.
  std::vector<std::uint8_t>().swap(wordDocument_);
  std::vector<std::uint8_t>().swap(table_);
  std::vector<std::uint8_t>().swap(data_);
  fib_.assign(kFibSize, 0);
  Put16(fib_, 0, 0xA5EC);
  Put16(fib_, 2, 0x00C1);
  Put16(fib_, 4, 0x0047);
  Put16(fib_, 6, 0x0409);
  Put16(fib_, 10, 0x1200);
  Put16(fib_, 12, 0x00BF);
  fib_[19] = 0x10;
  Put32(fib_, 24, 1024);
  // The block counts fix the layout: 14 words from offset 34 end at 62, 22 double words from 64
  // end at 152, and 93 pairs of 8 bytes from 154 end at 898, which is kFibSize.
  Put16(fib_, 32, 14);
  Put16(fib_, 34, 0x6A62);
  Put16(fib_, 36, 0x6A62);
  Put16(fib_, 38, 0xD98E);
  Put16(fib_, 40, 0xD98E);
  Put16(fib_, 60, 0x0409);
  Put16(fib_, 62, 22);
  Put32(fib_, 68, 0x0001B3EC);
  Put32(fib_, 72, 0x0001B3EC);
  Put32(fib_, 108, 0x000FFFFF);
  Put32(fib_, 120, 0x000FFFFF);
  Put32(fib_, 132, 0x000FFFFF);
  Put16(fib_, 152, 93);
  const platform::Clock& clock = clock_ ? *clock_ : platform::GetClock();
  fibTime_ = platform::UnixMicrosecondsToFileTime(clock.WallMicroseconds());
  // This pair holds no offset and length but the low and high half of the 64-bit time.
  SetFibPair(87, static_cast<std::uint32_t>(fibTime_), static_cast<std::uint32_t>(fibTime_ >> 32));
  fonts_.clear();
  currentFont_ = 0;
  format_ = MSWordCharFormat();
  formatLink_.clear();
  hasFormatLink_ = formatSet_ = false;
  chpBins_.clear();
  papBins_.clear();
  sections_.clear();
  anchors_.clear();
  textBoxes_.clear();
  mainFields_.clear();
  textBoxFields_.clear();
  bookmarks_.clear();
  bookmarkEnds_.clear();
  bookmarkIndex_.clear();
  pageWidth_ = pageHeight_ = 0;
  group_ = GroupState();
  outerGroups_.clear();
  cellGroups_.clear();
  openLink_.clear();
  linkOpen_ = fieldOpen_ = fieldSeparated_ = false;
  inTextBox_ = false;
  nestedBoxes_ = 0;
  pendingBox_ = PendingBox();
  boxEntry_ = TextBoxEntry();
  boxStartCount_ = 0;
  inTable_ = rowOpen_ = cellOpen_ = false;
  tableLeft_ = tableTop_ = cellCount_ = rowCount_ = 0;
  rowCells_.clear();
  cellParagraphStory_ = -1;
  cellParagraphEnd_ = -1;
  story_ = kMainStory;
  textStartFc_ = totalCp_ = 0;
  title_.clear(), subject_.clear(), keywords_.clear(), author_.clear(), creator_.clear();
  hasTitle_ = hasSubject_ = hasKeywords_ = hasAuthor_ = hasCreator_ = false;
  created_ = 0;
  pageCounter_ = 0;
  tooLarge_ = false;
  for (DocWriterText& story : stories_) story.Clear();
  drawing_.Reset();
}

// Stores where structure k lies in the table stream and how long it is. Pair 33, for example, has
// its offset at 154 + 264 = 418 and its length at 422. The parameters are size_t so that a value
// too big for the field is noticed before the cast cuts it.
void DocWriter::SetFibPair(int k, std::size_t fc, std::size_t lcb) {
  // Table stream offsets and lengths are 32-bit fields.
  if (fc > UINT32_MAX || lcb > UINT32_MAX) Overflow();
  Put32(fib_, 154 + 8 * static_cast<std::size_t>(k), static_cast<std::uint32_t>(fc));
  Put32(fib_, 158 + 8 * static_cast<std::size_t>(k), static_cast<std::uint32_t>(lcb));
}

// Takes a byte offset into the FIB, not a pair number as SetFibPair does.
void DocWriter::SetFib32(std::size_t offset, std::uint32_t value) { Put32(fib_, offset, value); }

// Returns false, with no document open, when the path is null or empty, names a directory, or lies
// in a folder that does not exist. A document still open is finished first, since the reset would
// discard it.
bool DocWriter::BeginDocument(const char16_t* outputPath, int /*optionBits*/) {
  if (open_) EndDocument();
  ResetState();
  if (!outputPath || !*outputPath) return false;
  path_ = platform::Utf16ToPath(outputPath);
  // The file itself is written at the end; its folder must exist now.
  const std::size_t slash = path_.rfind('/');
  // "a.doc" gives ".", "/a.doc" gives "/" and "/x/a.doc" gives "/x"; without the middle case a
  // file in the root would yield an empty folder name.
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path_.substr(0, slash);
  if (platform::IsDirectory(path_) || !platform::IsDirectory(folder)) {
    ResetState();
    return false;
  }
  const platform::Clock& clock = clock_ ? *clock_ : platform::GetClock();
  created_ = platform::UnixMicrosecondsToFileTime(clock.WallMicroseconds());
  // The style sheet must be the first thing in the table stream: its FIB pairs are written with a
  // fixed offset of 0.
  table_ = StyleSheet();
  // Keeps room at the front for the FIB, whose contents are known only in EndDocument.
  wordDocument_.assign(kFibBlockSize, 0);
  // The three fonts every document starts with.
  Font times;
  times.flags = 0x16;
  times.weight = 400;
  times.charset = 204;
  const std::uint8_t timesPanose[10] = {2, 2, 6, 3, 5, 4, 5, 2, 3, 4};
  std::memcpy(times.panose, timesPanose, 10);
  times.usb[0] = 0x00007A87, times.usb[1] = 0x80000000, times.usb[2] = 8;
  times.csb[0] = 0xFF;
  times.name = u"Times New Roman";
  Font symbol;
  symbol.flags = 0x10;
  symbol.weight = 400;
  symbol.charset = 2;
  symbol.usb[1] = 0x10000000;
  symbol.csb[0] = 0x80000000;
  symbol.name = u"Symbol";
  // Copies weight, character set and signature fields from times, so this must follow their
  // assignment; only what differs is set below.
  Font arial = times;
  arial.flags = 0x26;
  const std::uint8_t arialPanose[10] = {2, 11, 6, 4, 2, 2, 2, 2, 2, 4};
  std::memcpy(arial.panose, arialPanose, 10);
  arial.name = u"Arial";
  fonts_ = {times, symbol, arial};
  open_ = true;
  return true;
}

// As with the four setters below, null keeps the earlier value, and the flag tells an empty string
// from one never given. BeginDocument clears both, so these calls count only after it.
void DocWriter::SetCreator(const char16_t* creator) {
  if (creator) creator_ = creator, hasCreator_ = true;
}
void DocWriter::SetKeywords(const char16_t* keywords) {
  if (keywords) keywords_ = keywords, hasKeywords_ = true;
}
void DocWriter::SetAuthor(const char16_t* author) {
  if (author) author_ = author, hasAuthor_ = true;
}
void DocWriter::SetSubject(const char16_t* subject) {
  if (subject) subject_ = subject, hasSubject_ = true;
}
void DocWriter::SetTitle(const char16_t* title) {
  if (title) title_ = title, hasTitle_ = true;
}

bool DocWriter::IsWithinLimits() { return drawing_.IsWithinLimits(); }
void DocWriter::SetCellPadding(int, int, int, int) {}

// Joins all stories into one run of text behind the FIB and records their lengths. EndDocument may
// call it twice, so it first cuts the stream back to the FIB block instead of appending to earlier
// output.
void DocWriter::WriteStories() {
  if (stories_[kTextBoxStory].GetCount() > 0) CloseTextBoxStory();
  wordDocument_.resize(kFibBlockSize);
  PadTo512(wordDocument_);
  textStartFc_ = static_cast<std::int32_t>(wordDocument_.size());
  std::int64_t all = 0;
  for (const DocWriterText& story : stories_) all += story.GetCount();
  // True when a story other than the main one has text. The closing mark is then added under
  // kFinalMarkStory, before the total is taken, so that it is counted and written with the rest.
  if (stories_[kMainStory].GetCount() < all) {
    story_ = kFinalMarkStory;
    PageEnd(true);
    story_ = kMainStory;
  }
  // The order must match that of stories_; the step from 84 to 92 passes over one field, which
  // stays zero.
  static const std::size_t kCountOffsets[7] = {76, 80, 84, 92, 96, 100, 104};
  for (int k = 0; k < 7; ++k) SetFib32(kCountOffsets[k], static_cast<std::uint32_t>(stories_[k].GetCount()));
  std::int64_t total = 0;
  for (DocWriterText& story : stories_) {
    // Character positions and file offsets are 32-bit fields.
    if (total + story.GetCount() > INT32_MAX / 2) {
      Overflow();
      return;
    }
    // Tells the story where it starts in the joined text: after a main story of 100 characters the
    // next one starts at 100.
    story.Rebase(static_cast<std::int32_t>(total));
    story.WriteText(wordDocument_);
    total += story.GetCount();
  }
  totalCp_ = static_cast<std::int32_t>(total);
  // Taken before the padding, so the recorded end is that of the text itself.
  SetFib32(28, static_cast<std::uint32_t>(wordDocument_.size()));
  PadTo512(wordDocument_);
}

void DocWriter::WriteTableStream() {
  // Runs `write` and records the stretch it appended to table_ under the given pair; a writer that
  // appends nothing gets length 0.
  auto block = [this](int pair, auto&& write) {
    const std::size_t fc = table_.size();
    write();
    SetFibPair(pair, fc, table_.size() - fc);
  };
  WriteDrawingTables();  // PlcftxbxTxt, PlcfTxbxBkd
  block(16, [&] { WriteFieldTable(mainFields_); });
  block(57, [&] { WriteFieldTable(textBoxFields_); });
  WriteBookmarkTables();
  block(6, [&] { WriteSectionTable(); });
  block(12, [&] { WriteBinTable(chpBins_); });
  block(13, [&] { WriteBinTable(papBins_); });
  block(50, [&] { drawing_.WriteWordContent(table_); });
  block(40, [&] {
    // Leaves only the lambda, so the pair is still set, with length 0.
    if (anchors_.empty()) return;
    // All positions come first, closed by the end of the text, then the 26-byte records: two
    // anchors take 3 * 4 + 2 * 26 = 64 bytes.
    for (const Anchor& a : anchors_) Append32(table_, static_cast<std::uint32_t>(a.cp));
    Append32(table_, static_cast<std::uint32_t>(totalCp_));
    for (const Anchor& a : anchors_) AppendSpa(table_, a.spa);
  });
  block(33, [&] {
    table_.push_back(2);  // clxt: Pcdt
    // One piece covers everything, as WriteStories laid the text out without gaps: two positions
    // of 4 bytes and a descriptor of 2 + 4 + 2 bytes make 16.
    Append32(table_, 16);
    Append32(table_, 0);
    Append32(table_, static_cast<std::uint32_t>(totalCp_));
    Append16(table_, 0x0050);
    Append32(table_, static_cast<std::uint32_t>(textStartFc_));  // fCompressed clear: UTF-16 text
    Append16(table_, 0);
  });
  block(15, [&] { WriteFontTable(); });
  block(31, [&] {
    const std::vector<std::uint8_t> dop = DocumentProperties();
    table_.insert(table_.end(), dop.begin(), dop.end());
  });
  block(32, [&] {
    Append16(table_, 0xFFFF);
    Append16(table_, 18);
    Append16(table_, 0);
    // Entries are found by their place, so the unused ones are written too, as a zero count.
    for (int i = 0; i < 18; ++i) {
      const std::u16string* s = i == 2 ? &title_ : i == 3 ? &subject_ : i == 4 ? &keywords_ : i == 6 ? &author_ : nullptr;
      // A string longer than its 16-bit count keeps what the count holds.
      const std::size_t n = s ? std::min<std::size_t>(s->size(), 0xFFFF) : 0;
      Append16(table_, static_cast<std::uint16_t>(n));
      for (std::size_t k = 0; k < n; ++k) Append16(table_, (*s)[k]);
    }
  });
  SetFibPair(0, 0, 158);
  SetFibPair(1, 0, 158);
}

// Builds the property sets and moves the streams into the compound file. The moves use up table_,
// wordDocument_ and data_, so it can run only once per document.
bool DocWriter::WriteFile() {
  platform::CompoundFileWriter file;
  static const std::uint8_t kWordClass[16] = {0x06, 0x09, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                              0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
  file.SetRootClassId(kWordClass);
  platform::PropertySetBuilder summary(platform::kFmtidSummaryInformation);
  const std::pair<std::uint32_t, const std::u16string*> strings[] = {
      {platform::kPidsiTitle, hasTitle_ ? &title_ : nullptr},
      {platform::kPidsiSubject, hasSubject_ ? &subject_ : nullptr},
      {platform::kPidsiAuthor, hasAuthor_ ? &author_ : nullptr},
      {platform::kPidsiKeywords, hasKeywords_ ? &keywords_ : nullptr}};
  // A null pointer marks a string that was never set; its property is then left out rather than
  // written empty.
  for (const auto& s : strings)
    if (s.second) summary.SetText(s.first, *s.second);
  summary.SetString(platform::kPidsiComments, "");
  summary.SetString(platform::kPidsiTemplate, "");
  summary.SetString(platform::kPidsiLastAuthor, "");
  summary.SetString(platform::kPidsiRevNumber, "1");
  if (hasCreator_) summary.SetText(platform::kPidsiAppName, creator_);
  summary.SetFileTime(platform::kPidsiEditTime, 0);
  // Both dates are the moment BeginDocument ran, not the moment of writing.
  summary.SetFileTime(platform::kPidsiCreateDtm, created_);
  summary.SetFileTime(platform::kPidsiLastSaveDtm, created_);
  summary.SetInt(platform::kPidsiPageCount, pageCounter_);
  summary.SetInt(platform::kPidsiWordCount, 0);
  summary.SetInt(platform::kPidsiCharCount, 0);
  summary.SetInt(platform::kPidsiDocSecurity, 0);
  platform::PropertySetBuilder docSummary(platform::kFmtidDocSummaryInformation);
  docSummary.SetString(platform::kPiddsiCompany, "");
  docSummary.SetInt(platform::kPiddsiLineCount, 0);
  docSummary.SetInt(platform::kPiddsiParCount, 0);

  // Readers that take the text from regular sectors only (antiword) need
  // the document stream out of the mini stream: past the last field it
  // stays at least 4096 bytes long.
  if (wordDocument_.size() < 4096) wordDocument_.resize(4096, 0);
  // After the first failure the && chain adds no further stream and never reaches WriteTo.
  bool ok = file.AddStream(u"\x0001" u"CompObj", CompObjBlock());
  ok = ok && file.AddStream(u"1Table", std::move(table_));
  ok = ok && file.AddStream(u"WordDocument", std::move(wordDocument_));
  // The Data stream exists only when a paragraph's properties went there.
  if (!data_.empty()) ok = ok && file.AddStream(u"Data", std::move(data_));
  ok = ok && file.AddStream(platform::kSummaryInformationName, summary.Build());
  ok = ok && file.AddStream(platform::kDocSummaryInformationName, docSummary.Build());
  return ok && file.WriteTo(path_);
}

// Returns true only when the whole file was written. The state is reset in any case, so a failed
// document cannot be tried again; without an open document the result is false.
bool DocWriter::EndDocument() {
  if (!open_) {
    ResetState();
    return false;
  }
  bool ok = false;
  try {
    WriteStories();
    // An empty document gets one closing page end, then the layout is repeated. tooLarge_ is
    // tested first because an early return from WriteStories leaves totalCp_ at 0, which would
    // look like an empty document.
    if (!tooLarge_ && totalCp_ == 0) {
      PageEnd(true);
      WriteStories();
    }
    if (!tooLarge_) {
      WriteCharacterPages();
      WriteParagraphPages();
      PadTo512(wordDocument_);
      for (DocWriterText& story : stories_) story.WriteSectionProperties(wordDocument_, *this);
      drawing_.WriteBlips(wordDocument_);
      // Every file offset of the document stream is a signed 32-bit field.
      if (wordDocument_.size() > INT32_MAX) Overflow();
      // The length can be recorded only once text, formatting and pictures are all in the stream.
      SetFib32(64, static_cast<std::uint32_t>(wordDocument_.size()));
      WriteTableStream();
      if (table_.size() > UINT32_MAX) Overflow();
      // Has to come after WriteTableStream, which still fills in pairs; later changes to fib_
      // would not reach the file.
      std::memcpy(wordDocument_.data(), fib_.data(), fib_.size());
      // Checked once more because the steps since the last test can overflow too; nothing is
      // written then.
      ok = !tooLarge_ && WriteFile();
    }
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  ResetState();
  return ok;
}
