/*
 * Collects the text of one story in fixed-size pages, along with the character, paragraph and
 * section runs that describe ranges of it. Paragraph and section runs open at the current text
 * length, gather property bytes built by the AppendSprm helpers, and move to their lists when
 * closed; character runs arrive finished. Rebase then shifts the stored runs to the story's place
 * in the whole document. WriteText outputs the units, and WriteSectionProperties outputs the
 * section records while registering them with the DocWriter.
 */
#include "writers/doc_writer_text.h"

#include <climits>
#include <new>

#include "writers/doc_writer.h"
#include "writers/paper_size.h"

// The first byte is a slot for the count of bytes after it: a run of 9 bytes stores 8. An empty
// run has no slot and is left alone.
void PropertyRun::FixLength() {
  if (!bytes.empty()) bytes[0] = static_cast<std::uint8_t>(bytes.size() - 1);
}

// Opcodes and operands are stored low byte first, so 0x4A43 becomes 43 4A.
void AppendSprm(std::vector<std::uint8_t>& out, std::uint16_t opcode) {
  out.push_back(static_cast<std::uint8_t>(opcode));
  out.push_back(static_cast<std::uint8_t>(opcode >> 8));
}
void AppendSprm8(std::vector<std::uint8_t>& out, std::uint16_t opcode, std::uint8_t operand) {
  AppendSprm(out, opcode);
  out.push_back(operand);
}
// Only the low 16 bits are kept; negative values come out in two's complement, -1 as FF FF.
void AppendSprm16(std::vector<std::uint8_t>& out, std::uint16_t opcode, std::int32_t operand) {
  AppendSprm(out, opcode);
  out.push_back(static_cast<std::uint8_t>(operand));
  out.push_back(static_cast<std::uint8_t>(operand >> 8));
}
void AppendSprm32(std::vector<std::uint8_t>& out, std::uint16_t opcode, std::uint32_t operand) {
  AppendSprm(out, opcode);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(operand >> (8 * i)));
}

void AppendDefaultParagraphSprms(std::vector<std::uint8_t>& out) {
  // The low half holds the line height and the high half the flag, giving the bytes F0 00 01 00.
  AppendSprm32(out, 0x6412, 240 | (1u << 16));  // sprmPDyaLine: 240, fMultLinespace
  AppendSprm16(out, 0xA414, 0);                 // sprmPDyaAfter
  AppendSprm8(out, 0x2431, 0);                  // sprmPFWidowControl
  AppendSprm8(out, 0x2448, 0);                  // sprmPFKinsoku
  AppendSprm8(out, 0x2437, 0);                  // sprmPFAutoSpaceDE
  AppendSprm8(out, 0x2438, 0);                  // sprmPFAutoSpaceDN
}

// Returns false for null text, too many units or no memory. Pages are allocated before anything is
// copied, so a failure leaves the text and its length as they were.
bool DocWriterText::AppendText(const char16_t* text, bool replaceControls) {
  if (!text) return false;
  std::size_t n = 0;
  while (text[n]) ++n;
  // Positions are stored in 32 bits.
  if (n > static_cast<std::size_t>(INT_MAX - count_)) return false;
  // The extra page means there is one in place even when the text ends exactly on a page boundary.
  const std::size_t needed = (static_cast<std::size_t>(count_) + n) / kUnitsPerPage + 1;
  while (pages_.size() < needed) {
    char16_t* page = new (std::nothrow) char16_t[kUnitsPerPage]();
    if (!page) return false;
    pages_.emplace_back(page);
  }
  for (std::size_t i = 0; i < n; ++i) {
    char16_t c = text[i];
    // This also turns a carriage return into a space, so a paragraph mark has to be appended with
    // replaceControls off.
    if (replaceControls && c < 32) c = 32;
    pages_[static_cast<std::size_t>(count_) / kUnitsPerPage][count_ % kUnitsPerPage] = c;
    ++count_;
  }
  return true;
}

// Any index outside the text gives 0, so callers may probe just before the start or after the end.
char16_t DocWriterText::UnitAt(std::int32_t index) const {
  if (index < 0 || index >= count_) return 0;
  return pages_[static_cast<std::size_t>(index) / kUnitsPerPage][index % kUnitsPerPage];
}

// Two bytes per unit, low byte first; the page writers rely on this when they turn positions into
// FCs.
void DocWriterText::WriteText(std::vector<std::uint8_t>& stream) const {
  stream.reserve(stream.size() + 2 * static_cast<std::size_t>(count_));
  for (std::int32_t i = 0; i < count_; ++i) {
    const char16_t c = pages_[static_cast<std::size_t>(i) / kUnitsPerPage][i % kUnitsPerPage];
    stream.push_back(static_cast<std::uint8_t>(c));
    stream.push_back(static_cast<std::uint8_t>(c >> 8));
  }
}

void DocWriterText::Clear() {
  pages_.clear();
  count_ = 0;
  base_ = 0;
  characterRuns_.clear();
  paragraphRuns_.clear();
  sectionRuns_.clear();
  openParagraph_.reset();
  openSection_.reset();
}

// Shifts by the difference from the previous base, so repeated calls do not add up: from 0 to 100
// a run 5-9 becomes 105-109, and a second call with 100 changes nothing. Open runs and count_ stay
// relative to the story, so runs should be closed first.
void DocWriterText::Rebase(std::int32_t newBase) {
  const std::int32_t delta = newBase - base_;
  for (auto* list : {&characterRuns_, &paragraphRuns_, &sectionRuns_}) {
    for (auto& run : *list) {
      run->first += delta;
      run->limit += delta;
    }
  }
  base_ = newBase;
}

