// tree: the element tree of one page, one line per element, run and
// character, with clips numbered in order of first use so that shared clips
// show as the same number.
#include <cstdio>
#include <map>
#include <string>

#include "commands.h"
#include "number_format.h"
#include "pdfl/atoms.h"
#include "pdfl/errors.h"
#include "pdfl/pde.h"

namespace {

// Walks the tree depth first: Content passes its elements to Element, which prints one and returns
// to Content for the inside of a form or container. One printer must serve the whole page, because
// the clip numbers live in it and have to stay the same across nested levels.
class TreePrinter {
 public:
  void Content(PDEContent content, int depth) {
    const ASInt32 n = PDEContentGetNumElems(content);
    for (ASInt32 i = 0; i < n; ++i) Element(PDEContentGetElem(content, i), depth);
  }

 private:
  static std::string Indent(int depth) { return std::string(static_cast<std::size_t>(depth) * 2, ' '); }

  // Returns the clip's reference for the caller's line. On first use it also prints the clip's
  // definition and members at once, so they stand above the element that uses the clip.
  std::string ClipRef(PDEClip clip, int depth) {
    if (!clip) return "none";
    auto it = clips_.find(clip);
    if (it != clips_.end()) return "#" + std::to_string(it->second);
    // Numbers start at 1, so with two clips known the next is #3. The entry is stored before the
    // members are printed, since a container among them can lead back here for another clip, which
    // would otherwise take the same number.
    const int id = static_cast<int>(clips_.size()) + 1;
    clips_[clip] = id;
    std::printf("%sclip #%d members %d\n", Indent(depth).c_str(), id, PDEClipGetNumElems(clip));
    for (ASInt32 i = 0; i < PDEClipGetNumElems(clip); ++i) Element(PDEClipGetElem(clip, i), depth + 1, true);
    return "#" + std::to_string(id);
  }

  static std::string Color(const PDEColorSpec& spec) {
    if (!spec.space) return "none";
    std::string out = ASAtomGetString(PDEColorSpaceGetName(spec.space));
    // A pattern colour is an object, so it is named as such instead of being listed by components.
    if (spec.value.colorObj && PDEObjectGetType(spec.value.colorObj) == kPDEPattern) return out + " pattern";
    out += " [";
    // At most seven values are printed; a space with eight components shows its first seven.
    for (ASInt32 i = 0; i < PDEColorSpaceGetNumComps(spec.space) && i < 7; ++i)
      out += (i ? " " : "") + FormatFixed(spec.value.color[i]);
    return out + "]";
  }

  // The result starts with a space, or is empty for an element without graphics state, so callers
  // can append it to their line as it is.
  static std::string GState(PDEElement e) {
    PDEGraphicState gs;
    if (!PDEElementHasGState(e, &gs, sizeof gs)) return "";
    std::string out = " fill " + Color(gs.fillColorSpec) + " stroke " + Color(gs.strokeColorSpec) + " width " +
                      FormatFixed(gs.lineWidth);
    if (gs.dash.dashLen > 0) {
      out += " dash [";
      for (ASInt32 i = 0; i < gs.dash.dashLen; ++i) out += (i ? " " : "") + FormatFixed(gs.dash.dashes[i]);
      out += "] " + FormatFixed(gs.dash.dashPhase);
    }
    if (gs.extGState) {
      out += " opacity " + FormatFixed(PDEExtGStateGetOpacityFill(gs.extGState)) + "/" +
             FormatFixed(PDEExtGStateGetOpacityStroke(gs.extGState)) + " blend " +
             ASAtomGetString(PDEExtGStateGetBlendMode(gs.extGState));
    }
    return out;
  }

  // The operator is a set of bits: stroke and fill together give "stroke+fill", and no known bit
  // gives "none".
  static std::string PaintOp(ASUns32 op) {
    std::string out;
    if (op & kPDEStroke) out += "stroke";
    if (op & kPDEFill) out += out.empty() ? "fill" : "+fill";
    if (op & kPDEEoFill) out += out.empty() ? "eofill" : "+eofill";
    return out.empty() ? "none" : out;
  }

