// The records behind the element handles.
#pragma once

#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pdfl/pde.h"

class QPDF;
struct ImageDecodeCache;
namespace pdfl::internal {
class FontInfo;
}

namespace pdfl::internal {
// The forms being interpreted around a content, innermost first. Each form
// adds one link to its placer's chain, so a deep nesting costs a link per
// level rather than a copy of every level above it.
struct FormChain {
  QPDFObjGen form;
  int depth = 1;
  std::shared_ptr<const FormChain> outer;
};
using FormChainRef = std::shared_ptr<const FormChain>;
}  // namespace pdfl::internal

struct PDEObjectRec {
  explicit PDEObjectRec(PDEType t) : type(t) {}
  virtual ~PDEObjectRec() = default;
  PDEObjectRec(const PDEObjectRec&) = delete;
  PDEObjectRec& operator=(const PDEObjectRec&) = delete;
  int refCount = 1;
  PDEType type;
};

namespace pdfl::internal {

// An owning reference to a counted object.
template <typename T>
class Ref {
 public:
  Ref() = default;
  // Takes over a reference the caller owns (a new object).
  static Ref Adopt(T* p) {
    Ref r;
    r.p_ = p;
    return r;
  }
  // Adds a reference to a lent object.
  static Ref Share(T* p) {
    if (p) PDEAcquire(p);
    return Adopt(p);
  }
  Ref(const Ref& o) : p_(o.p_) {
    if (p_) PDEAcquire(p_);
  }
  Ref(Ref&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  Ref& operator=(Ref o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~Ref() { PDERelease(p_); }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // Gives the reference to the caller.
  T* Release() {
    T* p = p_;
    p_ = nullptr;
    return p;
  }

 private:
  T* p_ = nullptr;
};

}  // namespace pdfl::internal

struct PDEColorSpaceRec : PDEObjectRec {
  PDEColorSpaceRec() : PDEObjectRec(kPDEColorSpace) {}
  QPDFObjectHandle obj;
  std::string family;  // DeviceGray, ..., DeviceN
  int numComps = 1;
  int hiVal = 0;
  std::string lookup;  // Indexed
  pdfl::internal::Ref<PDEColorSpaceRec> base;
  std::vector<double> initial;  // the colour cs/CS sets
};

struct PDEPatternRec : PDEObjectRec {
  PDEPatternRec() : PDEObjectRec(kPDEPattern) {}
  QPDFObjectHandle obj;
};

struct PDEExtGStateRec : PDEObjectRec {
  PDEExtGStateRec() : PDEObjectRec(kPDEExtGState) {}
  QPDFObjectHandle obj;
  ASFixed opacityFill = fixedOne;
  ASFixed opacityStroke = fixedOne;
  bool overprintFill = false;
  std::string blendMode = "Normal";
  bool softMask = false;
};

struct PDEFontRec : PDEObjectRec {
  PDEFontRec() : PDEObjectRec(kPDEFont) {}
  QPDFObjectHandle obj;
  std::shared_ptr<const pdfl::internal::FontInfo> info;
};

// The graphic state an element keeps: the public record and references that
// keep the objects it names alive.
struct ElementGState {
  PDEGraphicState state{};
  std::vector<pdfl::internal::Ref<PDEObjectRec>> holds;
};

struct PDEElementRec : PDEObjectRec {
  explicit PDEElementRec(PDEType t) : PDEObjectRec(t) {}
  ASFixedMatrix matrix = ASFixedIdentityMatrix;
  pdfl::internal::Ref<PDEClipRec> clip;
  std::shared_ptr<ElementGState> gstate;  // null for elements without one
};

struct PDEContentRec : PDEObjectRec {
  PDEContentRec() : PDEObjectRec(kPDEContent) {}
  std::vector<pdfl::internal::Ref<PDEElementRec>> elems;
  int warnings = 0;  // operators skipped for bad operands, unreadable streams
  ASUns32 damage = 0;  // kPDEContent... bits
};

struct PDEClipRec : PDEObjectRec {
  PDEClipRec() : PDEObjectRec(kPDEClip) {}
  std::vector<pdfl::internal::Ref<PDEElementRec>> elems;
};

struct PDEPathRec : PDEElementRec {
  PDEPathRec() : PDEElementRec(kPDEPath) {}
  std::vector<ASInt32> data;
  ASUns32 paintOp = 0;
};

struct TextChar {
  std::size_t byteOffset = 0;
  std::size_t byteLength = 0;
  ASFixedMatrix matrix{};  // text matrix at the character, size, scale and rise folded in
  ASFixed advance = 0;      // per unit of font size
  ASFixedQuad quad{};
};

struct TextRun {
  pdfl::internal::Ref<PDEFontRec> font;
  std::shared_ptr<ElementGState> gstate;
  PDETextState textState{};
  std::string bytes;
  std::vector<TextChar> chars;
};

struct PDETextRec : PDEElementRec {
  PDETextRec() : PDEElementRec(kPDEText) {}
  std::vector<TextRun> runs;
  std::vector<std::size_t> runStarts;  // first character of each run, made on first use
};

struct PDEImageRec : PDEElementRec {
  PDEImageRec() : PDEElementRec(kPDEImage) {}
  QPDFObjectHandle stream;  // XObject, or a stream made for an inline image
  QPDFObjectHandle resources;
  std::shared_ptr<QPDF> owner;  // the scratch document of an inline image's stream
  bool isInline = false;
  pdfl::internal::Ref<PDEColorSpaceRec> colorSpace;
  pdfl::internal::Ref<PDEImageRec> sMask;
  pdfl::internal::Ref<PDEImageRec> maskImage;
  std::shared_ptr<ImageDecodeCache> cache;  // decoded samples, made on first use
};

struct PDEFormRec : PDEElementRec {
  PDEFormRec() : PDEElementRec(kPDEForm) {}
  QPDFObjectHandle xobject;
  QPDFObjectHandle resources;  // the form's own, else the placing content's
  pdfl::internal::FormChainRef ancestors;  // this form and the forms around it
  pdfl::internal::Ref<PDEContentRec> content;      // built on first use
};

struct PDEContainerRec : PDEElementRec {
  PDEContainerRec() : PDEElementRec(kPDEContainer) {}
  std::string tag;
  QPDFObjectHandle dict;
  bool hasDict = false;
  bool dictInline = false;
  pdfl::internal::Ref<PDEContentRec> content = pdfl::internal::Ref<PDEContentRec>::Adopt(new PDEContentRec);
};

struct PDEGroupRec : PDEElementRec {
  PDEGroupRec() : PDEElementRec(kPDEGroup) {}
  pdfl::internal::Ref<PDEContentRec> content = pdfl::internal::Ref<PDEContentRec>::Adopt(new PDEContentRec);
};

struct PDEShadingRec : PDEElementRec {
  PDEShadingRec() : PDEElementRec(kPDEShading) {}
  QPDFObjectHandle obj;
};

struct PDEDeviceNColorsRec : PDEObjectRec {
  PDEDeviceNColorsRec() : PDEObjectRec(kPDEDeviceNColors) {}
  std::vector<ASFixed> values;
};

