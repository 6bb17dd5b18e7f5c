// Image elements: attributes, colour spaces, masks and decoded samples.
// Sizes are computed in 64 bits and capped, and the decoded bytes are copied
// into a buffer of exactly the size the attributes promise: a short stream
// leaves zero rows, a long one is cut.
#include <qpdf/QPDF.hh>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "capped_sink.h"
#include "pde_internal.h"
#include "pdfl/atoms.h"
#include "pdfl/errors.h"

#include "pdfl/filters/ccitt_decode.h"
#include "pdfl/filters/dct_decode.h"
#include "pdfl/filters/jbig2_decode.h"
#include "pdfl/filters/jpx_decode.h"

using pdfl::internal::ToCosObj;

struct ImageDecodeCache {
  // Exactly height × rowBytes. Bytes, not a string: a decoder's pixels move
  // in without a copy of the page.
  std::vector<std::uint8_t> samples;
  int components = 0;  // as decoded (a JPX image without /ColorSpace decides its own)
};

namespace pdfl::internal {
namespace {

const std::map<std::string, std::string>& InlineKeys() {
  static const std::map<std::string, std::string> keys = {
      {"/BPC", "/BitsPerComponent"}, {"/CS", "/ColorSpace"}, {"/D", "/Decode"}, {"/DP", "/DecodeParms"},
      {"/F", "/Filter"},             {"/H", "/Height"},      {"/IM", "/ImageMask"}, {"/I", "/Interpolate"},
      {"/W", "/Width"},              {"/L", "/Length"}};
  return keys;
}

QPDFObjectHandle ExpandFilterName(QPDFObjectHandle name) {
  static const std::map<std::string, std::string> names = {
      {"/AHx", "/ASCIIHexDecode"}, {"/A85", "/ASCII85Decode"}, {"/LZW", "/LZWDecode"}, {"/Fl", "/FlateDecode"},
      {"/RL", "/RunLengthDecode"}, {"/CCF", "/CCITTFaxDecode"}, {"/DCT", "/DCTDecode"}};
  if (!name.isName()) return name;
  auto it = names.find(name.getName());
  return it == names.end() ? name : QPDFObjectHandle::newName(it->second);
}

QPDFObjectHandle ExpandColorSpace(QPDFObjectHandle cs) {
  static const std::map<std::string, std::string> names = {
      {"/G", "/DeviceGray"}, {"/RGB", "/DeviceRGB"}, {"/CMYK", "/DeviceCMYK"}, {"/I", "/Indexed"}};
  if (cs.isName()) {
    auto it = names.find(cs.getName());
    return it == names.end() ? cs : QPDFObjectHandle::newName(it->second);
  }
  if (cs.isArray() && cs.getArrayNItems() > 0) {
    std::vector<QPDFObjectHandle> items = cs.getArrayAsVector();
    items[0] = ExpandColorSpace(items[0]);
    if (items.size() > 1) items[1] = ExpandColorSpace(items[1]);
    return QPDFObjectHandle::newArray(items);
  }
  return cs;
}

std::vector<QPDFObjectHandle> AsList(QPDFObjectHandle v) {
  if (v.isArray()) return v.getArrayAsVector();
  if (v.isNull()) return {};
  return {v};
}

bool IsSpecialised(const std::string& filter) {
  return filter == "/DCTDecode" || filter == "/JPXDecode" || filter == "/CCITTFaxDecode" || filter == "/JBIG2Decode";
}

int IntEntry(QPDFObjectHandle dict, const char* key, int fallback) {
  if (!dict.isDictionary()) return fallback;
  QPDFObjectHandle v = dict.getKey(key);
  if (!v.isNumber()) return fallback;
  const double d = v.getNumericValue();
  if (!(d >= -2147483648.0 && d <= 2147483647.0)) return fallback;
  return static_cast<int>(d);
}

bool BoolEntry(QPDFObjectHandle dict, const char* key, bool fallback) {
  if (!dict.isDictionary()) return fallback;
  QPDFObjectHandle v = dict.getKey(key);
  return v.isBool() ? v.getBoolValue() : fallback;
}

std::string BufferString(const std::shared_ptr<Buffer>& b) {
  return std::string(reinterpret_cast<const char*>(b->getBuffer()), b->getSize());
}

bool IsMask(PDEImageRec* image) { return BoolEntry(image->stream.getDict(), "/ImageMask", false); }

std::string FinalFilter(PDEImageRec* image) {
  std::vector<QPDFObjectHandle> filters = AsList(image->stream.getDict().getKey("/Filter"));
  return !filters.empty() && filters.back().isName() ? filters.back().getName() : std::string();
}

// Components a sample has by the image's dictionary; 0 when a JPEG 2000
// image leaves them to its data.
int KnownComponents(PDEImageRec* image) {
  return IsMask(image) ? 1 : image->colorSpace ? image->colorSpace->numComps : 0;
}

struct Layout {
  int width, height, components, bits;
  std::uint64_t rowBytes, total;
};

Layout ImageLayout(PDEImageRec* image, int components) {
  QPDFObjectHandle dict = image->stream.getDict();
  Layout l{};
  l.width = IntEntry(dict, "/Width", 0);
  l.height = IntEntry(dict, "/Height", 0);
  l.bits = IsMask(image) ? 1 : IntEntry(dict, "/BitsPerComponent", 8);
  if (FinalFilter(image) == "/JPXDecode") l.bits = 8;  // JPEG 2000 samples come out as bytes
  l.components = components;
  if (l.width <= 0 || l.height <= 0 || l.components <= 0) ASRaise(pdErrBadImage);
  if (l.bits != 1 && l.bits != 2 && l.bits != 4 && l.bits != 8 && l.bits != 16) ASRaise(pdErrBadImage);
  const std::uint64_t pixels = static_cast<std::uint64_t>(l.width) * static_cast<std::uint64_t>(l.height);
  if (pixels > static_cast<std::uint64_t>(kPDEImageMaxPixels)) ASRaise(pdErrImageTooLarge);
  l.rowBytes = (static_cast<std::uint64_t>(l.width) * l.components * l.bits + 7) / 8;
  l.total = l.rowBytes * static_cast<std::uint64_t>(l.height);
  if (l.total > 0x7FFFFFFF) ASRaise(pdErrImageTooLarge);
  return l;
}

// Raises for a filter qpdf does not know (without decoding anything).
void RequireGeneralFilters(QPDFObjectHandle stream) {
  QPDFObjectHandle filter = stream.getDict().getKey("/Filter");
  const bool filtered = !filter.isNull() && !(filter.isArray() && filter.getArrayNItems() == 0);
  bool filterable = false;
  stream.pipeStreamData(nullptr, &filterable, 0, qpdf_dl_generalized, /*suppress_warnings=*/true);
  if (filtered && !filterable) ASRaise(pdErrBadImage);
}

// The filters of an image's data are known: general ones to qpdf, and a
// specialised one only last.
void RequireKnownFilters(PDEImageRec* image) {
  if (!IsSpecialised(FinalFilter(image))) RequireGeneralFilters(image->stream);
}

// The stream's data through its general filters, no more than `cap` bytes.
// Raises as qpdf's whole decoding would: for data it cannot decode and for
// a filter it does not know.
void DecodeGeneral(QPDFObjectHandle stream, std::uint64_t cap, std::vector<std::uint8_t>& out) {
  RequireGeneralFilters(stream);
  CappedSink<std::vector<std::uint8_t>> sink(out, cap);
  bool ok = false;
  try {
    ok = stream.pipeStreamData(&sink, nullptr, 0, qpdf_dl_generalized, /*suppress_warnings=*/true,
                               /*will_retry=*/false);
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok && !sink.full()) ASRaise(pdErrBadImage);
}

// The most coded bytes a specialised decoder is given: four times the
// samples the image declares (16 bits a sample, four components when its
// data decides them), more than any JPEG, fax or JBIG2 coding of them
// takes. A few kilobytes of Flate in front could otherwise inflate to
// gigabytes before the decoder sees a byte; past the cap the data is cut,
// as a short stream is.
std::uint64_t CodedDataCap(PDEImageRec* image, int components) {
  QPDFObjectHandle dict = image->stream.getDict();
  const int width = IntEntry(dict, "/Width", 0), height = IntEntry(dict, "/Height", 0);
  if (width <= 0 || height <= 0) ASRaise(pdErrBadImage);
  const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  if (pixels > static_cast<std::uint64_t>(kPDEImageMaxPixels)) ASRaise(pdErrImageTooLarge);
  const std::uint64_t samples = pixels * static_cast<std::uint64_t>(components > 0 ? std::min(components, 4) : 4);
  const std::uint64_t bytes = IntEntry(dict, "/BitsPerComponent", 8) == 16 ? 2 : 1;
  return 4 * samples * bytes + (64 << 10);
}

// Data after the general filters in front of a specialised one.
std::vector<std::uint8_t> PrefixDecoded(PDEImageRec* image, const std::vector<QPDFObjectHandle>& filters,
                                        const std::vector<QPDFObjectHandle>& parms, std::uint64_t cap) {
  std::shared_ptr<Buffer> raw = image->stream.getRawStreamData();
  const auto* bytes = raw->getBuffer();
  if (filters.size() == 1) return std::vector<std::uint8_t>(bytes, bytes + raw->getSize());
  QPDF scratch;
  scratch.emptyPDF();
  QPDFObjectHandle temp = QPDFObjectHandle::newStream(&scratch, BufferString(raw));
  raw.reset();
  std::vector<QPDFObjectHandle> prefix(filters.begin(), filters.end() - 1);
  temp.getDict().replaceKey("/Filter", QPDFObjectHandle::newArray(prefix));
  if (!parms.empty()) {
    std::vector<QPDFObjectHandle> prefixParms(parms.begin(), parms.begin() + std::min(parms.size(), prefix.size()));
    for (QPDFObjectHandle& p : prefixParms) p = p.shallowCopy();
    temp.getDict().replaceKey("/DecodeParms", QPDFObjectHandle::newArray(prefixParms));
  }
  std::vector<std::uint8_t> out;
  DecodeGeneral(temp, cap, out);
  return out;
}

std::vector<std::uint8_t> Specialised(const std::string& filter, const std::vector<std::uint8_t>& data,
                                      QPDFObjectHandle parms, PDEImageRec* image, int* components) {
  namespace f = pdfl::filters;
  const std::uint8_t* bytes = data.data();
  f::DecodedImage decoded;
  try {
    if (filter == "/DCTDecode") {
      f::DctParams p;
      p.colorTransform = IntEntry(parms, "/ColorTransform", -1);
      decoded = f::DecodeDct(bytes, data.size(), p);
    } else if (filter == "/JPXDecode") {
      decoded = f::DecodeJpx(bytes, data.size()).image;
    } else if (filter == "/CCITTFaxDecode") {
      f::CcittParams p;
      p.k = IntEntry(parms, "/K", 0);
      p.endOfLine = BoolEntry(parms, "/EndOfLine", false);
      p.encodedByteAlign = BoolEntry(parms, "/EncodedByteAlign", false);
      p.columns = IntEntry(parms, "/Columns", 1728);
      p.rows = IntEntry(parms, "/Rows", IntEntry(image->stream.getDict(), "/Height", 0));
      p.endOfBlock = BoolEntry(parms, "/EndOfBlock", true);
      p.blackIs1 = BoolEntry(parms, "/BlackIs1", false);
      p.damagedRowsBeforeError = IntEntry(parms, "/DamagedRowsBeforeError", 0);
      decoded = f::DecodeCcitt(bytes, data.size(), p);
    } else {
      f::Jbig2Params p;
      p.width = IntEntry(image->stream.getDict(), "/Width", 0);
      p.height = IntEntry(image->stream.getDict(), "/Height", 0);
      std::string globals;
      QPDFObjectHandle g = parms.isDictionary() ? parms.getKey("/JBIG2Globals") : QPDFObjectHandle::newNull();
      if (g.isStream()) globals = BufferString(g.getStreamData(qpdf_dl_generalized));
      p.globals = reinterpret_cast<const std::uint8_t*>(globals.data());
      p.globalsSize = globals.size();
      if (DocCore* core = pdfl::internal::DocumentOf(image->stream)) {
        p.pageBudget = &core->jbig2Page;
        p.documentBudget = &core->jbig2Document;
      }
      decoded = f::DecodeJbig2(bytes, data.size(), p);
    }
  } catch (const f::FilterError& e) {
    ASRaiseWithDetail(pdErrBadImage, e.what());
  }
  *components = decoded.components;
  return std::move(decoded.pixels);
}

ImageDecodeCache& Decode(PDEImageRec* image) {
  if (image->cache) return *image->cache;
  auto cache = std::make_shared<ImageDecodeCache>();
  try {
    QPDFObjectHandle dict = image->stream.getDict();
    std::vector<QPDFObjectHandle> filters = AsList(dict.getKey("/Filter"));
    std::vector<QPDFObjectHandle> parms = AsList(dict.getKey("/DecodeParms"));
    const std::string last = !filters.empty() && filters.back().isName() ? filters.back().getName() : "";
    cache->components = KnownComponents(image);
    if (IsSpecialised(last)) {
      const std::vector<std::uint8_t> prefix =
          PrefixDecoded(image, filters, parms, CodedDataCap(image, cache->components));
      QPDFObjectHandle lastParms = parms.size() == filters.size() ? parms.back() : QPDFObjectHandle::newNull();
      int decodedComponents = 0;
      cache->samples = Specialised(last, prefix, lastParms, image, &decodedComponents);
      if (cache->components == 0) cache->components = decodedComponents;
    } else {
      // The size is known before the data is read: an image past the cap is
      // refused without decoding it, and the decoding stops at its size.
      DecodeGeneral(image->stream, ImageLayout(image, cache->components).total, cache->samples);
    }
  } catch (...) {
    pdfl::RethrowAsPdflError(pdErrBadImage);
  }
  const Layout l = ImageLayout(image, cache->components);
  cache->samples.resize(static_cast<std::size_t>(l.total), 0);
  image->cache = cache;
  return *cache;
}

PDEImageRec* RequireImage(PDEImage image) {
  if (!image || image->type != kPDEImage) ASRaise(genErrBadParm);
  return image;
}

}  // namespace

QPDFObjectHandle MakeInlineImageStream(QPDFObjectHandle dict, const std::string& data,
                                       std::shared_ptr<QPDF>* owner) {
  // Each inline image gets a scratch document of its own, kept by the element.
  auto scratch = std::make_shared<QPDF>();
  scratch->emptyPDF();
  *owner = scratch;
  QPDFObjectHandle stream = QPDFObjectHandle::newStream(scratch.get(), data);
  QPDFObjectHandle expanded = stream.getDict();
  for (const std::string& key : dict.getKeys()) {
    auto it = InlineKeys().find(key);
    const std::string full = it == InlineKeys().end() ? key : it->second;
    // The values belong to the page's document: the scratch one takes copies.
    QPDFObjectHandle value = QPDFObjectHandle::parse(dict.getKey(key).unparseBinary());
    if (full == "/Filter") {
      std::vector<QPDFObjectHandle> list = AsList(value);
      for (QPDFObjectHandle& f : list) f = ExpandFilterName(f);
      value = list.size() == 1 ? list[0] : QPDFObjectHandle::newArray(list);
    } else if (full == "/ColorSpace") {
      value = ExpandColorSpace(value);
    }
    if (full != "/Length") expanded.replaceKey(full, value);
  }
  return stream;
}

Ref<PDEImageRec> MakeImage(QPDFObjectHandle stream, bool isInline, QPDFObjectHandle resources) {
  auto image = Ref<PDEImageRec>::Adopt(new PDEImageRec);
  image->stream = stream;
  image->isInline = isInline;
  image->resources = resources;
  QPDFObjectHandle dict = stream.getDict();
  if (!BoolEntry(dict, "/ImageMask", false)) {
    QPDFObjectHandle cs = dict.getKey("/ColorSpace");
    if (!cs.isNull()) image->colorSpace = MakeColorSpace(cs, resources);
  }
  QPDFObjectHandle smask = dict.getKey("/SMask");
  if (smask.isStream() && !smask.isSameObjectAs(stream)) image->sMask = MakeImage(smask, false, resources);
  QPDFObjectHandle mask = dict.getKey("/Mask");
  if (mask.isStream() && !mask.isSameObjectAs(stream)) image->maskImage = MakeImage(mask, false, resources);
  return image;
}

}  // namespace pdfl::internal

