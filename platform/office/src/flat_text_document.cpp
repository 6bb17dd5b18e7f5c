/*
 * Reads the links and bookmarks out of flat OpenDocument markup by plain string search, and writes
 * the markup out again with coloured spans around marked links. Load must succeed first: it fills
 * the link list with offsets into the stored markup. Callers then set markers through links(), and
 * Marked applies them to a copy. The offsets hold only for the markup as loaded, so that text is
 * not changed after Load.
 */
#include "flat_text_document.h"

#include <cstdio>

#include "platform/files.h"
#include "platform/text_codec.h"

namespace office {
namespace {

// Works in a single pass and does not look at its own output again, so "&amp;lt;" gives "&lt;" and
// not "<".
std::string DecodeEntities(const std::string& text) {
  static const std::pair<const char*, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  for (size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == '&') {
      for (const auto& [entity, c] : kEntities) {
        const std::string e(entity);
        if (text.compare(i, e.size(), e) == 0) {
          out += c;
          i += e.size();
          replaced = true;
          break;
        }
      }
    }
    // An ampersand that starts none of the five entities is copied as it stands.
    if (!replaced) out += text[i++];
  }
  return out;
}

// The text of a piece of markup: tags dropped, <text:s/> as a space.
std::string TextOf(const std::string& markup) {
  std::string out;
  for (size_t i = 0; i < markup.size();) {
    if (markup[i] != '<') {
      out += markup[i++];
      continue;
    }
    const size_t end = markup.find('>', i);
    // A tag that is never closed ends the text here.
    if (end == std::string::npos) break;
    // The character after "<text:s" tells the space element from longer names such as <text:span>.
    if (markup.compare(i, 7, "<text:s") == 0 && (markup[i + 7] == '/' || markup[i + 7] == ' ')) out += ' ';
    i = end + 1;
  }
  // Entities are decoded after the tags are gone; otherwise a decoded "<" would be taken for the
  // start of a tag.
  return DecodeEntities(out);
}

// The leading space keeps the name from matching the tail of a longer one. The 3 counts that
// space, the equals sign and the quote. An absent attribute and an empty one both give an empty
// string.
std::string Attribute(const std::string& tag, const std::string& name) {
  const size_t at = tag.find(" " + name + "=\"");
  if (at == std::string::npos) return std::string();
  const size_t start = at + name.size() + 3;
  const size_t end = tag.find('"', start);
  return end == std::string::npos ? std::string() : DecodeEntities(tag.substr(start, end - start));
}

}  // namespace

bool FlatTextDocument::Load(const std::string& path) {
  links_.clear();
  bookmarks_.clear();
  if (!platform::ReadFile(path, xml_)) return false;
  for (size_t at = xml_.find("<text:a "); at != std::string::npos; at = xml_.find("<text:a ", at + 1)) {
    const size_t tagEnd = xml_.find('>', at);
    // With no end of the tag, npos is passed on, so the one test below covers both failures.
    const size_t close = tagEnd == std::string::npos ? tagEnd : xml_.find("</text:a>", tagEnd);
    if (close == std::string::npos) return false;
    FlatLink link;
    link.contentStart = tagEnd + 1;
    link.contentEnd = close;
    link.display = platform::Utf8ToUtf16(TextOf(xml_.substr(link.contentStart, close - link.contentStart)));
    const std::string href = Attribute(xml_.substr(at, tagEnd - at), "xlink:href");
    // "#Chapter" gives the subaddress "Chapter" and leaves the address empty.
    if (!href.empty() && href[0] == '#') {
      link.subAddress = platform::Utf8ToUtf16(href.substr(1));
    } else {
      link.address = platform::Utf8ToUtf16(href);
    }
    links_.push_back(link);
  }
  // The space at the end of the first pattern keeps it from matching <text:bookmark-start, so no
  // bookmark is listed twice.
  for (const char* kind : {"<text:bookmark ", "<text:bookmark-start "}) {
    for (size_t at = xml_.find(kind); at != std::string::npos; at = xml_.find(kind, at + 1)) {
      const size_t tagEnd = xml_.find('>', at);
      if (tagEnd == std::string::npos) return false;
      bookmarks_.push_back(platform::Utf8ToUtf16(Attribute(xml_.substr(at, tagEnd - at), "text:name")));
    }
  }
  return true;
}

std::string FlatTextDocument::Marked() const {
  std::string out = xml_;
  std::string styles;
  // From the last link back, so that the earlier offsets stay valid.
  for (size_t i = links_.size(); i-- > 0;) {
    const FlatLink& link = links_[i];
    if (link.marker < 0) continue;
    char style[160];
    // The number is the link's position counted from 1, which keeps the style names distinct.
    const std::string name = "OrvantMarker" + std::to_string(i + 1);
    // The marker has red in its low byte: 0x0000FF is written as #FF0000.
    std::snprintf(style, sizeof style,
                  "<style:style style:name=\"%s\" style:family=\"text\"><style:text-properties "
                  "fo:color=\"#%02X%02X%02X\"/></style:style>",
                  name.c_str(), link.marker & 0xFF, (link.marker >> 8) & 0xFF, (link.marker >> 16) & 0xFF);
    styles += style;
    // The end goes in first, because an insertion at contentStart would shift contentEnd.
    out.insert(link.contentEnd, "</text:span>");
    out.insert(link.contentStart, "<text:span text:style-name=\"" + name + "\">");
  }
  if (styles.empty()) return out;
  const size_t automatic = out.find("</office:automatic-styles>");
  const size_t emptyAutomatic = out.find("<office:automatic-styles/>");
  // The styles extend the existing section, replace its empty form (26 characters long), or get a
  // new section before the body.
  if (emptyAutomatic != std::string::npos) {
    out.replace(emptyAutomatic, 26, "<office:automatic-styles>" + styles + "</office:automatic-styles>");
  } else if (automatic != std::string::npos) {
    out.insert(automatic, styles);
  } else if (const size_t body = out.find("<office:body"); body != std::string::npos) {
    out.insert(body, "<office:automatic-styles>" + styles + "</office:automatic-styles>");
  }
  return out;
}

}  // namespace office