  // The path is a flat array of four-byte integers, each operator code followed by its fixed-point
  // operands. The first call asks for the size in bytes, the second fills the array.
  static std::string PathData(PDEPath path) {
    std::vector<ASInt32> data(static_cast<std::size_t>(PDEPathGetData(path, nullptr, 0)) / 4);
    PDEPathGetData(path, data.data(), static_cast<ASUns32>(data.size() * 4));
    // Both tables are indexed by operator code and must stay in step: code 0 with two operands
    // prints as "m x y", code 6 as a bare "h".
    static const char* names[] = {"m", "l", "c", "v", "y", "re", "h"};
    static const int operands[] = {2, 2, 6, 4, 4, 4, 0};
    std::string out;
    for (std::size_t i = 0; i < data.size();) {
      const ASInt32 op = data[i++];
      // The operand count of an unknown code is unknown too, so the next operator could not be
      // found and the listing ends here.
      if (op < 0 || op > 6) break;
      out += std::string(out.empty() ? "" : " ") + names[op];
      for (int k = 0; k < operands[op] && i < data.size(); ++k) out += " " + FormatFixed(data[i++]);
    }
    return out;
  }

  void Text(PDEText text, int depth) {
    for (ASInt32 r = 0; r < PDETextGetNumRuns(text); ++r) {
      PDETextState state;
      PDETextGetState(text, kPDETextRun, r, &state, sizeof state);
      PDEFont font = PDETextGetFont(text, kPDETextRun, r);
      // A Type 3 font has no BaseFont, hence the type check and the "?" below.
      CosObj base = CosDictGetKeyString(PDEFontGetCosObj(font), "BaseFont");
      std::string bytes(static_cast<std::size_t>(PDETextGetNumBytes(text, kPDETextRun, r)), '\0');
      PDETextGetText(text, kPDETextRun, r, reinterpret_cast<ASUns8*>(bytes.data()), static_cast<ASInt32>(bytes.size()));
      // Zeroed so that Color finds a null space and prints "none" if the call fills nothing in.
      PDEGraphicState gs{};
      PDETextGetGState(text, kPDETextRun, r, &gs, sizeof gs);
      std::printf("%srun %d font %s size %s mode %d tc %s tw %s tz %s ts %s fill %s bytes %s\n",
                  Indent(depth).c_str(), r,
                  CosObjGetType(base) == CosName ? ASAtomGetString(CosNameValue(base)) : "?",
                  FormatFixed(state.fontSize).c_str(), state.renderMode, FormatFixed(state.charSpacing).c_str(),
                  FormatFixed(state.wordSpacing).c_str(), FormatFixed(state.hScale).c_str(),
                  FormatFixed(state.textRise).c_str(), Color(gs.fillColorSpec).c_str(), Hex(bytes).c_str());
      // Character calls count through the whole text element, not the run: a run at offset 5 with
      // three characters uses 5, 6 and 7.
      const ASInt32 first = PDETextRunGetCharOffset(text, r);
      for (ASInt32 k = 0; k < PDETextRunGetNumChars(text, r); ++k) {
        const ASInt32 c = first + k;
        std::string code(static_cast<std::size_t>(PDETextGetNumBytes(text, kPDETextChar, c)), '\0');
        PDETextGetText(text, kPDETextChar, c, reinterpret_cast<ASUns8*>(code.data()), static_cast<ASInt32>(code.size()));
        ASFixedMatrix m;
        PDETextGetTextMatrix(text, kPDETextChar, c, &m);
        ASFixedQuad q;
        PDETextGetQuad(text, kPDETextChar, c, &q);
        // The busiest line of the tree: built in one string, written once.
        std::string line;
        line.reserve(256);
        line.append(static_cast<std::size_t>(depth + 1) * 2, ' ');
        line += "char ";
        line += Hex(code);
        line += " matrix ";
        line += FormatMatrix(m);
        line += " advance ";
        AppendFixed(line, PDETextGetAdvanceWidth(text, kPDETextChar, c));
        line += " quad ";
        // The corners go around the quad from bottom left, each followed by a space; the last
        // space is then turned into the line end.
        for (const ASFixedPoint* p : {&q.bl, &q.br, &q.tr, &q.tl}) {
          AppendFixed(line, p->h);
          line += ',';
          AppendFixed(line, p->v);
          line += ' ';
        }
        line.back() = '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
      }
    }
  }

