// Times the element walk alone: open, then acquire and walk the element
// tree of every page (forms and containers included), with no output.
// Prints the page count and the seconds taken.
#include <chrono>
#include <cstdio>

#include "pdfl/atoms.h"
#include "pdfl/document.h"
#include "pdfl/errors.h"
#include "pdfl/page.h"
#include "pdfl/pde.h"
#include "pdfl/session.h"

namespace {

// Counts characters and goes into forms and containers by recursion. The quad of each character is
// fetched and dropped, so that its computation is part of the time measured.
long Walk(PDEContent content) {
  long chars = 0;
  for (ASInt32 i = 0; i < PDEContentGetNumElems(content); ++i) {
    PDEElement e = PDEContentGetElem(content, i);
    switch (PDEObjectGetType(e)) {
      case kPDEText: {
        PDEText text = (PDEText)e;
        for (ASInt32 c = 0; c < PDETextGetNumChars(text); ++c) {
          ASFixedQuad quad;
          PDETextGetQuad(text, kPDETextChar, c, &quad);
          ++chars;
        }
        break;
      }
      case kPDEForm: {
        // The content of a form is released after use, while that of a container, below, is only
        // borrowed from it.
        PDEContent inner = PDEFormGetContent((PDEForm)e);
        chars += Walk(inner);
        PDERelease((PDEObject)inner);
        break;
      }
      case kPDEContainer: chars += Walk(PDEContainerGetContent((PDEContainer)e)); break;
      default: break;
    }
  }
  return chars;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pdfl_walk_bench FILE.pdf\n");
    return 2;
  }
  PDFLInit(nullptr);
  // Library start-up is left out of the time; opening and closing the document are in it.
  const auto start = std::chrono::steady_clock::now();
  ASPathName name = ASFileSysCreatePathName(nullptr, ASAtomFromString("Cstring"), argv[1], nullptr);
  // Declared outside the guarded block because the final line prints them.
  long chars = 0;
  ASInt32 pages = 0;
  DURING
    PDDoc doc = PDDocOpenEx(name, nullptr, nullptr, nullptr, true);
    pages = PDDocGetNumPages(doc);
    for (ASInt32 i = 0; i < pages; ++i) {
      PDPage page = PDDocAcquirePage(doc, i);
      chars += Walk(PDPageAcquirePDEContent(page, 0));
      // Released page by page, content before page, so that memory does not grow with the length
      // of the document.
      PDPageReleasePDEContent(page, 0);
      PDPageRelease(page);
    }
    PDDocClose(doc);
  HANDLER
    std::fprintf(stderr, "pdfl_walk_bench: %s\n", pdfl::CurrentErrorMessage().c_str());
    return 1;
  END_HANDLER
  ASFileSysReleasePathName(nullptr, name);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The third number is the count of characters walked, which should be the same for repeated runs
  // on one file.
  std::printf("%d %.3f %ld\n", pages, seconds, chars);
  return 0;
}
