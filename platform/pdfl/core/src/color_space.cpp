// Colour spaces as the content names them: device names, resource names and
// the array families, with their component counts and initial colours.
#include <algorithm>

#include "pde_internal.h"

namespace pdfl::internal {
namespace {

// Bounds the recursion through base and alternate spaces, so an array that refers to itself ends
// with an empty result.
constexpr int kMaxNesting = 8;

// Drops the leading slash. Anything but a name gives an empty string, which matches no family.
std::string NameOf(QPDFObjectHandle obj) { return obj.isName() ? obj.getName().substr(1) : std::string(); }

Ref<PDEColorSpaceRec> NewSpace(QPDFObjectHandle obj, const std::string& family, int comps) {
  auto space = Ref<PDEColorSpaceRec>::Adopt(new PDEColorSpaceRec);
  space->obj = obj;
  space->family = family;
  space->numComps = comps;
  // Components start at 0, except that CMYK starts as black (only the fourth component is 1) and
  // Separation and DeviceN start at full tint.
  space->initial.assign(static_cast<std::size_t>(comps), 0.0);
  if (family == "DeviceCMYK") space->initial = {0, 0, 0, 1};
  if (family == "Separation" || family == "DeviceN") space->initial.assign(static_cast<std::size_t>(comps), 1.0);
  return space;
}

// Accepts the short inline image names beside the full ones. An empty result tells MakeColorSpace
// to try the name as a resource.
Ref<PDEColorSpaceRec> FromName(const std::string& name) {
  QPDFObjectHandle obj = QPDFObjectHandle::newName("/" + name);
  if (name == "DeviceGray" || name == "G" || name == "CalGray") return NewSpace(obj, name == "G" ? "DeviceGray" : name, 1);
  if (name == "DeviceRGB" || name == "RGB") return NewSpace(obj, "DeviceRGB", 3);
  if (name == "DeviceCMYK" || name == "CMYK") return NewSpace(obj, "DeviceCMYK", 4);
  if (name == "Pattern") return NewSpace(obj, "Pattern", 1);
  return {};
}

}  // namespace

Ref<PDEColorSpaceRec> DeviceColorSpace(const char* family) { return FromName(family); }

// Resolves a name or array to a space, recursing for bases and alternates. An empty reference
// means it is not a usable colour space.
Ref<PDEColorSpaceRec> MakeColorSpace(QPDFObjectHandle obj, QPDFObjectHandle resources, int depth) {
  if (depth > kMaxNesting) return {};
  if (obj.isName()) {
    const std::string name = NameOf(obj);
    // Built-in names are tried first, so a resource with the same name does not replace them.
    if (Ref<PDEColorSpaceRec> device = FromName(name)) return device;
    if (name == "I") return {};  // the inline abbreviation of Indexed needs its array
    // A resource name: /ColorSpace << /CS0 [...] >>.
    if (resources.isDictionary()) {
      QPDFObjectHandle spaces = resources.getKey("/ColorSpace");
      // The entry is resolved without resources, so one resource name cannot lead to another;
      // names inside it must be built-in ones.
      if (spaces.isDictionary() && spaces.hasKey(obj.getName()))
        return MakeColorSpace(spaces.getKey(obj.getName()), QPDFObjectHandle(), depth + 1);
    }
    return {};
  }
  if (!obj.isArray() || obj.getArrayNItems() == 0) return {};
  const std::string family = NameOf(obj.getArrayItem(0));
  const int n = obj.getArrayNItems();
  if (family == "DeviceGray" || family == "DeviceRGB" || family == "DeviceCMYK" || family == "G" ||
      family == "RGB" || family == "CMYK") {
    Ref<PDEColorSpaceRec> device = FromName(family);
    // Keeps the array the content gave instead of the name object that FromName made.
    if (device) device->obj = obj;
    return device;
  }
  if (family == "CalGray") return NewSpace(obj, "CalGray", 1);
  if (family == "CalRGB") return NewSpace(obj, "CalRGB", 3);
  if (family == "Lab") {
    Ref<PDEColorSpaceRec> lab = NewSpace(obj, "Lab", 3);
    // The initial colour lies inside the a* and b* ranges.
    QPDFObjectHandle dict = n > 1 ? obj.getArrayItem(1) : QPDFObjectHandle::newNull();
    QPDFObjectHandle range = dict.isDictionary() ? dict.getKey("/Range") : QPDFObjectHandle::newNull();
    if (range.isArray() && range.getArrayNItems() == 4 && range.getArrayItem(0).isNumber() &&
        range.getArrayItem(2).isNumber()) {
      // Takes 0 unless the range's minimum is above it: a range starting at -100 gives 0, one
      // starting at 20 gives 20.
      lab->initial[1] = std::max(0.0, range.getArrayItem(0).getNumericValue());
      lab->initial[2] = std::max(0.0, range.getArrayItem(2).getNumericValue());
    }
    return lab;
  }
  if (family == "ICCBased") {
    QPDFObjectHandle stream = n > 1 ? obj.getArrayItem(1) : QPDFObjectHandle::newNull();
    if (!stream.isStream()) return {};
    QPDFObjectHandle count = stream.getDict().getKey("/N");
    const int comps = count.isInteger() ? static_cast<int>(count.getIntValue()) : 0;
    // A missing or non-integer /N counts as 0 and is refused here too.
    if (comps != 1 && comps != 3 && comps != 4) return {};
    Ref<PDEColorSpaceRec> icc = NewSpace(obj, "ICCBased", comps);
    QPDFObjectHandle alternate = stream.getDict().getKey("/Alternate");
    // Without an /Alternate the component count picks the device space. An alternate that cannot
    // be resolved leaves the base empty, but the ICCBased space is still returned.
    icc->base = alternate.isNull() ? FromName(comps == 1 ? "DeviceGray" : comps == 3 ? "DeviceRGB" : "DeviceCMYK")
                                   : MakeColorSpace(alternate, resources, depth + 1);
    return icc;
  }
  if (family == "Indexed" || family == "I") {
    if (n < 4) return {};
    Ref<PDEColorSpaceRec> base = MakeColorSpace(obj.getArrayItem(1), resources, depth + 1);
    QPDFObjectHandle hival = obj.getArrayItem(2);
    // Unlike the other families, Indexed fails without its base, whose component count is needed
    // to read the table.
    if (!base || !hival.isNumber()) return {};
    Ref<PDEColorSpaceRec> indexed = NewSpace(obj, "Indexed", 1);
    // Limits the highest index to what one byte can hold: 300 becomes 255 and -1 becomes 0.
    indexed->hiVal = std::clamp(static_cast<int>(hival.getNumericValue()), 0, 255);
    QPDFObjectHandle lookup = obj.getArrayItem(3);
    if (lookup.isString()) {
      indexed->lookup = lookup.getStringValue();
    } else if (lookup.isStream()) {
      std::shared_ptr<Buffer> data = lookup.getStreamData(qpdf_dl_generalized);
      // The length is passed explicitly because table bytes may be zero. A table shorter than
      // hiVal implies is kept as it is.
      indexed->lookup.assign(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    } else {
      return {};
    }
    indexed->base = base;
    return indexed;
  }
  if (family == "Separation") {
    if (n < 4) return {};
    Ref<PDEColorSpaceRec> separation = NewSpace(obj, "Separation", 1);
    separation->base = MakeColorSpace(obj.getArrayItem(2), resources, depth + 1);
    return separation;
  }
  if (family == "DeviceN") {
    if (n < 4 || !obj.getArrayItem(1).isArray()) return {};
    const int comps = obj.getArrayItem(1).getArrayNItems();
    // Checked before NewSpace, which sizes the initial colour by this count.
    if (comps < 1 || comps > 32) return {};
    Ref<PDEColorSpaceRec> deviceN = NewSpace(obj, "DeviceN", comps);
    deviceN->base = MakeColorSpace(obj.getArrayItem(2), resources, depth + 1);
    return deviceN;
  }
  if (family == "Pattern") {
    Ref<PDEColorSpaceRec> pattern = NewSpace(obj, "Pattern", 1);
    // The optional second item is the space that colours an uncoloured tiling pattern; a plain
    // Pattern space has no base.
    if (n > 1) pattern->base = MakeColorSpace(obj.getArrayItem(1), resources, depth + 1);
    return pattern;
  }
  return {};
}

}  // namespace pdfl::internal
