// EpubWriter: paragraphs, text, inline styles, page joins and dot leaders.
#include <cctype>
#include <cstring>

#include "epub_package.h"
#include "writers/epub_markup.h"
#include "writers/epub_writer.h"
#include "platform/scripts.h"
#include "sink/unicode_space.h"

namespace {

// A dot leader is five or more of these, white space allowed between them.
constexpr int kLeaderMinimum = 5;

const char kSpacerParagraph[] =
    "<p style=\"line-height: 1em; margin-top: 0em; margin-bottom: 0em;\">&nbsp;</p>";
const char kLeaderTableStart[] =
    "<table border=\"0\" width=\"100%\" cellpadding=\"0\" cellspacing=\"0\">\n<tr><td>";
const char kLeaderCellBreak[] = "</td>\n<td  align=\"right\">";
const char kLeaderTableEnd[] = "</td></tr></table>";

bool IsLeaderChar(char16_t c) { return c == u'.' || c == u'-'; }

bool EndsWith(const std::string& s, const char* suffix) {
  const std::size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

bool IsParagraphOpening(const std::string& line) { return line.rfind("\n<p ", 0) == 0; }

// Twips as em (12 points to the em); negative values count as 0.
std::string Em(int twips) { return epub::FormatFixed(twips < 0 ? 0.0 : twips / 240.0, 3); }

// Changes the case of letters outside entity references.
std::string ChangeCase(const std::string& escaped, bool upper) {
  std::string out = escaped;
  bool inEntity = false;
  for (char& ch : out) {
    if (ch == '&') inEntity = true;
    else if (ch == ';') inEntity = false;
    else if (!inEntity) {
      ch = static_cast<char>(upper ? std::toupper(static_cast<unsigned char>(ch))
                                   : std::tolower(static_cast<unsigned char>(ch)));
    }
  }
  return out;
}

}  // namespace

bool EpubWriter::FormatDiffers(const MSWordCharFormat& f) const {
  const MSWordCharFormat& c = currentFormat_;
  if (f.size != c.size || std::strncmp(f.fontName, c.fontName, sizeof f.fontName) != 0 ||
      f.family != c.family || f.bold != c.bold || f.italic != c.italic ||
      f.underline != c.underline || f.strike != c.strike || f.smallCaps != c.smallCaps ||
      f.allCaps != c.allCaps || f.subscript != c.subscript ||
      f.superscript != c.superscript || f.color != c.color) {
    return true;
  }
  if ((f.link == nullptr) != (c.link == nullptr)) return true;
  return f.link && currentLink_ != f.link;
}

void EpubWriter::SetCharFormat(const MSWordCharFormat* format) {
  if (formattingOff_ || !format) return;
  formatChanged_ = FormatDiffers(*format);
  currentFormat_ = *format;
  currentFormat_.fontName[sizeof currentFormat_.fontName - 1] = '\0';
  // The caller owns the link text; keep our own copy.
  currentLink_ = format->link ? format->link : "";
  currentFormat_.link = format->link ? currentLink_.c_str() : nullptr;
}

bool EpubWriter::BeginParagraph(const MSWordParagraphFormat* format) {
  if (!format) return false;
  const MSWordParagraphFormat f = *format;
  savedParagraphFormat_ = f;
  if (inTextBox_) {
    boxTop_ = f.top;
    boxLineSpacing_ = f.lineSpacing;
  }
  if (paragraphOpen_) EndParagraph(false);
  nothingWritten_ = true;

  std::string line = "\n<p ";
  switch (f.alignment) {
    case 0: line += "style=\"text-align: left; "; break;
    case 1: line += "style=\"text-align: center; "; break;
    case 2: line += "style=\"text-align: right; "; break;
    case 3: line += "style=\"text-align: justify; "; break;
    default: line += "style=\""; break;
  }
  line += "margin-top: " + Em(f.spaceBefore) + "em; ";
  line += "margin-bottom: " + Em(f.spaceAfter) + "em; ";
  line += "line-height: " + Em(f.lineSpacing) + "em; ";
  if (IsConverter() && f.firstIndent > 0) line += "text-indent:6%;";
  line += "\">";

  openingLine_ = body_.size();
  AppendToBody(std::move(line));
  paragraphOpen_ = true;
  if (newPage_) firstParagraphOfPage_ = true;
  newPage_ = false;
  paragraphRecords_.push_back({body_.size(), f.top, f.lineSpacing});
  leaderCount_ = 0;
  leaderEnd_.clear();
  return true;
}

// The new page's first paragraph continues the previous one only when the
// line before its opening is the previous paragraph's end: a leader table or
// a picture that ended the page must never be deleted by the join.
bool EpubWriter::JoinsPreviousParagraph() const {
  const std::size_t n = body_.size();
  return paragraphOpen_ && n >= 2 && openingLine_ == n - 1 && IsParagraphOpening(body_[n - 1]) &&
         EndsWith(body_[n - 2], "</p>");
}

void EpubWriter::ApplyPageJoin(char16_t next) {
  // A line the layout set apart from the page's text flow (a running head,
  // a page number) comes as a text box: it is never glued to the sentence
  // that runs on from one page to the next.
  if (inTextBox_ || lastClosedInTextBox_) return;
  if (!endedWithPeriod_ && !formatChanged_ && closedParagraphs_ > 0) {
    if (JoinsPreviousParagraph()) {
      // Drop the new opening line and the previous end, and go on in the
      // previous paragraph after a space.
      RemoveBodyLine(body_.size() - 1);
      RemoveBodyLine(body_.size() - 1);
      if (!paragraphRecords_.empty()) paragraphRecords_.pop_back();
      // Chinese and Japanese take no space where a sentence runs on.
      if (!platform::IsSpacelessScript(lastChar_) && !platform::IsSpacelessScript(next)) AppendToBody(" ");
      --closedParagraphs_;
    }
  } else if (endedWithPeriod_ && formatChanged_ && body_.size() >= 3) {
    InsertBodyLine(body_.size() - 1, kSpacerParagraph);
    if (openingLine_ == body_.size() - 2) ++openingLine_;
    if (!paragraphRecords_.empty() && paragraphRecords_.back().lineIndex == body_.size() - 1) {
      ++paragraphRecords_.back().lineIndex;
    }
  }
}

void EpubWriter::WriteText(const char16_t* wide) {
  std::u16string text = wide ? wide : u"";
  nothingWritten_ = false;

  if (firstParagraphOfPage_) {
    if (IsConverter()) ApplyPageJoin(text.empty() ? u'\0' : text.front());
    firstParagraphOfPage_ = false;
    endedWithPeriod_ = false;
    newPage_ = false;
  }

  if (IsConverter()) ApplyLeaderRule(text);

  std::string escaped = html::EscapeText(text);
  endedWithPeriod_ = !escaped.empty() && escaped.back() == '.';
  if (!text.empty()) lastChar_ = text.back();
  if (inTextBox_) boxTextLength_ += static_cast<int>(escaped.size());

  if (formattingOff_) {
    AppendToBody(std::move(escaped));
    return;
  }

  const bool opens = closingTags_.empty() || formatChanged_;
  std::string line;
  if (opens) {
    line = OpenInlineElements(escaped);
    // The elements now match the format: the next characters stay inside
    // them instead of closing and reopening them one by one.
    formatChanged_ = false;
  }

  const MSWordCharFormat& f = currentFormat_;
  if (IsConverter() && escaped == " " && f.spacing > 0 && f.spaceWidth > 0) {
    // A wide gap: the gap in whole space widths, less the space itself.
    int n = f.spacing / f.spaceWidth - 1;
    if (f.spacing % f.spaceWidth >= f.spaceWidth / 2) ++n;
    for (int i = 0; i < n; ++i) line += "&nbsp;";
  }
  line += escaped;
  AppendToBody(std::move(line));
}

// Closes the previous format's elements when the format changed, opens the
// current format's and returns them; `escaped` changes case on the way.
std::string EpubWriter::OpenInlineElements(std::string& escaped) {
  if (formatChanged_) {
    AppendToBody(closingTags_);
    closingTags_.clear();
  }
  const MSWordCharFormat& f = currentFormat_;
  if (f.allCaps == 1) escaped = ChangeCase(escaped, true);
  if (f.smallCaps == 1) escaped = ChangeCase(escaped, false);

  std::string tags;
  std::string closing;
  if (f.bold == 1) tags += "<span class=\"bold\">";
  if (f.italic == 1) tags += "<span class=\"italic\">";
  if (f.underline == 1) tags += "<span class=\"uline\">";
  if (f.strike == 1) tags += "<span class=\"strike\">";
  if (f.subscript == 1) tags += "<sub>";
  if (f.superscript == 1) tags += "<sup>";
  bool link = false;
  if (f.link && !hyperlinksOff_ && currentLink_.find("bkm://") == std::string::npos) {
    tags += "<a href=\"" + epub::EscapeHref(currentLink_) + "\">";
    link = true;
  }
  bool style = false;
  if (f.fontName[0] != '\0' || f.size > 0 || f.color != 0) {
    const int index = StyleIndex(f.size / 2.0, f.color, f.fontName);
    tags += "<span class=\"style" + std::to_string(index) + "\">";
    style = true;
  }
  openingTags_ = tags;

  if (style) closing += "</span>";
  if (link) closing += "</a>";
  if (f.superscript == 1) closing += "</sup>";
  if (f.subscript == 1) closing += "</sub>";
  if (f.strike == 1) closing += "</span>";
  if (f.underline == 1) closing += "</span>";
  if (f.italic == 1) closing += "</span>";
  if (f.bold == 1) closing += "</span>";
  closingTags_ = closing;
  return tags;
}

int EpubWriter::StyleIndex(double points, COLORREF color, const std::string& fontName) {
  for (std::size_t i = 0; i < styleTable_.size(); ++i) {
    const StyleEntry& e = styleTable_[i];
    if (e.points == points && e.color == color && e.fontName == fontName) return int(i);
  }
  const int index = int(styleTable_.size());
  styleTable_.push_back({points, color, fontName});
  char hex[8];
  std::snprintf(hex, sizeof hex, "%02x%02x%02x", unsigned(color & 0xFF),
                unsigned((color >> 8) & 0xFF), unsigned((color >> 16) & 0xFF));
  stylesheet_.push_back(".style" + std::to_string(index) + "\n{\n\tcolor: #" + hex +
                        ";\n\tfont-size: " + epub::FormatFixed(points / 12.0 * 100.0, 1) +
                        "%;\n\tfont-family: \"" + epub::EscapeCssString(fontName) + "\";\n}");
  return index;
}

// The leader can become a two-cell table only while the paragraph it lies in
// is still the open one, has not become a leader table already, and the lines
// the leader added carry no markup whose removal would unbalance the tags.
bool EpubWriter::CanCompleteLeader() const {
  if (!paragraphOpen_ || !leaderEnd_.empty() || leaderStart_ >= body_.size()) return false;
  if (openingLine_ > leaderStart_ || !IsParagraphOpening(body_[openingLine_])) return false;
  for (std::size_t i = leaderStart_ + 1; i < body_.size(); ++i) {
    if (body_[i].find('<') != std::string::npos) return false;
  }
  for (std::size_t i = openingLine_ + 1; i < body_.size(); ++i) {
    if (body_[i].find("<p") != std::string::npos) return false;
  }
  return true;
}

void EpubWriter::CompleteLeader() {
  while (body_.size() > leaderStart_ + 1) RemoveBodyLine(body_.size() - 1);
  std::string& last = body_.back();
  while (!last.empty() && (last.back() == '.' || last.back() == '-')) {
    last.pop_back();
    --bodySize_;
  }
  if (last.empty()) body_.pop_back();

  const std::size_t previousSize = body_[openingLine_].size();
  body_[openingLine_] = kLeaderTableStart;
  bodySize_ = bodySize_ - previousSize + body_[openingLine_].size();
  AppendToBody(closingTags_);
  AppendToBody(kLeaderCellBreak);
  AppendToBody(openingTags_);
  leaderEnd_ = kLeaderTableEnd;
}

void EpubWriter::ApplyLeaderRule(std::u16string& text) {
  // Completion: a leader that earlier calls began ends at a visible character.
  if (leaderCount_ > 0) {
    int count = 0;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
      if (IsLeaderChar(text[i])) ++count;
      else if (!IsUnicodeSpace(text[i])) break;
    }
    if (i < text.size() && leaderCount_ + count >= kLeaderMinimum) {
      if (CanCompleteLeader()) {
        text.erase(0, i);
        CompleteLeader();
      }
      leaderCount_ = 0;
    }
  }

