// The hyperlinks and bookmarks of a document as LibreOffice saves it in its
// flat text format (.fodt), and the same document with marker colours put on
// hyperlink texts. Links do not nest in that format, so a scan of the markup
// finds them; the rest of the markup is kept byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace office {

struct FlatLink {
  size_t contentStart = 0;  // the markup between <text:a ...> and </text:a>
  size_t contentEnd = 0;
  std::u16string display;
  std::u16string address;     // empty for a link into the document
  std::u16string subAddress;  // the bookmark a link into the document names
  std::int32_t marker = -1;   // 0x00BBGGRR once marked
};

class FlatTextDocument {
 public:
  bool Load(const std::string& path);
  std::vector<FlatLink>& links() { return links_; }
  const std::vector<std::u16string>& bookmarks() const { return bookmarks_; }
  // The markup with every marked link's text in a span of its marker colour.
  std::string Marked() const;

 private:
  std::string xml_;
  std::vector<FlatLink> links_;
  std::vector<std::u16string> bookmarks_;
};

}  // namespace office
