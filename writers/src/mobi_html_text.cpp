/*
 * Collects the markup of one book as a byte stream cut into records of kMobiTextRecordSize bytes.
 * Append fills the open record and moves it to the list once more text arrives, and Finish moves
 * the last one there. Page links go in as markers of fixed width whose offsets are kept, so
 * ResolvePageLinks can overwrite their digits without shifting the text. It must follow Finish,
 * because it looks only at records in the list.
 */
#include "writers/mobi_html_text.h"

#include "writers/mobi_book_file.h"

#include <cstdio>

std::string MobiEscapeAttribute(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '"') {
      out += "&quot;";
    } else {
      out += c;
    }
  }
  return out;
}

std::u16string MobiToUpperText(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& u : out) {
    if (u >= u'a' && u <= u'z') u = static_cast<char16_t>(u - u'a' + u'A');
  }
  return out;
}

std::u16string MobiToLowerText(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& u : out) {
    if (u >= u'A' && u <= u'Z') u = static_cast<char16_t>(u - u'A' + u'a');
  }
  return out;
}

void MobiHtmlText::Clear() {
  records_.clear();
  filling_.clear();
  length_ = 0;
  links_.clear();
}

void MobiHtmlText::Append(std::string_view s) {
  length_ += s.size();
  // A record that is exactly full stays open until more text arrives, so the
  // last record of a book is never empty.
  while (filling_.size() + s.size() > kMobiTextRecordSize) {
    const std::size_t room = kMobiTextRecordSize - filling_.size();
    filling_.append(s.substr(0, room));
    records_.push_back(std::move(filling_));
    filling_.clear();
    filling_.reserve(kMobiTextRecordSize);
    s.remove_prefix(room);
  }
  filling_.append(s);
}

void MobiHtmlText::AppendPageLinkMarker(int page) {
  links_.push_back({length_, page});
  Append(kPageLinkMarker);
}

void MobiHtmlText::Finish() {
  records_.push_back(std::move(filling_));
  filling_.clear();
}

void MobiHtmlText::ResolvePageLinks(const std::vector<std::size_t>& pageStarts) {
  // The last ten characters of the marker are the digits to overwrite.
  const std::size_t prefix = kPageLinkMarker.size() - 10;
  for (const PageLink& link : links_) {
    // A link to a page that was never begun keeps the marker's own digits.
    if (link.page < 0 || static_cast<std::size_t>(link.page) >= pageStarts.size()) continue;
    char digits[32];
    std::snprintf(digits, sizeof digits, "%010zu", pageStarts[static_cast<std::size_t>(link.page)]);
    for (std::size_t k = 0; k < 10; ++k) {
      // The digits may straddle two records, so each one finds its record by itself.
      const std::size_t at = link.offset + prefix + k;
      std::string& record = records_.at(at / kMobiTextRecordSize);
      record.at(at % kMobiTextRecordSize) = digits[k];
    }
  }
}