// Joins the run to the last one when they touch and their bytes are equal. Both length bytes are
// set first, as they take part in the comparison. A last run with flagA set is finished and is not
// extended.
void DocWriterText::AddCharacterRun(std::unique_ptr<PropertyRun> run) {
  if (!run) return;
  run->FixLength();
  if (!characterRuns_.empty()) {
    PropertyRun& last = *characterRuns_.back();
    last.FixLength();
    if (!last.flagA && last.limit == run->first && last.bytes == run->bytes) {
      last.limit = run->limit;
      last.flagA = run->flagA;
      return;
    }
  }
  characterRuns_.push_back(std::move(run));
}

// The object stays owned here; the caller fills in its bytes through the pointer. A paragraph
// still open is dropped without being recorded.
PropertyRun* DocWriterText::BeginParagraphRun() {
  openParagraph_.reset(new PropertyRun);
  openParagraph_->first = count_;
  return openParagraph_.get();
}

PropertyRun* DocWriterText::EndParagraphRun() {
  if (openParagraph_) {
    // One byte or less means no properties were added, so the defaults are used.
    if (openParagraph_->bytes.size() <= 1) AppendDefaultParagraphSprms(openParagraph_->bytes);
    openParagraph_->limit = count_;
    paragraphRuns_.push_back(std::move(openParagraph_));
  }
  return BeginParagraphRun();
}

// Takes back the last paragraph mark so that text can continue that paragraph. The checks come
// before any change, so a false result leaves the story untouched.
bool DocWriterText::ReopenLastParagraph() {
  if (count_ == 0 || UnitAt(count_ - 1) != u'\r' || paragraphRuns_.empty() || characterRuns_.empty()) return false;
  PropertyRun& ended = *paragraphRuns_.back();
  PropertyRun& mark = *characterRuns_.back();
  if (ended.limit != count_ || !mark.flagA || mark.limit != count_) return false;
  // The paragraph opened after the mark is about to be replaced, so it must hold neither text nor
  // properties.
  if (openParagraph_ && (openParagraph_->first != count_ || !openParagraph_->bytes.empty())) return false;
  // The mark stays in its page but is now outside the text, and the next append overwrites it.
  --count_;
  // A mark in the same format as the text before it was merged into the
  // text's run, which was open for more until then.
  if (mark.first == count_) {
    characterRuns_.pop_back();
  } else {
    // With text and mark in one run 0-11, the run shrinks to 0-10 and can take more text again.
    mark.limit = count_;
    mark.flagA = false;
  }
  openParagraph_ = std::move(paragraphRuns_.back());
  paragraphRuns_.pop_back();
  openParagraph_->limit = -1;
  return true;
}

void DocWriterText::BeginSection(int width, int height, int left, int top, int right, int bottom) {
  openSection_.reset(new PropertyRun);
  openSection_->first = count_;
  std::vector<std::uint8_t>& s = openSection_->bytes;
  AppendSprm8(s, 0x3012, 0);  // sprmSFEndnote
  bool landscape = false;
  // A negative result means no known paper matches; the size then stands only in the geometry
  // fields below.
  const int paper = LookupPaperSize(width, height, &landscape);
  if (paper >= 0) {
    AppendSprm16(s, 0x5026, paper);  // sprmSDmPaperReq
    if (landscape) AppendSprm8(s, 0x301D, 2);
  }
  AppendSprm16(s, 0x501C, 1);  // sprmSPgnStart97
  // Page geometry is stored in 16 bits; a larger value keeps the largest
  // the field holds instead of wrapping round.
  auto clamp = [](int v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; };
  const bool unsignedField[7] = {true, true, true, true, false, false, true};
  const std::uint16_t ops[7] = {0xB01F, 0xB020, 0xB021, 0xB022, 0x9023, 0x9024, 0xB025};
  // Same order as ops: left, right, top, bottom, unlike the parameters. Top and bottom may be
  // negative; the others are held to 0-31680, so a width of 40000 becomes 31680.
  const int values[7] = {width, height, left, right, top, bottom, 0};
  for (int i = 0; i < 7; ++i) {
    int v = values[i];
    if (unsignedField[i]) v = v < 0 ? 0 : v > 31680 ? 31680 : v;  // the largest page Word accepts
    AppendSprm16(s, ops[i], clamp(v));
  }
}

// Unlike EndParagraphRun, this does not open a successor; without an open section it does nothing.
void DocWriterText::EndSection() {
  if (!openSection_) return;
  openSection_->limit = count_;
  sectionRuns_.push_back(std::move(openSection_));
}

void DocWriterText::WriteSectionProperties(std::vector<std::uint8_t>& wordDocument, DocWriter& writer) {
  for (auto& run : sectionRuns_) {
    // Must come before the bytes are added, as the entry takes its offset from the writer's stream
    // size. The stream passed in therefore has to be that same stream.
    writer.AddSectionEntry(run->first, run->limit);
    if (!run->bytes.empty()) {
      const std::size_t n = run->bytes.size();
      wordDocument.push_back(static_cast<std::uint8_t>(n));
      wordDocument.push_back(static_cast<std::uint8_t>(n >> 8));
      wordDocument.insert(wordDocument.end(), run->bytes.begin(), run->bytes.end());
    }
  }
  // The runs are used up, so a second call writes nothing.
  sectionRuns_.clear();
}
