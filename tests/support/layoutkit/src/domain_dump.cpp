/*
 * Turns a page model domain into indented text, so that two layouts can be compared as strings.
 * The dump starts with a header for the outer domain and then walks its slots by index, going down
 * again into nested domains, tables and table cells. Objects are named by slot index and not by
 * address, which keeps the text independent of where they lie in memory. Optional properties show
 * up only when set, so an ordinary object stays short. One output string is passed down the
 * recursion and each line is appended to it.
 */
#include "layoutkit/domain_dump.h"

#include <cstdio>
#include <map>

#include "pagemodel/image.h"
#include "pagemodel/shape.h"
#include "pagemodel/table.h"
#include "pagemodel/text_run.h"
#include "platform/text_codec.h"

namespace layoutkit {

using namespace pagemodel;

namespace {

std::string Hex(COLORREF c) {
  if (c == kNoColour) return "none";
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%06x", static_cast<unsigned>(c));
  return buf;
}

// Reduces the quad to its bounding rectangle, so a rotated object prints the upright box around it
// and not its corners.
std::string Box(const Quad& q) {
  const RECT r = QuadBounds(q);
  return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) +
         " " + std::to_string(r.bottom);
}

std::string Quoted(const std::u16string& text) {
  std::string out = "\"";
  // Working byte by byte is enough: in UTF-8 the bytes of a multi-byte character are 0x80 or
  // above, so none of them can be mistaken for a quote or a backslash.
  for (char c : platform::Utf16ToUtf8(text)) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

void DumpInto(const PDFObjectDomain& d, int depth, std::string* out);

void Line(int depth, const std::string& text, std::string* out) {
  out->append(static_cast<size_t>(depth) * 2, ' ');
  out->append(text);
  out->push_back('\n');
}

// Also serves tables, which are domains themselves; kind is the first word, and the marks follow
// in a fixed order.
std::string DomainHeader(const PDFObjectDomain& d, const char* kind) {
  std::string s = std::string(kind) + " box " + Box(d.quad);
  if (d.IsPageRoot()) s += " page-root";
  if (d.IsTextBox()) s += " text-box";
  if (d.IsMainFlow()) s += " main-flow";
  if (d.IsInitialPiece()) s += " initial-piece";
  if (d.backgroundColour != kNoColour) s += " background " + Hex(d.backgroundColour);
  return s;
}

std::string Flags(const PDFObject& o, const std::map<const PDFObject*, int>& index) {
  std::string s;
  if (o.next) {
    auto it = index.find(o.next);
    // The index covers one domain only, so a chain that leaves the domain prints as elsewhere.
    // With linked runs in slots 0 and 1, the line of the first one gets next [1].
    s += it != index.end() ? " next [" + std::to_string(it->second) + "]" : " next elsewhere";
  }
  if (o.deleted) s += " deleted";
  if (o.consumed) s += " consumed";
  if (o.synthetic) s += " synthetic";
  if (o.background) s += " background";
  if (o.linkTarget) s += std::string(" link \"") + o.linkTarget + "\"";
  return s;
}

void DumpInto(const PDFObjectDomain& d, int depth, std::string* out) {
  // Filled before the first line is written, because next may point to a later slot.
  std::map<const PDFObject*, int> index;
  for (int i = 0; i < d.GetCount(); ++i)
    if (d.GetAt(i)) index[d.GetAt(i)] = i;
  for (int i = 0; i < d.GetCount(); ++i) {
    const PDFObject* o = d.GetAt(i);
    const std::string slot = "[" + std::to_string(i) + "] ";
    // An empty slot still gets its line, so the printed numbers stay equal to the indexes of
    // GetAt.
    if (!o) {
      Line(depth, slot + "null", out);
      continue;
    }
    switch (o->GetType()) {
      case kTypeTextRun: {
        const auto* r = static_cast<const PDFTextRun*>(o);
        std::string s = slot + "text " + Quoted(r->text) + " origin " +
                        std::to_string(r->originX) + " " + std::to_string(r->originY) +
                        " size " + std::to_string(r->sizeTwips) + " box " + Box(r->quad);
        if (r->direction != kLeftToRight) s += " dir " + std::to_string(r->direction);
        if (r->spacingAfter) s += " gap " + std::to_string(r->spacingAfter);
        if (r->IsGraphicText()) s += " graphic";
        if (r->unmapped) s += " unmapped";
        if (r->lineExtents)
          s += " line " + std::to_string(r->lineExtents->top) + ".." +
               std::to_string(r->lineExtents->bottom);
        Line(depth, s + Flags(*o, index), out);
        break;
      }
      case kTypeShape: {
        const auto* sh = static_cast<const PDFShape*>(o);
        Line(depth,
             slot + "shape paint " + std::to_string(sh->paintOp) + " segments " +
                 std::to_string(sh->GetSegmentCount()) + " box " + Box(sh->quad) + " fill " +
                 Hex(sh->fillColor) + " stroke " + Hex(sh->strokeColor) + Flags(*o, index),
             out);
        break;
      }
      case kTypeImage:
        Line(depth, slot + "image box " + Box(o->quad) + Flags(*o, index), out);
        break;
      case kTypeClipContainer:
        Line(depth, slot + "clip box " + Box(o->quad) + Flags(*o, index), out);
        break;
      case kTypeTable: {
        const auto* t = static_cast<const PDFTable*>(o);
        Line(depth,
             slot + DomainHeader(*t, "table") + " rows " + std::to_string(t->GetRowCount()) +
                 " cells " + std::to_string(t->GetCellCount()) + Flags(*o, index),
             out);
        // The table's own objects come first, one level down, then the cells at that same level,
        // with the content of each cell one level deeper.
        DumpInto(*t, depth + 1, out);
        for (int c = 0; c < t->GetCellCount(); ++c) {
          const CTableCell* cell = t->GetCell(c);
          RECT r{};
          std::string s = "cell " + std::to_string(cell->GetRow()) + " " +
                          std::to_string(cell->GetColumn()) + " span " +
                          std::to_string(cell->GetRowSpan()) + " " +
                          std::to_string(cell->GetColSpan());
          if (cell->GetBounds(&r))
            s += " bounds " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                 std::to_string(r.right) + " " + std::to_string(r.bottom);
          // A covered cell is marked, but its content is dumped like that of the others, so
          // objects left in it remain visible.
          if (cell->IsCovered()) s += " covered";
          Line(depth + 1, s, out);
          DumpInto(*cell->GetContentDomain(), depth + 2, out);
        }
        break;
      }
      case kTypeDomain: {
        const auto* nd = static_cast<const PDFObjectDomain*>(o);
        Line(depth, slot + DomainHeader(*nd, "domain") + Flags(*o, index), out);
        DumpInto(*nd, depth + 1, out);
        break;
      }
      // A type without a case of its own still keeps its slot and shows its number.
      default:
        Line(depth, slot + "object type " + std::to_string(o->GetType()), out);
    }
  }
}

}  // namespace

std::string DumpDomain(const PDFObjectDomain& domain) {
  std::string out;
  Line(0, DomainHeader(domain, "domain"), &out);
  DumpInto(domain, 1, &out);
  return out;
}

}  // namespace layoutkit
