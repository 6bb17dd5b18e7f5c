/*
 * Builds the fixed XML files of an EPUB 2 book as strings and holds two small text helpers. The
 * container points to the package file, whose manifest and spine list the chapters, and the
 * contents file lists the same chapters for navigation. The functions share no state, so the
 * caller must pass the same identifier and chapter list to ContentOpf and TocNcx. Text is inserted
 * as given, so it must already be escaped.
 */
#include "epub_package.h"

#include <charconv>

namespace epub {

namespace {

const char kXhtml11Doctype[] =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
    "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n";
const char kXhtmlNamespace[] = "http://www.w3.org/1999/xhtml";
const char kOpfNamespace[] = "http://www.idpf.org/2007/opf";
const char kDublinCoreNamespace[] = "http://purl.org/dc/elements/1.1/";
const char kNcxDtd[] = "http://www.daisy.org/z3986/2005/ncx-2005-1.dtd";
const char kNcxNamespace[] = "http://www.daisy.org/z3986/2005/ncx/";

}  // namespace

// The path is relative to the root of the archive, so the package file has to be stored under
// exactly this name.
std::string ContainerXml() {
  return "<?xml version=\"1.0\"?>\n"
         "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
         "\t<rootfiles>\n"
         "\t\t<rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>\n"
         "\t</rootfiles>\n"
         "</container>";
}

std::string ChapterXhtml(const std::string& title, const std::string& version,
                         const std::vector<std::string>& bodyLines) {
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  out += kXhtml11Doctype;
  out += std::string("<html xmlns=\"") + kXhtmlNamespace + "\">\n";
  out += "<head>\n";
  out += "\t<title>" + title + "</title>\n";
  out += "\t<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\" />\n";
  out += "\t<meta name=\"version\" content=\"" + version + "\" />\n";
  // Relative to the chapter's own folder; the manifest lists the stylesheet as
  // Text/stylesheet.css, next to the chapters.
  out += "\t<link href=\"stylesheet.css\" type=\"text/css\" rel=\"stylesheet\" />\n";
  out += "</head>\n";
  out += "<body>\n";
  // XHTML 1.1 does not allow an empty body. The nbsp entity is defined by the DTD named in the
  // doctype.
  if (bodyLines.empty()) {
    out += "<p>&nbsp;</p>\n";
  } else {
    for (const std::string& line : bodyLines) out += line;
  }
  out += "</body>\n";
  out += "</html>";
  return out;
}

std::string ContentOpf(const std::string& identifier, const std::string& title,
                       const std::string& author, const std::string& subject,
                       const std::vector<std::string>& chapters,
                       const std::vector<PackageItem>& pictures) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += std::string("<package xmlns=\"") + kOpfNamespace +
         "\" unique-identifier=\"BookID\" version=\"2.0\">\n";
  out += std::string("\t<metadata xmlns:dc=\"") + kDublinCoreNamespace + "\" xmlns:opf=\"" +
         kOpfNamespace + "\">\n";
  // The id must equal the package's unique-identifier attribute, which is how a reader finds the
  // book's identifier.
  out += "\t\t<dc:identifier id=\"BookID\" opf:scheme=\"UUID\">urn:uuid:" + identifier +
         "</dc:identifier>\n";
  out += "\t\t<dc:rights>Public Domain</dc:rights>\n";
  out += "\t\t<dc:language>en-US</dc:language>\n";
  out += "\t\t<dc:title>" + title + "</dc:title>\n";
  // The author fills both creator and publisher; an empty one leaves out both elements.
  if (!author.empty()) {
    out += "\t\t<dc:creator>" + author + "</dc:creator>\n";
    out += "\t\t<dc:publisher>" + author + "</dc:publisher>\n";
  }
  if (!subject.empty()) out += "\t\t<dc:subject>" + subject + "</dc:subject>\n";
  out += "\t</metadata>\n";
  out += "\t<manifest>\n";
  out += "\t\t<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n";
  out += "\t\t<item id=\"style\" href=\"Text/stylesheet.css\" media-type=\"text/css\"/>\n";
  // The chapter string is both manifest id and file name, so it must be unique in the list and
  // valid as an XML id.
  for (const std::string& chapter : chapters) {
    out += "\t\t<item id=\"" + chapter + "\" href=\"Text/" + chapter +
           "\" media-type=\"application/xhtml+xml\"/>\n";
  }
  for (const PackageItem& picture : pictures) {
    // The type is placed straight after "image/", so it has to be the media type word: jpeg, not
    // jpg.
    out += "\t\t<item id=\"" + picture.name + "\" href=\"Images/" + picture.name +
           "\" media-type=\"image/" + picture.type + "\"/>\n";
  }
  out += "\t</manifest>\n";
  // "ncx" refers to the manifest item of that id, and the order of the itemrefs below is the
  // reading order.
  out += "\t<spine toc=\"ncx\">\n";
  for (const std::string& chapter : chapters) out += "\t\t<itemref idref=\"" + chapter + "\"/>\n";
  out += "\t</spine>\n";
  out += "</package>\n";
  return out;
}