using pdfl::internal::RequireImage;

void PDEImageGetAttrs(PDEImage image, PDEImageAttrs* attrs, ASUns32 size) {
  RequireImage(image);
  PDEImageAttrs a{};
  QPDFObjectHandle dict = image->stream.getDict();
  a.width = pdfl::internal::IntEntry(dict, "/Width", 0);
  a.height = pdfl::internal::IntEntry(dict, "/Height", 0);
  const bool mask = pdfl::internal::IsMask(image);
  a.bitsPerComponent = mask ? 1 : pdfl::internal::IntEntry(dict, "/BitsPerComponent", 8);
  if (pdfl::internal::FinalFilter(image) == "/JPXDecode") a.bitsPerComponent = 8;
  if (mask) a.flags |= kPDEImageIsMask;
  if (image->isInline) a.flags |= kPDEImageInline;
  if (pdfl::internal::BoolEntry(dict, "/Interpolate", false)) a.flags |= kPDEImageInterpolate;
  if (image->colorSpace && image->colorSpace->family == "Indexed") a.flags |= kPDEImageIsIndexed;
  QPDFObjectHandle m = dict.getKey("/Mask");
  if (m.isStream()) a.flags |= kPDEImageMaskedByImage;
  if (m.isArray()) a.flags |= kPDEImageMaskedByColor;
  QPDFObjectHandle decode = dict.getKey("/Decode");
  if (decode.isArray() && decode.getArrayNItems() > 0) {
    a.flags |= kPDEImageHaveDecode;
    const int n = std::min(decode.getArrayNItems(), 64);
    for (int i = 0; i < n; ++i) {
      QPDFObjectHandle v = decode.getArrayItem(i);
      a.decode[i] = v.isNumber() ? FloatToASFixed(v.getNumericValue()) : 0;
    }
  }
  QPDFObjectHandle intent = dict.getKey("/Intent");
  a.intent = ASAtomFromString(intent.isName() ? intent.getName().c_str() + 1 : "");
  if (attrs) std::memcpy(attrs, &a, std::min<std::size_t>(size, sizeof a));
}

