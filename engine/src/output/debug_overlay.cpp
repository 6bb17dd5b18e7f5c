/*
 * Draws the outlines of a page model over the written page. DrawDebugOverlay walks a domain's
 * objects, picks a colour from each one's state and passes its corners to DrawHighlightQuad, where
 * the styles are set and the path is drawn. Nested domains go through the same walk, so their
 * outlines are drawn before those of their contents.
 */
#include "output/debug_overlay.h"

#include "pagemodel/table.h"
#include "pagemodel/text_run.h"

namespace engine {

using pagemodel::PDFObject;
using pagemodel::PDFObjectDomain;
using pagemodel::PDFTextRun;
using pagemodel::POINT;
using pagemodel::Quad;

namespace {

constexpr int kOpacity = 0x2000;

void DrawQuad(MSWordWriter* writer, const Quad& quad, int colour) { DrawHighlightQuad(writer, quad.p, colour); }

void DrawRect(MSWordWriter* writer, int left, int top, int right, int bottom, int colour) {
  const POINT p[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
  DrawHighlightQuad(writer, p, colour);
}

// The first test that holds wins: a synthetic run that is also deleted shows as synthetic. Blanks
// get a colour of their own only inside a chain; a run with no neighbours is green even when
// blank.
int RunColour(const PDFTextRun& run) {
  if (run.synthetic) return 0xC000C0;
  if (run.deleted) return 0x0000C0;
  if (run.prev || run.next) return run.IsWhiteSpace(false) ? 0xC00000 : 0x00C0C0;
  return 0x00C000;
}

int DomainColour(const PDFObjectDomain& d) {
  const bool oneLine = d.IsSingleLine(nullptr);
  if (d.IsMainFlow()) return oneLine ? 0x00FFFF : 0x0080FF;
  return oneLine ? 0x80FF80 : 0xC000C0;
}

}  // namespace

void DrawHighlightQuad(MSWordWriter* writer, const POINT quad[4], int colour) {
  if (!writer || !quad) return;
  const COLORREF fill = static_cast<COLORREF>(colour) & 0xFFFFFF;
  // Flipping the 24 colour bits gives the outline: a fill of 0x00C000 is stroked with 0xFF3FFF.
  writer->SetLineStyle(6350, 0, 1, 0, 8 * 65536, true, fill ^ 0xFFFFFF, kOpacity);
  writer->SetFillStyle(true, fill, kOpacity, 0, 0, 2, nullptr, 0);
  writer->BeginPath();
  writer->MoveTo(quad[0].x, quad[0].y);
  for (int i = 1; i < 4; ++i) writer->LineTo(quad[i].x, quad[i].y);
  writer->ClosePath();
  writer->EndPath(false, nullptr);
}

void DrawDebugOverlay(MSWordWriter* writer, PDFObjectDomain* domain, const DebugFlags& flags) {
  if (!writer || !domain) return;
  for (int i = 0; i < domain->GetCount(); ++i) {
    PDFObject* o = domain->GetAt(i);
    if (!o) continue;
    if (o->GetType() == pagemodel::kTypeTextRun) {
      const auto* run = static_cast<const PDFTextRun*>(o);
      if (flags.runQuads) {
        DrawQuad(writer, run->quad, RunColour(*run));
        DrawRect(writer, run->originX - 15, run->originY - 15, run->originX + 15, run->originY + 15, 0x00007F);
      }
      if (flags.lineQuads && run->fontBoxValid) DrawQuad(writer, run->fontBoxTwips, 0xC0C000);
      if (flags.lineBoxes && run->lineBoxValid)
        DrawQuad(writer, run->lineBox, run->owner ? static_cast<int>(run->owner->fillColor) : 0x808080);
    } else if (o->GetType() == pagemodel::kTypeDomain) {
      auto* nested = static_cast<PDFObjectDomain*>(o);
      if (nested->IsTextBox() ? flags.textBoxes : flags.otherDomains)
        DrawQuad(writer, nested->quad, nested->IsTextBox() ? 0xFFFF00 : DomainColour(*nested));
      // Entered whatever the switches say about the domain's own outline, so runs inside an
      // undrawn domain still show.
      DrawDebugOverlay(writer, nested, flags);
    } else if (o->GetType() == pagemodel::kTypeTable && flags.tables) {
      int l = 0, t = 0, r = 0, b = 0;
      // The zeros are never drawn: a table without border bounds is passed over.
      if (static_cast<const pagemodel::PDFTable*>(o)->GetBorderBounds(&l, &t, &r, &b)) DrawRect(writer, l, t, r, b, 0xC00000);
    }
  }
}

}  // namespace engine