std::string TocNcx(const std::string& identifier, const std::string& title,
                   const std::vector<std::string>& chapters) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += std::string("<!DOCTYPE ncx PUBLIC \"-//NISO//DTD ncx 2005-1//EN\"\t\n\"") + kNcxDtd +
         "\">\n";
  out += std::string("<ncx xmlns=\"") + kNcxNamespace + "\" version=\"2005-1\">\n";
  out += "\t<head>\n";
  // The same identifier as the package's: readers match the two.
  out += "\t\t<meta name=\"dtb:uid\" content=\"urn:uuid:" + identifier + "\"/>\n";
  // The depth is 1 because the navigation points are not nested.
  out += "\t\t<meta name=\"dtb:depth\" content=\"1\"/>\n";
  out += "\t\t<meta name=\"dtb:totalPageCount\" content=\"0\"/>\n";
  out += "\t\t<meta name=\"dtb:maxPageNumber\" content=\"0\"/>\n";
  out += "\t</head>\n";
  out += "\t<docTitle>\n";
  out += "\t\t<text>" + title + "</text>\n";
  out += "\t</docTitle>\n";
  out += "\t<navMap>\n";
  // Play order counts from 1 and also makes the visible label, so the third chapter appears as
  // "section3".
  int order = 1;
  for (const std::string& chapter : chapters) {
    const std::string number = std::to_string(order);
    out += "\t\t<navPoint id=\"" + chapter + "\" playOrder=\"" + number + "\">\n";
    out += "\t\t\t<navLabel>\n";
    out += "\t\t\t\t<text>section" + number + "</text>\n";
    out += "\t\t\t</navLabel>\n";
    // Relative to toc.ncx, which lies one folder above the chapters.
    out += "\t\t\t<content src=\"Text/" + chapter + "\"/>\n";
    out += "\t\t</navPoint>\n";
    ++order;
  }
  out += "\t</navMap>\n";
  out += "</ncx>\n";
  return out;
}

// Expects bare line feeds: text that already has "\r\n" would come out with "\r\r\n". The reserve
// is only an estimate, and the string grows if there are more lines.
std::string ToCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char ch : text) {
    if (ch == '\n') out += '\r';
    out += ch;
  }
  return out;
}

std::string FormatFixed(double value, int decimals) {
  char buf[64];
  auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  // Conversion fails when the result needs more than 64 characters, as 1e70 does, and "0" is
  // returned instead.
  if (result.ec != std::errc()) return "0";
  // to_chars writes no terminator, so the end pointer sets the length: 1.5 with two decimals gives
  // the four characters 1.50.
  return std::string(buf, result.ptr);
}

}  // namespace epub
