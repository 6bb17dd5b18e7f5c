// The workbook's life cycle, its record stream and the globals substream
// with the shared string table; the file is a compound file with the
// "Workbook" stream and the summary properties.
#include "writers/excel_writer.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "excel_bytes.h"
#include "platform/compound_file.h"
#include "platform/files.h"
#include "platform/property_set.h"
#include "platform/text_codec.h"

using namespace excel_bytes;

namespace {

// The telephone country code of the user's locale, as spreadsheet programs
// keep it in the COUNTRY record; 1 when the locale names none.
unsigned UserCountryCode() {
  unsigned code = 1;
  // The empty name selects the locale set in the environment. If it cannot be loaded, the default
  // code stands.
  locale_t user = newlocale(LC_TELEPHONE_MASK, "", static_cast<locale_t>(0));
  if (!user) return code;
  // The text is copied because the returned pointer may not be used after freelocale.
  const std::string prefix = nl_langinfo_l(_NL_TELEPHONE_INT_PREFIX, user);
  freelocale(user);
  // Five digits at most keep the sum below from overflowing; "49" gives 49, while "99999" passes
  // the loop but exceeds 16 bits and falls back to 1.
  if (prefix.empty() || prefix.size() > 5) return code;
  unsigned value = 0;
  for (char c : prefix) {
    if (c < '0' || c > '9') return code;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value <= 65535 ? value : code;
}


}  // namespace

ExcelWriter::ExcelWriter() { ResetState(); }

// Destroying the writer with a document open still finishes it and writes its file.
ExcelWriter::~ExcelWriter() { EndDocument(); }

// Brings the writer back to its state before any document. The notices_ list is left alone on
// purpose of the order in EndDocument, so notices can still be fetched after a document has ended;
// leftOut_ is cleared, so its counts must be turned into notices first.
void ExcelWriter::ResetState() {
  open_ = false;
  path_.clear();
  // Swapping with an empty vector releases the memory, which clear() would keep.
  std::vector<std::uint8_t>().swap(stream_);
  title_.clear(), subject_.clear(), keywords_.clear(), author_.clear(), creator_.clear();
  created_ = 0;
  // Sizes are in twips, 1440 to the inch: a page of 8 by 11 inches with margins of one inch.
  pageWidth_ = 11520, pageHeight_ = 15840;
  leftMargin_ = topMargin_ = rightMargin_ = bottomMargin_ = 1440;
  paragraph_.reset();
  textBox_.reset();
  font_ = 0;
  drawing_.Reset();
  fonts_.clear();
  sheets_.clear();
  strings_.clear();
  sstPositions_.clear();
  stringIndex_.clear();
  xfs_.clear();
  formats_.clear();
  stringReferences_ = 0;
  inTable_ = false;
  cellText_.reset();
  cellAlignment_ = -1;
  spaceWidth_ = indent_ = spacing_ = 0;
  table_.reset();
  sheet_.reset();
  yOffset_ = 0;
  tooManyRows_ = false;
  page_ = 0;
  leftOut_.clear();
  sheetsShared_ = false;
  oneSheet_ = sheetPerTable_ = noShapes_ = false;
  gridFromTables_ = writePictures_ = true;
}

bool ExcelWriter::BeginDocument(const char16_t* outputPath, int optionBits) {
  // A document still open is finished and written before the new one starts, even if the new path
  // is then refused.
  EndDocument();
  if (!outputPath || !*outputPath) return false;
  path_ = platform::Utf16ToPath(outputPath);
  // The file itself is written at the end; its folder must exist now.
  const std::size_t slash = path_.rfind('/');
  // "a.xls" gives ".", "/a.xls" gives "/" and "/tmp/a.xls" gives "/tmp".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path_.substr(0, slash);
  if (platform::IsDirectory(path_) || !platform::IsDirectory(folder)) {
    ResetState();
    return false;
  }
  open_ = true;
  // Notices of the previous document are lost here, so they have to be taken before the next
  // successful start.
  notices_.clear();
  const platform::Clock& clock = clock_ ? *clock_ : platform::GetClock();
  created_ = platform::UnixMicrosecondsToFileTime(clock.WallMicroseconds());
  AddDefaultFormats();
  font_ = 0;
  oneSheet_ = optionBits & kExcelOneSheet;
  writePictures_ = !(optionBits & kOptionNoPictures);
  gridFromTables_ = !(optionBits & kExcelNoGridFromTables);
  noShapes_ = optionBits & kExcelNoShapes;
  sheetPerTable_ = optionBits & kExcelSheetPerTable;
  // One sheet per table overrides the other options: shapes, pictures and the grid from tables are
  // all switched off.
  if (sheetPerTable_) noShapes_ = true, gridFromTables_ = false, writePictures_ = false;
  return true;
}

// Returns true only if a document was open and its file was written. Running out of memory is
// caught and reported as false, which also matters because the destructor calls this method. The
// state is reset whatever the result.
bool ExcelWriter::EndDocument() {
  bool ok = false;
  if (open_) {
    try {
      // A workbook with rows cut off at the limit would be a wrong copy of
      // the document: nothing is written.
      ok = !tooManyRows_ && WriteFile();
    } catch (const std::bad_alloc&) {
      ok = false;
    }
    // Must come before ResetState, which discards the counts.
    TellLeftOut();
  }
  ResetState();
  return ok;
}

// Appends a record with its 4-byte header and splits a body longer than kMaxRecordBody. The first
// piece carries the id and the following ones 0x003C, so a body 10 bytes over the limit ends in a
// continuation of 10 bytes. The cuts ignore the content; data that may not be cut anywhere has to
// be split by the caller, as WriteSst does.
void ExcelWriter::WriteRecord(std::uint16_t id, const std::uint8_t* data, std::size_t length) {
  // An empty body still produces a header, which is how WriteEmptyRecord works with a null
  // pointer.
  if (length == 0) {
    Add16(stream_, id), Add16(stream_, 0);
    return;
  }
  if (!data) return;
  std::size_t done = 0;
  while (done < length) {
    const std::size_t piece = std::min<std::size_t>(length - done, kMaxRecordBody);
    Add16(stream_, done == 0 ? id : 0x003C);
    Add16(stream_, static_cast<unsigned>(piece));
    stream_.insert(stream_.end(), data + done, data + done + piece);
    done += piece;
  }
}

void ExcelWriter::WriteShortRecord(std::uint16_t id, std::uint16_t value) {
  std::vector<std::uint8_t> body;
  Add16(body, value);
  WriteRecord(id, body);
}

void ExcelWriter::WriteEmptyRecord(std::uint16_t id) { WriteRecord(id, nullptr, 0); }

void ExcelWriter::WriteBof(std::uint16_t type) {
  std::vector<std::uint8_t> body;
  Add16(body, 0x0600), Add16(body, type), Add16(body, 3515), Add16(body, 1996);
  Add32(body, 0xC9), Add32(body, 6);
  WriteRecord(0x0809, body);
}

// Takes ownership of the text and returns its index, or -1 for none or empty, the value a cell
// uses for no content. Repeated text is dropped in favour of the stored one: adding "A", "B", "A"
// returns 0, 1, 0 and leaves 2 strings with 3 references.
int ExcelWriter::AddSharedString(std::unique_ptr<ExcelWorksheetRichTextString> text) {
  if (!text || text->GetCount() == 0) return -1;
  ++stringReferences_;
  std::u16string key = text->Key();
  const auto found = stringIndex_.find(key);
  if (found != stringIndex_.end()) return found->second;
  const int index = static_cast<int>(strings_.size());
  strings_.push_back(std::move(text));
  // Keeps one position per string; WriteSst fills them in.
  sstPositions_.emplace_back();
  stringIndex_.emplace(std::move(key), index);
  return index;
}

// Writes the string table and splits it by hand, because a cut may not fall inside a string's
// header, a two-byte character or a font run. Every flush happens at or below kMaxRecordBody, so
// WriteRecord makes no cuts of its own. The positions noted on the way are needed by WriteExtSst.
void ExcelWriter::WriteSst() {
  std::vector<std::uint8_t> record;
  std::uint16_t id = 0x00FC;
  std::uint32_t recordStart = GetStreamSize();
  // Ends the current record; whatever follows goes into a continuation, whose start is noted for
  // the string positions.
  const auto flush = [&]() {
    WriteRecord(id, record);
    record.clear();
    id = 0x003C;
    recordStart = GetStreamSize();
  };
  // Total uses come first, then the number of distinct strings.
  Add32(record, stringReferences_);
  Add32(record, static_cast<std::uint32_t>(strings_.size()));
  std::vector<std::uint8_t> bytes;
  for (std::size_t s = 0; s < strings_.size(); ++s) {
    const ExcelWorksheetRichTextString& text = *strings_[s];
    bytes.resize(static_cast<std::size_t>(text.Serialize(nullptr)));
    text.Serialize(bytes.data());
    const bool wide = text.IsWide();
    // Two bytes of length, one of flags and two of run count. The run count is present only for
    // non-empty text, which AddSharedString guarantees.
    const std::size_t header = 5;  // every stored string is rich
    const std::size_t charBytes = static_cast<std::size_t>(text.GetCount()) * (wide ? 2 : 1);
    if (record.size() + header > kMaxRecordBody) flush();
    // The 4 added bytes are the record header: the first string follows the two counts at 8 + 4 =
    // 12.
    sstPositions_[s] = {recordStart, static_cast<std::uint16_t>(record.size() + 4)};
    record.insert(record.end(), bytes.begin(), bytes.begin() + header);
    std::size_t at = header, left = charBytes;
    while (record.size() + left > kMaxRecordBody) {
      std::size_t fit = kMaxRecordBody - record.size();
      // With 7 bytes free, wide text takes only 6, so that no character is split.
      if (wide) fit &= ~static_cast<std::size_t>(1);
      record.insert(record.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    bytes.begin() + static_cast<std::ptrdiff_t>(at + fit));
      at += fit, left -= fit;
      flush();
      // Characters continued in a new record need the width flag again at its start. This byte
      // counts towards the record size, which the loop condition then takes into account.
      record.push_back(wide ? 1 : 0);
    }
    record.insert(record.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                  bytes.begin() + static_cast<std::ptrdiff_t>(at + left));
    at += left;
    // What remains after the characters are the font runs, 4 bytes each.
    left = bytes.size() - at;
    while (record.size() + left > kMaxRecordBody) {
      // Cuts fall between runs: 10 free bytes take two runs. Unlike characters, continued runs get
      // no flag byte in front.
      const std::size_t fit = (kMaxRecordBody - record.size()) / 4 * 4;
      record.insert(record.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    bytes.begin() + static_cast<std::ptrdiff_t>(at + fit));
      at += fit, left -= fit;
      flush();
    }
    record.insert(record.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
  }
  if (!record.empty()) WriteRecord(id, record);
}

// Writes an index with the position of every per-th string, using what WriteSst recorded, so it
// has to run after it.
void ExcelWriter::WriteExtSst() {
  const std::size_t n = strings_.size();
  const std::size_t q = n / 128;
  // The step is at least 8 and grows with the table to keep the index short: 1000 strings use 8
  // and give 125 entries, 2000 use 16 and again give 125.
  const std::size_t per = q <= 7 ? 8 : q > 65533 ? 65535 : q + 1;
  std::vector<std::uint8_t> body;
  Add16(body, static_cast<unsigned>(per));
  for (std::size_t i = 0; i < n; i += per) {
    // The first value is the position in the whole stream, the second the position within the
    // record, header included.
    Add32(body, sstPositions_[i].recordOffset + sstPositions_[i].inRecord);
    Add16(body, sstPositions_[i].inRecord);
    Add16(body, 0);
  }
  WriteRecord(0x00FF, body);
}

void ExcelWriter::WriteDrawingGroup() {
  OfficeDrawingMemFile file;
  drawing_.WriteDrawingGroup(file);
  const std::vector<std::uint8_t> bytes = file.Detach();
  // Without drawing data no record is written at all.
  if (!bytes.empty()) WriteRecord(0x00EB, bytes);
}

void ExcelWriter::WriteGlobals() {
  const int sheets = WorksheetCount();
  WriteBof(0x0005);
  WriteShortRecord(0x00E1, 1200);
  WriteShortRecord(0x00C1, 0);
  WriteEmptyRecord(0x00E2);
  std::vector<std::uint8_t> access = {6, 0, 0, 'N', 'a', 'm', 'e', '0', '1'};
  // Pads the field with spaces to a fixed 112 bytes.
  access.resize(112, 0x20);
  WriteRecord(0x005C, access);
  WriteShortRecord(0x0042, 1200);
  WriteShortRecord(0x0161, 0);
  if (sheets > 0) {
    std::vector<std::uint8_t> tabs;
    for (int i = 1; i <= sheets; ++i) Add16(tabs, static_cast<unsigned>(i));
    WriteRecord(0x013D, tabs);
  }
  WriteShortRecord(0x009C, 14);
  WriteShortRecord(0x0019, 0);
  WriteShortRecord(0x0012, 0);
  WriteShortRecord(0x0013, 0);
  WriteShortRecord(0x01AF, 0);
  WriteShortRecord(0x01BC, 0);
  std::vector<std::uint8_t> window;
  for (unsigned v : {120u, 60u, 19020u, 13170u, 0x0038u, 0u, 0u, static_cast<unsigned>(sheets), 600u}) Add16(window, v);
  WriteRecord(0x003D, window);
  WriteShortRecord(0x0040, 0);
  WriteShortRecord(0x008D, 0);
  WriteShortRecord(0x0022, 0);
  WriteShortRecord(0x000E, 1);
  WriteShortRecord(0x01B7, 0);
  WriteShortRecord(0x00DA, 0);
  WriteFonts();
  WriteFormats();
  WriteXfs();
  WriteRecord(0x0293, std::vector<std::uint8_t>{0x00, 0x80, 0x00, 0xFF});
  WriteShortRecord(0x0160, 1);
  for (int i = 0; i < sheets; ++i) {
    ExcelWorksheet& sheet = *Worksheet(i);
    // Skips the record header to reach the 32-bit zero at the start of the body. The sheet's
    // position is not known yet; BuildWorkbookStream fills it in once the sheets are written.
    sheet.boundSheetOffset = GetStreamSize() + 4;
    char name[16];
    const int length = std::snprintf(name, sizeof name, "Sheet%d", i + 1);
    std::vector<std::uint8_t> body;
    Add32(body, 0);
    Add8(body, 0), Add8(body, 0);
    Add8(body, static_cast<unsigned>(length)), Add8(body, 0);
    body.insert(body.end(), name, name + length);
    WriteRecord(0x0085, body);
  }
  std::vector<std::uint8_t> country;
  Add16(country, 1), Add16(country, UserCountryCode());
  WriteRecord(0x008C, country);
  WriteDrawingGroup();
  // The string table must be complete by now, and WriteExtSst depends on the positions this call
  // stores.
  WriteSst();
  WriteExtSst();
  WriteEmptyRecord(0x000A);
}

// Assembles the stream in three passes: finish the content of the sheets, write the globals and
// then the sheets, and finally patch the sheet offsets into the globals.
void ExcelWriter::BuildWorkbookStream() {
  if (sheet_ && sheets_.empty()) sheets_.push_back(std::move(sheet_));
  // A workbook needs a worksheet: a document without pages gets one empty
  // sheet, which the rule below fills with its A1 cell.
  if (sheets_.empty())
    sheets_.push_back(std::make_unique<ExcelWorksheet>(pageWidth_, pageHeight_, leftMargin_, topMargin_, rightMargin_,
                                                       bottomMargin_));
  // Saves the writer's own page geometry, which UseSheetGeometry overwrites for each sheet, so
  // that it can be restored below.
  const ExcelWorksheet current(pageWidth_, pageHeight_, leftMargin_, topMargin_, rightMargin_, bottomMargin_);
  // This loop has to finish for all sheets before WriteGlobals, since strings added afterwards
  // would be missing from the table already written.
  for (auto& sheet : sheets_) {
    UseSheetGeometry(*sheet);
    BuildGrid(*sheet);
    PlaceTables(*sheet);
    if (sheet->GetRowCount() == 0) {
      auto space = std::make_unique<ExcelWorksheetRichTextString>();
      space->Append(u" ", 0);
      ExcelWorksheetCell cell;
      cell.content = AddSharedString(std::move(space));
      cell.xf = 15;
      sheet->SetCell(0, 0, cell);
    }
  }
  stream_.clear();
  WriteGlobals();
  for (std::size_t i = 0; i < sheets_.size(); ++i) {
    UseSheetGeometry(*sheets_[i]);
    // Only the first sheet is marked as selected.
    WriteWorksheet(*sheets_[i], i == 0);
  }
  UseSheetGeometry(current);
  for (auto& sheet : sheets_) Put32(stream_.data() + sheet->boundSheetOffset, sheet->bofOffset);
  TellLeftOut();
}

void ExcelWriter::UseSheetGeometry(const ExcelWorksheet& sheet) {
  // A sheet is laid out on the page that opened it: anchors relative to
  // another page's margins would shift its shapes, and clamp those left of
  // or above that page's margins onto one another.
  pageWidth_ = sheet.pageWidth, pageHeight_ = sheet.pageHeight;
  // The sheet keeps its margins as left, top, right, bottom, the constructor's order;
  // WriteWorksheet stores them in a different one.
  leftMargin_ = sheet.margins[0], topMargin_ = sheet.margins[1];
  rightMargin_ = sheet.margins[2], bottomMargin_ = sheet.margins[3];
}

// Turns the counts of omitted content into notices by page, skipping zero counts. Clearing them
// afterwards keeps repeated calls from reporting the same loss twice.
void ExcelWriter::TellLeftOut() {
  const auto tell = [this](int page, int count, const char* what) {
    if (count > 0) notices_.push_back({page, what + std::to_string(count)});
  };
  for (const auto& [page, left] : leftOut_) {
    tell(page, left.cells, "table cells past the 256 columns or 65536 rows of a worksheet were left out: ");
    tell(page, left.shapes, "text boxes, pictures or drawings past the 65536 rows of a worksheet were left out: ");
    tell(page, left.shapeIds,
         "text boxes, pictures or drawings past the 65500 drawing objects of a workbook were left out: ");
    tell(page, left.characters, "characters past the 65535 of a cell or text box were left out: ");
  }
  leftOut_.clear();
}

std::vector<MSWordWriter::Notice> ExcelWriter::TakeNotices() {
  TellLeftOut();
  std::vector<Notice> taken;
  // The swap hands over the notices and empties the list, so a second call returns only newer
  // ones.
  taken.swap(notices_);
  return taken;
}

bool ExcelWriter::WriteFile() {
  BuildWorkbookStream();
  platform::PropertySetBuilder summary(platform::kFmtidSummaryInformation);
  // Properties left empty are omitted. The author is also entered as the last author.
  if (!title_.empty()) summary.SetText(platform::kPidsiTitle, title_);
  if (!subject_.empty()) summary.SetText(platform::kPidsiSubject, subject_);
  if (!author_.empty()) summary.SetText(platform::kPidsiAuthor, author_);
  if (!keywords_.empty()) summary.SetText(platform::kPidsiKeywords, keywords_);
  if (!author_.empty()) summary.SetText(platform::kPidsiLastAuthor, author_);
  if (!creator_.empty()) summary.SetText(platform::kPidsiAppName, creator_);
  // Both times are the one taken in BeginDocument, not the moment of writing.
  summary.SetFileTime(platform::kPidsiCreateDtm, created_);
  summary.SetFileTime(platform::kPidsiLastSaveDtm, created_);
  summary.SetInt(platform::kPidsiDocSecurity, 0);
  platform::CompoundFileWriter file;
  // The stream is moved out, so it cannot be used again after this. The file is written only if
  // both streams were added.
  bool ok = file.AddStream(u"Workbook", std::move(stream_));
  ok = ok && file.AddStream(platform::kSummaryInformationName, summary.Build());
  return ok && file.WriteTo(path_);
}
