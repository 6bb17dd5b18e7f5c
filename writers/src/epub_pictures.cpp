// EpubWriter: pictures, tables and drop caps.
#include <cstring>

#include "epub_package.h"
#include "writers/epub_markup.h"
#include "writers/epub_writer.h"

namespace {

const char* PictureTypeWord(int format) {
  switch (format) {
    case kPictureDib: return "bmp";
    case kPictureJpeg: return "jpeg";
    case kPicturePng: return "png";
    case kPictureGif: return "gif";
    default: return "";
  }
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// How many end tags make up `line`, or -1 when it holds anything else.
int CountEndTags(const std::string& line) {
  int count = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line.compare(i, 2, "</") != 0) return -1;
    const std::size_t close = line.find('>', i);
    if (close == std::string::npos) return -1;
    i = close + 1;
    ++count;
  }
  return count;
}

// How many inline start tags open `line` before its text, or -1 when the
// line is not inline start tags followed by text without markup.
int CountInlineStartTags(const std::string& line) {
  int count = 0;
  std::size_t i = 0;
  while (i < line.size() && line[i] == '<') {
    const std::string rest = line.substr(i);
    if (!StartsWith(rest, "<span ") && !StartsWith(rest, "<sub>") && !StartsWith(rest, "<sup>") &&
        !StartsWith(rest, "<a ")) {
      return -1;
    }
    const std::size_t close = line.find('>', i);
    if (close == std::string::npos) return -1;
    i = close + 1;
    ++count;
  }
  if (i == line.size() || line.find('<', i) != std::string::npos) return -1;
  return count;
}

}  // namespace

int EpubWriter::InsertPicture(const MSWordPicture* picture, const char* link) {
  if (!picture || picturesOff_ || picture->dataLength <= 0 || !picture->data) return 0;
  // A manifest item needs a real media type: a picture of no known format is
  // dropped rather than listed as "image/".
  const std::string type = PictureTypeWord(picture->format);
  if (type.empty()) return 0;

  Picture stored;
  stored.name = "image" + std::to_string(pictures_.size()) + "." + type;
  stored.type = type;
  const auto* bytes = static_cast<const std::uint8_t*>(picture->data);
  stored.bytes.assign(bytes, bytes + picture->dataLength);
  pictures_.push_back(std::move(stored));
  const std::string& name = pictures_.back().name;

  std::string line = "<div";
  if (pageWidth_ < 1) {
    line += ">";
  } else {
    const double centre = picture->left + (picture->right - picture->left) / 2.0;
    const double third = pageWidth_ / 3.0;
    if (centre < third) line += ">";
    else if (centre <= 2.0 * third) line += " class=\"sgc-1\">";
    else line += " class=\"sgc-2\">";
  }
  bool linked = false;
  if (link && !hyperlinksOff_ && !std::strstr(link, "bkm://")) {
    line += "<a href=\"" + epub::EscapeHref(link) + "\">";
    linked = true;
  }
  // The size goes in CSS: HTML's width and height attributes take pixels,
  // so readers would show "25.4em" as 25 pixels.
  const double emScale = 240.0 * pageScale_;
  line += "<img alt=\"\" src=\"../Images/" + name + "\" ";
  line += " style=\"height: " + epub::FormatFixed((picture->bottom - picture->top) / emScale, 3) +
          "em; width: " + epub::FormatFixed((picture->right - picture->left) / emScale, 3) + "em\" ";
  line += " />";
  if (linked) line += "</a>";
  line += "</div>";

  if (!paragraphOpen_) {
    AppendToBody(std::move(line));
  } else {
    // A block cannot sit inside a paragraph: split the paragraph around it.
    const MSWordParagraphFormat format = savedParagraphFormat_;
    EndParagraph(false);
    AppendToBody(std::move(line));
    BeginParagraph(&format);
    reopened_ = true;
  }
  return 1;
}

