/*
 * Turns the link annotations of a PDF into target texts for the converted book. PrepareLinkTarget
 * takes the raw target from GetLinkTarget, which reads the annotation's action or, without an
 * action dictionary, its Dest. Addresses come back as text, while destinations pass through
 * FindNamedDestination, if named, and MakePageTarget to become page targets. PrepareLinkTarget
 * then filters by characters, form and scheme. TidyLinkTarget is a separate pass that works on the
 * text alone and needs no document. Outcomes are counted as statistics on the document.
 */
#include "content/links.h"

#include <cstdio>
#include <cstring>

#include "common/document_support.h"
#include "document/pdf_document.h"
#include "pdfl/atoms.h"
#include "pdfl/document.h"
#include "pdfl/errors.h"
#include "pdfl/page.h"
#include "common/text_prefix.h"

namespace engine {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Only A to Z change, so schemes compare the same in every locale.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The text of a name, or the bytes of a string; none for other objects.
std::optional<std::string> KeyText(CosObj obj) {
  // A string keeps its full length here, NUL bytes included; FindNamedDestination relies on that
  // to choose its lookup.
  switch (CosObjGetType(obj)) {
    case CosName:
      return std::string(ASAtomGetString(CosNameValue(obj)));
    case CosString:
      return CosStringValue(obj);
    default:
      return std::nullopt;
  }
}

// A destination entry of a Dests dictionary or name tree: an array as it
// stands, a dictionary through its D.
CosObj DestinationOfEntry(CosObj entry) {
  switch (CosObjGetType(entry)) {
    case CosArray:
      return entry;
    case CosDict:
      // D is handed on whatever its type. A missing D gives the null object, which
      // FindNamedDestination takes as not found.
      return CosDictGetKeyString(entry, "D");
    default:
      return CosNewNull();
  }
}

// A named or explicit destination to a page target.
std::optional<std::string> TargetOfDestination(PDFDocument* document, CosObj dest, const char* counter) {
  // Only names and strings need the lookup. The type is asked again afterwards because the lookup
  // may return the null object or a D that is no array.
  const CosType type = CosObjGetType(dest);
  if (type == CosName || type == CosString) dest = FindNamedDestination(document, dest);
  if (CosObjGetType(dest) != CosArray) {
    document->CountStatistic(std::string(counter) + ".notArray");
    return std::nullopt;
  }
  // Counted before the page is resolved, so "link.goTo.array" also includes destinations for which
  // MakePageTarget then returns none.
  document->CountStatistic(std::string(counter) + ".array");
  return MakePageTarget(document, dest);
}

}  // namespace

bool IsUrlSafe(const char* text) {
  if (!text || !*text) return false;
  for (const char* p = text; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    // The ranges follow ASCII order: '-' to ';' covers '.', '/', the digits and ':', and '?' to
    // '[' covers '@' and the capitals. '<' and '>' fall in the gaps on either side of '='.
    const bool ok = (c >= '#' && c <= '+') || (c >= '-' && c <= ';') || c == '=' || (c >= '?' && c <= '[') ||
                    c == ']' || c == '_' || (c >= 'a' && c <= 'z') || c == '~';
    if (!ok) return false;
  }
  return true;
}

bool IsValidUrl(const std::string& url) {
  const std::size_t colon = url.find(':');
  // The first colon ends the scheme. In "C:/x" it sits at 1, below 2, so a drive letter is
  // rejected.
  if (colon == std::string::npos || colon < 2 || !IsAsciiLetter(url[0])) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    const char c = url[i];
    if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  const std::string rest = url.substr(colon + 1);
  if (rest.empty()) return false;
  const std::string scheme = Lower(url.substr(0, colon));
  if (scheme == "http" || scheme == "https" || scheme == "ftp") {
    if (rest.compare(0, 2, "//") != 0) return false;
    const std::size_t hostEnd = rest.find_first_of("/?#", 2);
    const std::string authority = rest.substr(2, hostEnd == std::string::npos ? std::string::npos : hostEnd - 2);
    const std::size_t at = authority.rfind('@');
    const std::string host = at == std::string::npos ? authority : authority.substr(at + 1);
    if (host.empty() || host[0] == ':') return false;
  }
  return true;
}

CosObj FindNamedDestination(PDFDocument* document, CosObj name) {
  const std::optional<std::string> key = KeyText(name);
  if (!key || !document || !document->GetPDDoc()) return CosNewNull();
  DURING
  CosObj root = CosDocGetRoot(PDDocGetCosDoc(document->GetPDDoc()));
  CosObj dests = CosDictGetKeyString(root, "Dests");
  // c_str() would cut a key at a NUL byte and could match another entry, so such keys go only to
  // the name tree, which is given the length.
  if (CosObjGetType(dests) == CosDict && key->find('\0') == std::string::npos) {
    CosObj dest = DestinationOfEntry(CosDictGetKeyString(dests, key->c_str()));
    // A null result here is not final: the name tree is still asked.
    if (CosObjGetType(dest) != CosNull) return dest;
  }
  PDNameTree tree = PDDocGetNameTree(document->GetPDDoc(), ASAtomFromString("Dests"));
  if (PDNameTreeIsValid(tree)) {
    CosObj dest = DestinationOfEntry(PDNameTreeLookup(tree, key->data(), static_cast<ASInt32>(key->size())));
    if (CosObjGetType(dest) != CosNull) return dest;
  }
  HANDLER
  document->CountStatistic("link.namedDestinationError");
  return CosNewNull();
  END_HANDLER
  document->CountStatistic("link.namedDestinationMissing");
  return CosNewNull();
}

