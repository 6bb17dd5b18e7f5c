// The fixed files of an EPUB 2 book, as text with "\n" line ends (the work
// folder stores them with CR LF).
#pragma once

#include <string>
#include <vector>

namespace epub {

struct PackageItem {
  std::string name;  // file name, also the manifest id
  std::string type;  // image type word ("png", "jpeg", ...), empty for chapters
};

// META-INF/container.xml.
std::string ContainerXml();

// One chapter: the XHTML head with the title and version, then the body
// lines as they are (an empty body becomes one empty paragraph).
std::string ChapterXhtml(const std::string& title, const std::string& version,
                         const std::vector<std::string>& bodyLines);

// OEBPS/content.opf. Title, author and subject are already escaped.
std::string ContentOpf(const std::string& identifier, const std::string& title,
                       const std::string& author, const std::string& subject,
                       const std::vector<std::string>& chapters,
                       const std::vector<PackageItem>& pictures);

// OEBPS/toc.ncx: one navigation point per chapter.
std::string TocNcx(const std::string& identifier, const std::string& title,
                   const std::vector<std::string>& chapters);

// "\n" to "\r\n", as a text-mode write on the original platform stored them.
std::string ToCrLf(const std::string& text);

// Fixed-point decimal in the C locale, like "%.*f".
std::string FormatFixed(double value, int decimals);

}  // namespace epub
