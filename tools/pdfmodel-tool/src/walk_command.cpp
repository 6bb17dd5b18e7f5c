// walk: the page objects the converter's content walk makes of one page, in
// twips on a y-down page whose origin is the top-left corner:
//   page WIDTH HEIGHT
//   text X Y SIZE DIRECTION "TEXT" FONT      one line per character run
//                                            at its baseline origin; "+"
//                                            before the text marks a run
//                                            chained to the one above
//   shape OP FILL STROKE POINTS LEFT TOP RIGHT BOTTOM
//   image LEFT TOP RIGHT BOTTOM
// Sizes are points; colours RRGGBB or "none".
#include <cstdio>
#include <string>

#include "commands.h"
#include "content/content_walk.h"
#include "document/pdf_document.h"
#include "number_format.h"
#include "pagemodel/image.h"
#include "pagemodel/shape.h"
#include "pagemodel/text_run.h"
#include "pdfl/errors.h"
#include "pdfl/page.h"
#include "platform/text_codec.h"

namespace {

bool GivePassword(std::u16string* password, const char16_t*, void* userData) {
  auto* pending = static_cast<std::string*>(userData);
  if (pending->empty()) return false;
  *password = platform::Utf8ToUtf16(*pending);
  pending->clear();  // a refused password is not offered twice
  return true;
}

std::string Colour(pagemodel::COLORREF c) {
  if (c == pagemodel::kNoColour) return "none";
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02X%02X%02X", platform::RedOf(c), platform::GreenOf(c),
                platform::BlueOf(c));
  return buffer;
}

std::string Quoted(const std::u16string& text) {
  std::string out = "\"";
  for (char c : platform::Utf16ToUtf8(text)) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

void PrintObject(const pagemodel::PDFObject* object) {
  switch (object->GetType()) {
    case pagemodel::kTypeTextRun: {
      const auto* run = static_cast<const pagemodel::PDFTextRun*>(object);
      const char* font = run->font ? run->font->GetName() : "";
      std::printf("text %d %d %s %d %s%s %s\n", run->originX, run->originY, FormatFixed(run->size).c_str(),
                  run->direction, run->prev ? "+" : "", Quoted(run->text).c_str(), font[0] ? font : "-");
      break;
    }
    case pagemodel::kTypeShape: {
      const auto* shape = static_cast<const pagemodel::PDFShape*>(object);
      pagemodel::RECT r{};
      shape->GetPathBounds(&r, true);
      std::printf("shape %d %s %s %d %d %d %d %d\n", shape->paintOp, Colour(shape->fillColor).c_str(),
                  Colour(shape->strokeColor).c_str(), shape->CountPoints(), r.left, r.top, r.right, r.bottom);
      break;
    }
    case pagemodel::kTypeImage: {
      const pagemodel::RECT r = pagemodel::QuadBounds(object->quad);
      std::printf("image %d %d %d %d\n", r.left, r.top, r.right, r.bottom);
      break;
    }
    default:
      break;
  }
}

}  // namespace

int RunWalk(const std::string& path, const std::string& password, int page) {
  engine::PDFDocument document;
  std::string pending = password;
  document.SetPasswordCallback(GivePassword, &pending);
  if (!document.Open(platform::PathToUtf16(path))) {
    std::fprintf(stderr, "pdfmodel-tool: %s: cannot open\n", path.c_str());
    return 1;
  }
  if (page > document.GetPageCount()) {
    std::fprintf(stderr, "pdfmodel-tool: %s: no page %d\n", path.c_str(), page);
    return 1;
  }
  PDPage pdPage = PDDocAcquirePage(document.GetPDDoc(), page - 1);
  // The walk places elements in a y-up space whose page box starts at the
  // top-left corner; the page matrix then turns it into y-down twips.
  ASFixedMatrix flipped;
  PDPageGetFlippedMatrix(pdPage, &flipped);
  const ASFixedMatrix yFlip{fixedOne, 0, 0, -fixedOne, 0, 0};
  ASFixedMatrix full;
  ASFixedMatrixConcat(&full, &yFlip, &flipped);
  ASFixedRect crop, box;
  PDPageGetCropBox(pdPage, &crop);
  ASFixedMatrixTransformRect(&box, &full, &crop);
  const int width = static_cast<int>((static_cast<double>(box.right) - box.left) / 65536.0 * 20);
  const int height = static_cast<int>((static_cast<double>(box.top) - box.bottom) / 65536.0 * 20);

  int status = 0;
  DURING
    PDEContent content = PDPageAcquirePDEContent(pdPage, 0);
    document.ResetCharacterNumber();
    engine::WalkContent(document, content, &full, fixedOne, fixedOne, nullptr, true, pagemodel::kBlendNormal);
    PDPageReleasePDEContent(pdPage, 0);
  HANDLER
    std::fprintf(stderr, "pdfmodel-tool: %s: %s\n", path.c_str(), pdfl::CurrentErrorMessage().c_str());
    status = 1;
  END_HANDLER
  PDPageRelease(pdPage);
  if (status != 0) return status;

  pagemodel::PDFObjectDomain& domain = document.GetPageDomain();
  pagemodel::ASFixedMatrix pageMatrix;
  pageMatrix.a = fixedOne, pageMatrix.b = 0, pageMatrix.c = 0, pageMatrix.d = -fixedOne;
  pageMatrix.h = -box.left, pageMatrix.v = box.top;
  domain.SetPageBox(nullptr, width, height, 1.0);
  domain.TransformObjects(&pageMatrix);
  std::printf("page %d %d\n", width, height);
  for (int i = 0; i < domain.GetCount(); ++i)
    if (const pagemodel::PDFObject* object = domain.GetAt(i)) PrintObject(object);
  return 0;
}