std::optional<std::string> MakePageTarget(PDFDocument* document, CosObj destination) {
  if (!document || !document->GetPDDoc()) return std::nullopt;
  if (CosObjGetType(destination) != CosArray || CosArrayLength(destination) < 1) return std::nullopt;
  ASInt32 index = -1;
  DURING
  // Found among the pages by reference: the page itself is not read, which
  // would keep it for the rest of the book in every copy of the document.
  index = PDPageNumFromCosObj(PDDocGetCosDoc(document->GetPDDoc()), CosArrayGet(destination, 0));
  HANDLER
  return std::nullopt;
  END_HANDLER
  if (index < 0) return std::nullopt;
  // The writers find pages by their place in the book, which a page range
  // shifts; a page the book leaves out has no place to lead to.
  const int bookPage = document->GetBookPage(static_cast<int>(index));
  if (bookPage < 0) {
    document->CountStatistic("link.pageOutsideBook");
    return std::nullopt;
  }
  // The fixed text takes 13 characters and a non-negative 32-bit number at most 10 digits, so with
  // the NUL 24 bytes are enough.
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "bkm://bkmpage%d", bookPage);
  return std::string(buffer);
}

std::optional<std::string> GetLinkTarget(PDFDocument* document, CosObj annotation) {
  if (!document) return std::nullopt;
  DURING
  CosObj action = CosDictGetKeyString(annotation, "A");
  // An action dictionary settles the matter: when it yields no target, Dest is not tried.
  if (CosObjGetType(action) == CosDict) {
    CosObj kind = CosDictGetKeyString(action, "S");
    if (CosObjGetType(kind) != CosName) {
      document->CountStatistic("link.actionWithoutKind");
      return std::nullopt;
    }
    const std::string s = ASAtomGetString(CosNameValue(kind));
    if (s == "URI") {
      CosObj uri = CosDictGetKeyString(action, "URI");
      if (CosObjGetType(uri) == CosString) {
        std::string text = CosStringValue(uri);
        // The text is narrow and NUL-terminated where it travels.
        text = text.substr(0, text.find('\0'));
        // The cut at the first NUL can leave nothing, and such an address counts as missing.
        if (!text.empty()) {
          document->CountStatistic("link.uri");
          return text;
        }
      }
      document->CountStatistic("link.uriMissing");
      return std::nullopt;
    }
    if (s == "GoTo") {
      CosObj dest = CosDictGetKeyString(action, "D");
      if (CosObjGetType(dest) == CosName) {  // a name is not followed in an action
        document->CountStatistic("link.goToName");
        return std::nullopt;
      }
      return TargetOfDestination(document, dest, "link.goTo");
    }
    document->CountStatistic("link.otherAction");
    return std::nullopt;
  }
  return TargetOfDestination(document, CosDictGetKeyString(annotation, "Dest"), "link.dest");
  HANDLER
  document->CountStatistic("link.error");
  return std::nullopt;
  END_HANDLER
}

std::optional<std::string> PrepareLinkTarget(PDFDocument* document, CosObj annotation) {
  std::optional<std::string> target = GetLinkTarget(document, annotation);
  if (!target) return std::nullopt;
  if (!IsUrlSafe(target->c_str())) {
    document->CountStatistic("link.unsafe");
    return std::nullopt;
  }
  // Page targets must leave before the scheme check below, whose list does not hold their scheme.
  if (StartsWith(*target, kPageTargetPrefix)) return target;
  if (StartsWith(*target, "http:") && !StartsWith(*target, "http://")) *target = "http://" + target->substr(5);
  const int output = document->GetOutputType();
  if (StartsWith(*target, "file:") && (output == pagemodel::kOutputEpub || output == pagemodel::kOutputMobi)) {
    document->CountStatistic("link.fileDropped");
    return std::nullopt;
  }
  if (!IsValidUrl(*target)) {
    document->CountStatistic("link.invalid");
    return std::nullopt;
  }
  // A script or data address would run or open something in the reader's
  // hands: only the schemes a book may lead to become links.
  const std::string scheme = Lower(target->substr(0, target->find(':')));
  // IsValidUrl has passed, so the colon that ends the scheme exists; lower case lets "HTTPS:"
  // match.
  const bool allowed = scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "mailto" ||
                       (scheme == "file" && output != pagemodel::kOutputEpub && output != pagemodel::kOutputMobi);
  if (!allowed) {
    document->CountStatistic("link.schemeDropped");
    return std::nullopt;
  }
  return target;
}

std::string TidyLinkTarget(std::string target) {
  if (StartsWith(target, "mail to: ")) target = "mailto:" + target.substr(9);
  const std::size_t first = target.find('#');
  if (first != std::string::npos) {
    const std::size_t second = target.find('#', first + 1);
    // "page#a#b" ends as "page#a"; a single '#' is left alone.
    if (second != std::string::npos) target.resize(second);
  }
  // At most one of these two rewrites applies. "http:/x", with a single slash, matches neither and
  // stays as it is.
  if (StartsWith(target, "www"))
    target = "http://" + target;
  else if (StartsWith(target, "http:") && !StartsWith(target, "http:/"))
    target = "http://" + target.substr(5);
  return target;
}

}  // namespace engine