PDEColorSpace PDEImageGetColorSpace(PDEImage image) {
  RequireImage(image);
  if (!image->colorSpace && !pdfl::internal::IsMask(image)) {
    // A JPEG 2000 image may leave its colour space to its own data.
    const int comps = pdfl::internal::Decode(image).components;
    image->colorSpace = pdfl::internal::DeviceColorSpace(comps == 1 ? "DeviceGray" : comps == 4 ? "DeviceCMYK" : "DeviceRGB");
  }
  return image->colorSpace.get();
}

ASInt32 PDEImageGetDataLen(PDEImage image) {
  PDEImageRec* rec = RequireImage(image);
  // The length follows from the attributes, so asking for it decodes
  // nothing, unless the data alone tell how many components there are.
  const int components = rec->cache ? 0 : pdfl::internal::KnownComponents(rec);
  if (components == 0) return static_cast<ASInt32>(pdfl::internal::Decode(rec).samples.size());
  try {
    const pdfl::internal::Layout l = pdfl::internal::ImageLayout(rec, components);
    pdfl::internal::RequireKnownFilters(rec);
    return static_cast<ASInt32>(l.total);
  } catch (...) {
    pdfl::RethrowAsPdflError(pdErrBadImage);
  }
}

ASInt32 PDEImageGetData(PDEImage image, ASUns32, ASUns8* buffer, ASInt32 bufferSize) {
  const std::vector<std::uint8_t>& samples = pdfl::internal::Decode(RequireImage(image)).samples;
  if (!buffer || bufferSize <= 0) return 0;
  const std::size_t n = std::min<std::size_t>(samples.size(), static_cast<std::size_t>(bufferSize));
  std::memcpy(buffer, samples.data(), n);
  return static_cast<ASInt32>(n);
}

ASBool PDEImageHasSMask(PDEImage image, PDEImage* sMask) {
  RequireImage(image);
  if (sMask) *sMask = image->sMask.get();
  return image->sMask.get() != nullptr;
}

PDEImage PDEImageGetMaskImage(PDEImage image) { return RequireImage(image)->maskImage.get(); }

CosObj PDEImageGetCosObj(PDEImage image) { return ToCosObj(RequireImage(image)->stream); }
