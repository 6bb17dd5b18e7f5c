// Link targets of annotations: an external address, or "bkm://bkmpage%d"
// with the 0-based place in the book of a page of the same document. The targets are
// narrow texts; the page domain's link rectangles own them.
#pragma once

#include <optional>
#include <string>

#include "pdfl/cos.h"

namespace engine {

class PDFDocument;

// The prefix of targets inside the document.
inline constexpr const char* kPageTargetPrefix = "bkm://";

// Non-empty, and only characters that a URL may carry unescaped: no
// spaces, quotes, angle brackets, braces, bars, backslashes, carets,
// backquotes, control characters or bytes above 127.
bool IsUrlSafe(const char* text);

// An absolute URL: a scheme of two or more characters (so that "C:" is not
// one) made of a letter followed by letters, digits, '+', '-' or '.', a colon
// and something after it; the network schemes need "//" and a host.
bool IsValidUrl(const std::string& url);

// The target of a link annotation's action or destination; none when the
// annotation leads nowhere this converter can follow.
std::optional<std::string> GetLinkTarget(PDFDocument* document, CosObj annotation);

// A named destination (a name or a string) looked up in the catalogue's
// Dests dictionary, then in the Dests name tree; the null object when
// neither knows it.
CosObj FindNamedDestination(PDFDocument* document, CosObj name);

// "bkm://bkmpage%d" for a destination array whose first element is a page
// of the document, with that page's place in the book
// (PDFDocument::GetBookPage); none otherwise, or when the book leaves the
// page out.
std::optional<std::string> MakePageTarget(PDFDocument* document, CosObj destination);

// The target of a link annotation checked for the conversion's output: an
// unsafe address is dropped, "http:" gets its two slashes, "file:" targets
// are dropped for EPUB and Mobi, and what is left must be a valid URL of
// http, https, ftp or mailto (or file, outside EPUB and Mobi): script
// schemes never become links. Targets inside the document pass unchanged.
std::optional<std::string> PrepareLinkTarget(PDFDocument* document, CosObj annotation);

// The rewrites made when a prepared target is placed on the page: "mail to: "
// becomes "mailto:", a second '#' ends the target, "www" gets "http://" in
// front and "http:" without slashes gets them.
std::string TidyLinkTarget(std::string target);

}  // namespace engine