  // Leaders inside the text go away.
  int count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsLeaderChar(text[i])) {
      ++count;
    } else if (!IsUnicodeSpace(text[i])) {
      if (count >= kLeaderMinimum) {
        text.erase(i - count, count);
        i -= count;
      }
      count = 0;
    }
  }

  // A leader at the end of the text may go on in the next call.
  int tail = 0;
  for (std::size_t j = text.size(); j > 0; --j) {
    if (IsLeaderChar(text[j - 1])) ++tail;
    else if (!IsUnicodeSpace(text[j - 1])) break;
  }
  if (leaderCount_ == 0 && tail > 0) leaderStart_ = body_.size();
  if (!text.empty() && (IsUnicodeSpace(text.back()) || tail > 0)) leaderCount_ += tail;
  else leaderCount_ = 0;
}

void EpubWriter::EndParagraph(bool) {
  if (!paragraphOpen_) return;
  if (nothingWritten_ && reopened_ && openingLine_ + 1 == body_.size()) {
    // The paragraph reopened after a picture got no text: drop it again.
    RemoveBodyLine(body_.size() - 1);
    closingTags_.clear();
  } else {
    if (!closingTags_.empty()) {
      AppendToBody(closingTags_);
      closingTags_.clear();
    }
    std::string line = nothingWritten_ ? "&nbsp;" : "";
    if (!leaderEnd_.empty()) {
      line += leaderEnd_;
    } else {
      line += "</p>";
      ++closedParagraphs_;
      lastClosedInTextBox_ = inTextBox_;
    }
    AppendToBody(std::move(line));
  }
  paragraphOpen_ = false;
  reopened_ = false;
}
