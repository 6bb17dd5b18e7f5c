// The HTML text of a Mobipocket book: appended in pieces, cut into text
// records of exactly kMobiTextRecordSize bytes as it grows (also in the middle
// of a tag or an entity), with fixed-width placeholders for links to pages of
// the same book that are resolved once every page's start is known.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Text, title, author and subject are escaped by html::EscapeText.
#include "writers/html_escape.h"

// An attribute value inside double quotes: "&" and "\"" become entities.
std::string MobiEscapeAttribute(std::string_view value);

// ASCII letters changed to upper or lower case; every other unit unchanged.
std::u16string MobiToUpperText(std::u16string_view text);
std::u16string MobiToLowerText(std::u16string_view text);

class MobiHtmlText {
 public:
  // The placeholder an anchor's offset stands in, and its resolved form
  // "filepos=" followed by ten digits.
  static constexpr std::string_view kPageLinkMarker = "filepos=0000000000";

  void Clear();
  void Append(std::string_view s);
  // Appends the placeholder and remembers that it points at `page`.
  void AppendPageLinkMarker(int page);
  // The record being filled becomes the last record.
  void Finish();

  // Bytes appended so far.
  std::size_t length() const { return length_; }
  // Finished records; every one but the last after Finish is full.
  std::vector<std::string>& records() { return records_; }
  std::size_t pageLinkCount() const { return links_.size(); }

  // Writes the text offset pageStarts[page] of every placeholder's page over
  // its zeros, across a record boundary where the placeholder is cut; a page
  // that was never begun keeps the zeros. Records keep their lengths, so the
  // page starts stay valid. Call after Finish, before compressing.
  void ResolvePageLinks(const std::vector<std::size_t>& pageStarts);

 private:
  struct PageLink {
    std::size_t offset;  // of the placeholder's first byte in the whole text
    int page;
  };

  std::vector<std::string> records_;
  std::string filling_;
  std::size_t length_ = 0;
  std::vector<PageLink> links_;
};
