// Fonts for Windows font requests (a LOGFONTA): the document picks the
// closest of the PDF library's system fonts and makes a composite font over
// its installed face file. It serves the import of recognised text into the
// page model.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gdi/windows_font.h"
#include "pdfl/pde.h"
#include "pdfl/sys_font.h"

namespace engine {

class PDFDocument;
class PDFFont;
class PDFFontFile;

// A system font as a request is matched against it.
struct SystemFontCandidate {
  PDEFontAttrs attrs{};
  LOGFONTA lf{};
  bool faceFound = false;
  gdi::WINDOWS_FONT face;  // its best installed face, when found
  std::uint32_t score = 0;
};

// The PDF library's system fonts, each with its best installed face.
std::vector<SystemFontCandidate> CollectSystemFontCandidates();

// The request's face name with "Courier", "Times" and "Helvetica" read as
// the Windows faces that stand for them.
std::string RequestFaceName(const LOGFONTA& request);

// The font-signature code-page bits of a Windows character set; 0 for a
// set that has none.
std::uint32_t CharsetCodePageMask(int charset);

// Scores every candidate against the request (lower is closer) and keeps
// those with the best score, in their order; among equals the face that
// stands for the request's family (Courier New, Times New Roman, Arial)
// wins when it is there.
std::vector<SystemFontCandidate> ChooseSystemFonts(const LOGFONTA& request,
                                                   std::vector<SystemFontCandidate> candidates);

// A Type0 font over the TrueType file at `path`, made in the document, with
// the metrics of the file and, where given, the cap and x heights of
// `program`; the file is embedded. Null when the file is no TrueType
// program (a composite font of this kind carries only those) or cannot be
// read, or the library refuses.
PDEFont CreateType0FontFromFile(PDFDocument* document, const char* path, PDFFontFile* program, const char* name,
                                int cantEmbed);

// The first candidate that may be embedded whose face is `face`
// (case-insensitive), whose weight lies within 100 of `weight` (0: any) and
// whose slant agrees; null when none does. The UTF-16 form serves requests
// that name their face in wide characters.
const SystemFontCandidate* FindEmbeddableSystemFont(const std::vector<SystemFontCandidate>& all,
                                                    const std::string& face, int weight, bool italic);
const SystemFontCandidate* FindEmbeddableSystemFont(const std::vector<SystemFontCandidate>& all,
                                                    const std::u16string& face, int weight, bool italic);

// The document's font for the request, or null.
PDFFont* GetFontForLogFont(PDFDocument* document, const LOGFONTA* request);

}  // namespace engine