  // inClip is set for the direct members of a clip, whose lines leave out the clip reference and,
  // for paths, the graphics state.
  void Element(PDEElement e, int depth, bool inClip = false) {
    const ASInt32 type = PDEObjectGetType(e);
    ASFixedMatrix m;
    PDEElementGetMatrix(e, &m);
    // Must come before this element's own line is printed, because ClipRef may print a definition
    // first. It runs for containers as well, so their clips get numbers although the container
    // line does not show them.
    const std::string clip = inClip ? std::string() : " clip " + ClipRef(PDEElementGetClip(e), depth);
    const std::string pad = Indent(depth);
    switch (type) {
      case kPDEText:
        std::printf("%stext matrix %s%s\n", pad.c_str(), FormatMatrix(m).c_str(), clip.c_str());
        Text((PDEText)e, depth + 1);
        break;
      case kPDEPath:
        std::printf("%spath %s matrix %s%s%s\n%s  %s\n", pad.c_str(), PaintOp(PDEPathGetPaintOp((PDEPath)e)).c_str(),
                    FormatMatrix(m).c_str(), clip.c_str(), inClip ? "" : GState(e).c_str(), pad.c_str(),
                    PathData((PDEPath)e).c_str());
        break;
      case kPDEImage: {
        PDEImageAttrs attrs;
        PDEImageGetAttrs((PDEImage)e, &attrs, sizeof attrs);
        std::string space = "mask";
        // A stencil mask has no colour space of its own; it is painted in the current fill colour.
        if (!(attrs.flags & kPDEImageIsMask)) {
          // An error raised by a damaged colour space is caught here, so it costs one word of this
          // line and not the rest of the tree.
          DURING
            space = ASAtomGetString(PDEColorSpaceGetName(PDEImageGetColorSpace((PDEImage)e)));
          HANDLER
            space = "unreadable";
          END_HANDLER
        }
        PDEImage sMask = nullptr;
        std::printf("%simage %dx%d bpc %d %s%s%s matrix %s%s%s\n", pad.c_str(), attrs.width, attrs.height,
                    attrs.bitsPerComponent, space.c_str(), attrs.flags & kPDEImageInline ? " inline" : "",
                    PDEImageHasSMask((PDEImage)e, &sMask) ? " smask" : "", FormatMatrix(m).c_str(), clip.c_str(),
                    GState(e).c_str());
        break;
      }
      case kPDEForm: {
        CosObj dict = PDEFormGetCosObj((PDEForm)e);
        std::string bbox;
        CosObj box = CosDictGetKeyString(dict, "BBox");
        for (ASInt32 i = 0; i < CosArrayLength(box); ++i)
          bbox += (i ? " " : "") + FormatNumber(CosFloatValue(CosArrayGet(box, i)));
        std::printf("%sform matrix %s bbox [%s]%s\n", pad.c_str(), FormatMatrix(m).c_str(), bbox.c_str(), clip.c_str());
        PDEContent inner = PDEFormGetContent((PDEForm)e);
        Content(inner, depth + 1);
        // The form's content is a reference that the caller has to release, whereas a container
        // keeps ownership of its content, so the case below releases nothing.
        PDERelease((PDEObject)inner);
        break;
      }
      case kPDEContainer: {
        CosObj dict;
        ASBool isInline = false;
        // The dictionary itself is not printed, just whether there is one and whether it stands
        // inline in the content or is named through the resources.
        const bool hasDict = PDEContainerGetDict((PDEContainer)e, &dict, &isInline);
        std::printf("%scontainer %s%s\n", pad.c_str(), ASAtomGetString(PDEContainerGetMCTag((PDEContainer)e)),
                    hasDict ? (isInline ? " dict inline" : " dict named") : "");
        Content(PDEContainerGetContent((PDEContainer)e), depth + 1);
        break;
      }
      case kPDEShading: {
        CosObj type = CosDictGetKeyString(PDEShadingGetCosObj((PDEShading)e), "ShadingType");
        // A ShadingType that is missing or no integer shows as 0, which is no valid type.
        std::printf("%sshading type %d matrix %s%s\n", pad.c_str(),
                    CosObjGetType(type) == CosInteger ? CosIntegerValue(type) : 0, FormatMatrix(m).c_str(), clip.c_str());
        break;
      }
      default:
        std::printf("%selement type %d\n", pad.c_str(), type);
    }
  }

  // Keyed by handle, not by content: two equal clips with different handles get different numbers.
  std::map<PDEClip, int> clips_;
};

}  // namespace

int RunTree(ToolDocument& doc, int page) {
  if (page > PDDocGetNumPages(doc.doc())) {
    std::fprintf(stderr, "pdfmodel-tool: there is no page %d\n", page);
    return 1;
  }
  // Static because stdout goes on using the buffer after this function returns, until the flush at
  // exit. It has to be set before anything is written to stdout, and it gathers the many short
  // lines into large writes.
  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  PDPage p = PDDocAcquirePage(doc.doc(), page - 1);
  PDEContent content = PDPageAcquirePDEContent(p, 0);
  std::printf("page %d elements %d\n", page, PDEContentGetNumElems(content));
  TreePrinter().Content(content, 0);
  // Released in reverse order of acquiring, once the printer has finished with the elements that
  // belong to this content.
  PDPageReleasePDEContent(p, 0);
  PDPageRelease(p);
  return 0;
}