// A table cannot sit inside a paragraph: an open one is closed first and
// reopened after the table. Rows and the table itself are written with their
// first cell, so no empty <tr> or <table> reaches the chapter.
void EpubWriter::BeginTable(int, int) {
  TableState table;
  if (paragraphOpen_) {
    table.splitParagraph = true;
    table.paragraphFormat = savedParagraphFormat_;
    EndParagraph(false);
  }
  tables_.push_back(table);
}

void EpubWriter::EndTable() {
  if (tables_.empty()) return;
  if (paragraphOpen_) EndParagraph(false);
  const TableState table = tables_.back();
  tables_.pop_back();
  if (table.opened) AppendToBody("</table>");
  if (table.splitParagraph) {
    BeginParagraph(&table.paragraphFormat);
    reopened_ = true;
  }
}

void EpubWriter::BeginRow() {
  if (tables_.empty()) return;
  tables_.back().rowPending = true;
}

void EpubWriter::EndRow(int, bool) {
  if (tables_.empty()) return;
  TableState& table = tables_.back();
  if (paragraphOpen_) EndParagraph(false);
  if (table.rowOpen) AppendToBody("</tr>");
  table.rowOpen = table.rowPending = false;
}

void EpubWriter::OpenPendingRow() {
  TableState& table = tables_.back();
  if (!table.opened) {
    AppendToBody("<table border=\"1\" cellspacing=\"0\">");
    table.opened = true;
  }
  if (!table.rowOpen) {
    AppendToBody("<tr>");
    table.rowOpen = true;
    table.rowPending = false;
  }
}

void EpubWriter::BeginCell() {
  if (tables_.empty()) return;
  if (paragraphOpen_) EndParagraph(false);
  OpenPendingRow();
  AppendToBody("<td>");
}

void EpubWriter::EndCell(const MSWordTableCell*) {
  if (tables_.empty() || !tables_.back().rowOpen) return;
  // A paragraph left open in the cell must end inside it.
  if (paragraphOpen_) EndParagraph(false);
  AppendToBody("</td>");
}

int EpubWriter::BeginTextBox(const MSWordTextBox*) {
  if (IsConverter()) {
    inTextBox_ = true;
    boxTextLength_ = 0;
  }
  return 1;
}

void EpubWriter::EndTextBox() {
  if (!IsConverter()) return;
  if (boxTextLength_ == 1) ApplyDropCap();
  inTextBox_ = false;
  boxTextLength_ = 0;
}

// A one-letter box beside the first lines of a paragraph becomes that
// paragraph's floating first letter. The letter is moved only when the body
// ends as the box paragraph leaves it: the letter with its start tags, their
// end tags, and "</p>"; anything else stays where it is.
void EpubWriter::ApplyDropCap() {
  const std::size_t n = body_.size();
  if (n < 4 || body_[n - 1] != "</p>") return;
  const std::string& letter = body_[n - 3];
  const std::string& closing = body_[n - 2];
  const int ends = CountEndTags(closing);
  if (ends <= 0 || CountInlineStartTags(letter) != ends) return;

  const double baseline = boxTop_ + 0.8 * boxLineSpacing_;
  for (const ParagraphRecord& record : paragraphRecords_) {
    const int h = record.top;
    const int l = record.lineSpacing;
    if (!(baseline > h + 1.6 * l && baseline < h + 4.0 * l && boxTop_ < h && h - boxTop_ < l)) {
      continue;
    }
    const std::size_t at = record.lineIndex;
    if (at == 0 || at > n - 3 || !StartsWith(body_[at - 1], "\n<p ")) return;
    std::string dropCap = "<span class=\"dropcap\">" + letter + closing + "</span>";
    // The move keeps the body's size as it was counted.
    body_.erase(body_.begin() + static_cast<std::ptrdiff_t>(n - 3),
                body_.begin() + static_cast<std::ptrdiff_t>(n - 1));
    body_.insert(body_.begin() + static_cast<std::ptrdiff_t>(at), std::move(dropCap));
    return;
  }
}
