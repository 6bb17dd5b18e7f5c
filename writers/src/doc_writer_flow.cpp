// The text flow of the Word writer: pages with their sections and
// bookmarks, paragraphs (frames outside a group, flowing inside one), text,
// hyperlink fields and groups.
#include <algorithm>
#include <cstdio>

#include "platform/text_codec.h"
#include "writers/doc_writer.h"
#include "writers/paper_size.h"
#include "doc_bytes.h"

namespace {

using doc_bytes::Append16;
using doc_bytes::Append32;

// BeginPage names the page before raising the counter and PageEnd uses the counter less one, so
// both get the same name: with the counter at 4, bkmpage4 is started, the counter becomes 5, and
// bkmpage4 is ended.
std::u16string PageBookmark(int page) {
  char name[32];
  std::snprintf(name, sizeof name, "bkmpage%d", page);
  return platform::Utf8ToUtf16(name);
}

// Folds the ASCII letters only; any other characters must match exactly.
bool EqualIgnoringCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

// Edges may come in either order, and a box partly on the page counts as visible. Rotations other
// than 0, 90 and 270 skip the test, since their edges don't bound what is drawn.
bool DocWriter::IsVisible(int left, int top, int right, int bottom, int angle) const {
  if (angle != 0 && angle != 90 && angle != 270) return true;
  if ((left < 0 && right < 0) || (top < 0 && bottom < 0)) return false;
  return (left < pageWidth_ || right < pageWidth_) && (top < pageHeight_ || bottom < pageHeight_);
}

// The characters from c0 up to, but not including, c1 must already be in the current story. On a
// character run flagA carries the mark argument; on a paragraph run it records that property
// 0x2416 has been written.
void DocWriter::AddRun(std::int32_t c0, std::int32_t c1, const std::vector<std::uint8_t>& sprms, bool mark) {
  std::unique_ptr<PropertyRun> run(new PropertyRun);
  run->bytes.push_back(0);
  run->bytes.insert(run->bytes.end(), sprms.begin(), sprms.end());
  run->first = c0;
  run->limit = c1;
  run->flagA = mark;
  Current().AddCharacterRun(std::move(run));
}

void DocWriter::AddRunWithFormat(std::int32_t c0, std::int32_t c1, bool mark) {
  std::vector<std::uint8_t> sprms;
  if (formatSet_) AppendCharacterProperties(sprms, format_, currentFont_);
  AddRun(c0, c1, sprms, mark);
}

void DocWriter::AppendRaw(const char16_t* text) {
  if (!Current().AppendText(text, false)) Overflow();
}

void DocWriter::BeginPage(int width, int height, int leftMargin, int topMargin, int rightMargin, int bottomMargin) {
  if (!open_) return;
  pageWidth_ = width;
  pageHeight_ = height;
  pageLeftMargin_ = leftMargin;
  Current().BeginParagraphRun();
  Current().BeginSection(width, height, leftMargin, topMargin, rightMargin, SectionBottomMargin(bottomMargin));
  StartBookmark(PageBookmark(pageCounter_++));
}

void DocWriter::EndPage(bool isLast) {
  if (!open_) return;
  PageEnd(isLast);
}

void DocWriter::PageEnd(bool isLast) {
  // The field's end character must be in the text before c0 is read, or the run added below would
  // cover that character instead of the page's mark.
  CloseHyperlink();
  DocWriterText& story = Current();
  const std::int32_t c0 = story.GetCount();
  if (!story.GetParagraphRun()) story.BeginParagraphRun();
  AppendRaw(isLast ? u"\r" : u"\f");
  if (story_ != kFinalMarkStory) story.EndSection();
  std::vector<std::uint8_t> sprms;
  AppendSprm16(sprms, 0x4A43, 24);
  AppendSprm16(sprms, 0x4A61, 24);
  AddRun(c0, c0 + 1, sprms);
  // The final mark takes over the properties of the last main paragraph, so the bytes are copied
  // while its own run is still open.
  if (story_ == kFinalMarkStory) {
    const auto& mainRuns = stories_[kMainStory].ParagraphRuns();
    if (!mainRuns.empty()) story.GetParagraphRun()->bytes = mainRuns.back()->bytes;
  }
  story.EndParagraphRun();
  EndBookmark(PageBookmark(pageCounter_ - 1));
  // With a zero page size, IsVisible turns down upright boxes that have no negative edge until the
  // next BeginPage.
  pageWidth_ = pageHeight_ = 0;
}

// Names are unique, so one index finds a bookmark (a long document has one
// per page).
void DocWriter::StartBookmark(const std::u16string& name) {
  // EndBookmark cuts names to the same 127 characters, so long names still meet. Two names alike
  // in that part are one bookmark, and the first start wins.
  const std::u16string kept = name.substr(0, 127);
  if (bookmarkIndex_.count(kept)) return;
  Bookmark b;
  b.first = Current().GetCount();
  b.name = kept;
  bookmarkIndex_[kept] = bookmarks_.size();
  bookmarks_.push_back(b);
}

void DocWriter::EndBookmark(const std::u16string& name) {
  const auto found = bookmarkIndex_.find(name.substr(0, 127));
  if (found == bookmarkIndex_.end()) return;
  Bookmark& b = bookmarks_[found->second];
  if (b.limit != -1) return;
  b.limit = Current().GetCount();
  // Ends are listed in closing order and bookmarks in starting order; ibkl ties them together. If
  // A starts, B starts, B ends and A ends, B gets 0 and A gets 1.
  b.ibkl = static_cast<std::int32_t>(bookmarkEnds_.size());
  bookmarkEnds_.push_back(b.limit);
}

bool DocWriter::BeginParagraph(const MSWordParagraphFormat* format) {
  if (!open_ || !format) return false;
  int angle;
  switch (format->direction) {
    case 0: angle = 0; break;
    case 1: angle = 90; break;
    case 2: angle = 270; break;
    default: return false;
  }
  if (!IsVisible(format->left, format->top, format->right, format->bottom, angle)) return false;
  PropertyRun* run = Current().GetParagraphRun();
  if (!run) return true;
  std::vector<std::uint8_t>& p = run->bytes;
  // Outside a group the paragraph becomes a frame at its own place on the page, and the format's
  // indents, spacing and alignment are not used.
  if (!group_.in) {
    AppendSprm32(p, 0x6412, 240 | (1u << 16));
    AppendSprm16(p, 0xA414, 0);
    // The stored position is one more than the real one, so it is never zero here: a left edge of
    // -30 or 0 gives 1, and 720 gives 721.
    AppendSprm16(p, 0x8418, format->left < 0 ? 1 : format->left + 1);
    int top = std::max(format->top, 0) + 1;
    // Only the low 16 bits are stored, so 65536 would come out as zero; it becomes 1 instead.
    if ((top & 0xFFFF) == 0) top = 1;
    AppendSprm16(p, 0x8419, top);
    AppendSprm8(p, 0x261B, 0x90);
    AppendSprm16(p, 0x842F, 144);
    AppendSprm8(p, 0x2431, 0);
    AppendSprm8(p, 0x2448, 0);
    AppendSprm8(p, 0x2437, 0);
    AppendSprm8(p, 0x2438, 0);
    return true;
  }
  // Shapes and pictures drawn later in the group are placed relative to baseY. The first paragraph
  // counts from the group's top, later ones from their own.
  group_.baseY = group_.firstParagraphDone ? format->top : group_.top;
  group_.firstParagraphDone = true;
  const bool aligned = format->alignment >= 0 && format->alignment <= 3;
  if (aligned) AppendSprm8(p, 0x2403, static_cast<std::uint8_t>(format->alignment));
  if (format->rightIndent > 0) AppendSprm16(p, 0x840E, format->rightIndent);
  if (format->leftIndent > 0) AppendSprm16(p, 0x840F, format->leftIndent);
  if (format->firstIndent != 0) AppendSprm16(p, 0x8411, format->firstIndent);
  if (format->lineSpacing != 0) {
    // Without a base the spacing is an exact height, stored negative: 300 becomes 0xFED4 with a
    // zero high word. With a base it is a multiple of a 240-unit line: 3 over 2 gives 360 with a
    // high word of 1.
    if (format->lineSpacingBase < 1) {
      AppendSprm32(p, 0x6412, static_cast<std::uint16_t>(-format->lineSpacing));
    } else {
      const int line = format->lineSpacing * 240 / format->lineSpacingBase;
      AppendSprm32(p, 0x6412, static_cast<std::uint16_t>(line) | (1u << 16));
    }
  }
  if (format->spaceBefore > 0) AppendSprm16(p, 0xA413, format->spaceBefore);
  if (format->spaceAfter > 0) AppendSprm16(p, 0xA414, format->spaceAfter);
  // TableMark tests the same flag, so whichever comes first writes the property and the run holds
  // it once.
  if (inTable_ && !run->flagA) {
    AppendSprm8(p, 0x2416, 1);
    run->flagA = true;
  }
  AppendSprm8(p, 0x2431, 0);
  AppendSprm8(p, 0x2448, 0);
  AppendSprm8(p, 0x2437, 0);
  AppendSprm8(p, 0x2438, 0);
  // Indents and alignment are repeated under the newer property codes; both sets must carry the
  // same values, as a reader may go by either.
  if (format->rightIndent > 0) AppendSprm16(p, 0x845D, format->rightIndent);
  if (format->leftIndent > 0) AppendSprm16(p, 0x845E, format->leftIndent);
  if (format->firstIndent != 0) AppendSprm16(p, 0x8460, format->firstIndent);
  if (aligned) AppendSprm8(p, 0x2461, static_cast<std::uint8_t>(format->alignment));
  return true;
}

void DocWriter::EndParagraph(bool noBreak) {
  if (!open_) return;
  CloseHyperlink();
  // The paragraph run stays open here, so the next text carries on the same paragraph. In a text
  // box outside a table, noBreak is ignored and the mark is written.
  if (group_.in && noBreak && (!inTextBox_ || inTable_)) return;
  const std::int32_t c0 = Current().GetCount();
  AppendRaw(u"\r");
  Current().EndParagraphRun();
  AddRunWithFormat(c0, c0 + 1, true);
  // EndCell compares these with the current story and count: if nothing was written since, it
  // reopens this paragraph and lets the cell mark end it.
  if (inTable_) {
    cellParagraphStory_ = story_;
    cellParagraphEnd_ = Current().GetCount();
  }
}

void DocWriter::WriteText(const char16_t* text) {
  if (!open_ || !text || !*text) return;
  // This may write field characters, so it has to come before c0 is read.
  UpdateHyperlink(format_.link && formatSet_ ? format_.link : nullptr);
  const std::int32_t c0 = Current().GetCount();
  // A soft hyphen on its own is written as Word's optional hyphen character, 0x1F.
  if (text[0] == 0x00AD && text[1] == 0) {
    AppendRaw(u"\x001F");
  } else if (!Current().AppendText(text, true)) {
    Overflow();
  }
  AddRunWithFormat(c0, Current().GetCount());
}

void DocWriter::UpdateHyperlink(const char* link) {
  if (!link) {
    CloseHyperlink();
    return;
  }
  if (story_ != kMainStory && story_ != kTextBoxStory) return;
  const std::u16string target = platform::Cp1252ToUtf16(link);
  // Successive texts with the same link share one field; a different link closes it and opens
  // another.
  if (linkOpen_ && EqualIgnoringCase(target, openLink_)) return;
  CloseHyperlink();
  FieldBegin(88);
  const std::int32_t c0 = Current().GetCount();
  std::u16string instruction = u" HYPERLINK ";
  const std::u16string internal = u"bkm://";
  if (target.compare(0, internal.size(), internal) == 0) {
    instruction += u"\\l \"" + target.substr(internal.size()) + u"\" ";
  } else {
    instruction += u"\"" + target + u"\" ";
  }
  AppendRaw(instruction.c_str());
  AddRun(c0, Current().GetCount(), {});
  FieldSeparator();
  openLink_ = target;
  linkOpen_ = true;
}

void DocWriter::CloseHyperlink() {
  if (!linkOpen_) return;
  FieldEnd();
  linkOpen_ = false;
  openLink_.clear();
}

// Property 0x0855 makes the character a special one, without which Word would not take it as a
// field mark. Its position is also recorded for the field table of its story.
void DocWriter::AppendFieldChar(char16_t ch, std::uint8_t flt) {
  const std::int32_t c0 = Current().GetCount();
  const char16_t text[2] = {ch, 0};
  AppendRaw(text);
  std::vector<std::uint8_t> sprms;
  AppendSprm32(sprms, 0x6A03, 0);
  AppendSprm8(sprms, 0x0855, 1);
  AddRun(c0, c0 + 1, sprms);
  const FieldChar fld{c0, static_cast<std::uint8_t>(ch & 0x1F), flt};
  if (story_ == kMainStory) mainFields_.push_back(fld);
  if (story_ == kTextBoxStory) textBoxFields_.push_back(fld);
}

void DocWriter::FieldBegin(std::uint8_t flt) {
  // Fields do not nest: an open one is ended first.
  if (fieldOpen_) FieldEnd();
  AppendFieldChar(0x13, flt);
  fieldOpen_ = true;
  fieldSeparated_ = false;
}

void DocWriter::FieldSeparator() {
  if (!fieldOpen_ || fieldSeparated_) return;
  AppendFieldChar(0x14, 0xFF);
  fieldSeparated_ = true;
}

void DocWriter::FieldEnd() {
  if (!fieldOpen_) return;
  // The 0x80 bit tells that the field has a separator, and so a result after it.
  AppendFieldChar(0x15, fieldSeparated_ ? 0x8C : 0x0C);
  fieldOpen_ = fieldSeparated_ = false;
}

void DocWriter::BeginGroup(int left, int top, int right, int bottom) {
  outerGroups_.push_back(group_);
  group_ = GroupState();
  group_.in = true;
  group_.left = left, group_.top = top, group_.right = right, group_.bottom = bottom;
  group_.baseY = top;
}

void DocWriter::EndGroup() {
  // An end without a matching begin just leaves the flow outside any group.
  if (outerGroups_.empty()) {
    group_ = GroupState();
    return;
  }
  group_ = outerGroups_.back();
  outerGroups_.pop_back();
}

// Positions come first, closed by totalCp_, then two bytes per character: three field characters
// take 16 + 6 = 22 bytes. totalCp_ must be final by now.
void DocWriter::WriteFieldTable(const std::vector<FieldChar>& list) {
  if (list.empty()) return;
  for (const auto& f : list) Append32(table_, static_cast<std::uint32_t>(f.cp));
  Append32(table_, static_cast<std::uint32_t>(totalCp_));
  for (const auto& f : list) {
    table_.push_back(f.ch);
    table_.push_back(f.flt);
  }
}

void DocWriter::WriteBookmarkTables() {
  if (bookmarks_.empty()) return;
  // A single bookmark left open keeps all three tables from being written, as it has no end to
  // point at.
  for (const Bookmark& b : bookmarks_)
    if (b.limit == -1) return;
  // The name table counts its entries in 16 bits.
  if (bookmarks_.size() > 0xFFFF) {
    Overflow();
    return;
  }
  std::size_t fc = table_.size();
  // The leading 0xFFFF marks a string table with 16-bit characters; each name follows its length,
  // without a terminator.
  Append16(table_, 0xFFFF);
  Append16(table_, static_cast<std::uint16_t>(bookmarks_.size()));
  Append16(table_, 0);
  for (const Bookmark& b : bookmarks_) {
    Append16(table_, static_cast<std::uint16_t>(b.name.size()));
    for (char16_t c : b.name) Append16(table_, c);
  }
  SetFibPair(21, fc, table_.size() - fc);
  fc = table_.size();
  for (const Bookmark& b : bookmarks_) Append32(table_, static_cast<std::uint32_t>(b.first));
  Append32(table_, static_cast<std::uint32_t>(totalCp_));
  for (const Bookmark& b : bookmarks_) {
    Append16(table_, static_cast<std::uint16_t>(b.ibkl));
    Append16(table_, 0);
  }
  SetFibPair(22, fc, table_.size() - fc);
  fc = table_.size();
  // These stay in closing order, because the ibkl values written above index this list.
  for (std::int32_t end : bookmarkEnds_) Append32(table_, static_cast<std::uint32_t>(end));
  Append32(table_, static_cast<std::uint32_t>(totalCp_));
  SetFibPair(23, fc, table_.size() - fc);
}
