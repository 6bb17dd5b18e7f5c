/*
 * Reads PDF colour space objects into ColorSpace trees and answers questions about their
 * components. Create starts a ColorSpaceReader, whose Read sends names and arrays to separate
 * methods; these call Read again, one level deeper, for any space nested inside. The nested space
 * becomes base_: the alternate of ICCBased, Separation and DeviceN, the palette's space for
 * Indexed, or the underlying space of Pattern. Failure is a null pointer, with a reason written to
 * the caller's string if one was given.
 */
#include "pdfl/resources/color_space.h"

#include <exception>

#include "object_access.h"

namespace pdfl::resources {

using internal::Get;
using internal::NameOf;

const char* ColorFamilyName(ColorFamily family) {
  switch (family) {
    case ColorFamily::None: return "";
    case ColorFamily::DeviceGray: return "DeviceGray";
    case ColorFamily::DeviceRGB: return "DeviceRGB";
    case ColorFamily::DeviceCMYK: return "DeviceCMYK";
    case ColorFamily::CalGray: return "CalGray";
    case ColorFamily::CalRGB: return "CalRGB";
    case ColorFamily::Lab: return "Lab";
    case ColorFamily::ICCBased: return "ICCBased";
    case ColorFamily::Pattern: return "Pattern";
    case ColorFamily::Indexed: return "Indexed";
    case ColorFamily::Separation: return "Separation";
    case ColorFamily::DeviceN: return "DeviceN";
  }
  return "";
}

namespace {

// Depths 0 to 16 are read and 17 fails, which ends a chain such as a resource name that resolves
// to itself.
constexpr int kMaxColorSpaceDepth = 16;
// Limits the number of DeviceN colorants.
constexpr int kMaxComponents = 32;

// Accepts the short forms G, RGB and CMYK beside the full names. None means the name has to be
// looked up elsewhere or belongs to another family.
ColorFamily DeviceFamilyOfName(const std::string& name) {
  if (name == "DeviceGray" || name == "G") return ColorFamily::DeviceGray;
  if (name == "DeviceRGB" || name == "RGB") return ColorFamily::DeviceRGB;
  if (name == "DeviceCMYK" || name == "CMYK") return ColorFamily::DeviceCMYK;
  if (name == "Pattern") return ColorFamily::Pattern;
  return ColorFamily::None;
}

// Zero marks a family that is not a device space; Device relies on this to refuse it.
int DeviceComponents(ColorFamily f) {
  return f == ColorFamily::DeviceGray ? 1 : f == ColorFamily::DeviceRGB ? 3 : f == ColorFamily::DeviceCMYK ? 4 : 0;
}

// Leaves the output untouched unless all three numbers can be read, so the defaults already there
// survive. The present flag is written either way.
void ReadTriple(QPDFObjectHandle dict, const char* key, std::array<double, 3>* out, bool* present = nullptr) {
  double v[3];
  const bool ok = internal::NumberArray(Get(dict, key), v, 3);
  if (ok) std::copy(v, v + 3, out->begin());
  if (present) *present = ok;
}

}  // namespace

// Holds the resource dictionary and error string for one read, so the recursive calls need to pass
// only the object and its depth.
class ColorSpaceReader {
 public:
  ColorSpaceReader(QPDFObjectHandle resources, std::string* error) : resources_(resources), error_(error) {}

  std::shared_ptr<const ColorSpace> Read(QPDFObjectHandle object, int depth) {
    if (depth > kMaxColorSpaceDepth) return Fail("colour spaces refer to each other in a loop");
    // Exceptions from damaged objects stop here and become an ordinary failure, at whichever
    // nesting level they arise.
    try {
      if (object.isName()) return ReadName(NameOf(object), depth);
      if (object.isArray() && object.getArrayNItems() > 0) return ReadArray(object, depth);
    } catch (const std::exception&) {
      return Fail("unreadable colour space");
    }
    return Fail("not a colour space");
  }

 private:
  // A later call replaces an earlier reason, so an outer space can override the message of the one
  // nested in it. The text can also be set when the read succeeds, as with an unusable ICC
  // alternate, so callers must test the pointer.
  std::shared_ptr<const ColorSpace> Fail(const char* reason) {
    if (error_) *error_ = reason;
    return nullptr;
  }

  // Returns a non-const pointer so that the reader can fill in the other fields before the space
  // is handed out as const.
  std::shared_ptr<ColorSpace> Make(ColorFamily family, int components, QPDFObjectHandle object) {
    std::shared_ptr<ColorSpace> cs(new ColorSpace());
    cs->family_ = family;
    cs->components_ = components;
    cs->object_ = object;
    return cs;
  }

  std::shared_ptr<const ColorSpace> ReadName(const std::string& name, int depth) {
    const ColorFamily family = DeviceFamilyOfName(name);
    // Built-in names are tested before the resources, so an entry called DeviceRGB there is not
    // consulted. The stored object keeps the spelling used, so G stays /G.
    if (family != ColorFamily::None) return Make(family, DeviceComponents(family), QPDFObjectHandle::newName("/" + name));
    QPDFObjectHandle named = Get(resources_, ("/" + name).c_str());
    if (named.isNull()) return Fail("unknown colour space name");
    return Read(named, depth + 1);
  }

  std::shared_ptr<const ColorSpace> ReadArray(QPDFObjectHandle array, int depth) {
    const std::string family_name = NameOf(array.getArrayItem(0));
    const int n = array.getArrayNItems();
    QPDFObjectHandle second = n > 1 ? array.getArrayItem(1) : QPDFObjectHandle::newNull();

    const ColorFamily device = DeviceFamilyOfName(family_name);
    // An array such as [/DeviceRGB] means the same as the bare name. Pattern is left for later
    // because its array may carry an underlying space.
    if (device != ColorFamily::None && device != ColorFamily::Pattern)
      return Make(device, DeviceComponents(device), array);

    if (family_name == "CalGray" || family_name == "CalRGB" || family_name == "Lab") {
      const ColorFamily f = family_name == "CalGray" ? ColorFamily::CalGray
                            : family_name == "CalRGB" ? ColorFamily::CalRGB
                                                      : ColorFamily::Lab;
      auto cs = Make(f, f == ColorFamily::CalGray ? 1 : 3, array);
      CalibrationParams& p = cs->calibration_;
      // Without a usable dictionary the space is still returned with its default calibration;
      // has_white_point tells whether a white point was read.
      if (n == 2 && second.isDictionary()) {
        ReadTriple(second, "/WhitePoint", &p.white_point, &p.has_white_point);
        ReadTriple(second, "/BlackPoint", &p.black_point);
        if (f == ColorFamily::CalGray) {
          // CalGray has a single exponent, so only the first slot is set.
          p.gamma[0] = internal::NumberOr(Get(second, "/Gamma"), 1.0);
        } else if (f == ColorFamily::CalRGB) {
          ReadTriple(second, "/Gamma", &p.gamma);
          double m[9];
          // Going through a local array keeps the default matrix whole when the entry is missing
          // or malformed.
          if (internal::NumberArray(Get(second, "/Matrix"), m, 9)) std::copy(m, m + 9, p.matrix.begin());
        } else {
          double r[4];
          if (internal::NumberArray(Get(second, "/Range"), r, 4)) std::copy(r, r + 4, p.lab_range.begin());
        }
      }
      return cs;
    }

    if (family_name == "ICCBased") {
      if (!second.isStream()) return Fail("ICCBased without a profile stream");
      const double count = internal::NumberOr(Get(second, "/N"), 0);
      // The exact comparison also rejects fractions such as 3.5, so the casts below lose nothing.
      if (count != 1 && count != 3 && count != 4) return Fail("ICCBased with a bad /N");
      auto cs = Make(ColorFamily::ICCBased, static_cast<int>(count), array);
      cs->icc_stream_ = second;
      QPDFObjectHandle alternate = Get(second, "/Alternate");
      if (!alternate.isNull()) {
        cs->base_ = Read(alternate, depth + 1);
        // An alternate that is unreadable or has the wrong size is dropped rather than failing the
        // space. With /N 3, a DeviceCMYK alternate has four components and is replaced by
        // DeviceRGB below.
        if (cs->base_ && cs->base_->components() != cs->components_) cs->base_ = nullptr;
      }
      if (!cs->base_) {
        const ColorFamily f = count == 1 ? ColorFamily::DeviceGray
                              : count == 3 ? ColorFamily::DeviceRGB
                                           : ColorFamily::DeviceCMYK;
        cs->base_ = Make(f, DeviceComponents(f), QPDFObjectHandle::newName(std::string("/") + ColorFamilyName(f)));
      }
      // Two bounds per component, so /N 4 needs eight numbers. Otherwise icc_range_ is not set and
      // ComponentRanges keeps 0 to 1.
      std::vector<double> range(static_cast<std::size_t>(2 * count));
      if (internal::NumberArray(Get(second, "/Range"), range.data(), static_cast<int>(2 * count)))
        cs->icc_range_ = range;
      return cs;
    }

    if (family_name == "Indexed" || family_name == "I") {
      if (n != 4) return Fail("Indexed needs a base, hival and lookup table");
      auto base = Read(second, depth + 1);
      // Returns directly to keep the more specific reason set by the nested read.
      if (!base) return nullptr;
      // A palette entry has to be a plain colour in the base space, which neither of these
      // families can supply.
      if (base->family() == ColorFamily::Indexed || base->family() == ColorFamily::Pattern)
        return Fail("Indexed over Indexed or Pattern");
      QPDFObjectHandle hival = array.getArrayItem(2);
      if (!hival.isNumber()) return Fail("Indexed hival is not a number");
      const double h = hival.getNumericValue();
      if (h < 0 || h > 255) return Fail("Indexed hival outside 0..255");
      auto cs = Make(ColorFamily::Indexed, 1, array);
      cs->base_ = base;
      // Drops any fraction, so the highest index is a whole number from 0 to 255.
      cs->hival_ = static_cast<int>(h);
      QPDFObjectHandle lookup = array.getArrayItem(3);
      // The table may be a string or a stream; both end up as raw bytes.
      if (lookup.isString()) cs->lookup_ = lookup.getStringValue();
      else if (!internal::DecodedStream(lookup, &cs->lookup_)) return Fail("Indexed lookup table unreadable");
      // Pads a short table with zeros and cuts a long one, so every index up to hival has a full
      // entry. A hival of 3 over DeviceRGB gives 4 times 3, or 12 bytes.
      cs->lookup_.resize(static_cast<std::size_t>(cs->hival_ + 1) * static_cast<std::size_t>(base->components()), '\0');
      return cs;
    }

    if (family_name == "Pattern") {
      auto cs = Make(ColorFamily::Pattern, 0, array);
      // A lone [/Pattern] has no base and no components. With an underlying space it takes that
      // space's count, for example 3 over DeviceRGB.
      if (n > 1) {
        cs->base_ = Read(second, depth + 1);
        if (!cs->base_ || cs->base_->family() == ColorFamily::Pattern) return Fail("bad underlying space of Pattern");
        cs->components_ = cs->base_->components();
      }
      return cs;
    }

    if (family_name == "Separation" || family_name == "DeviceN") {
      if (n < 4) return Fail("Separation and DeviceN need names, an alternate and a tint transform");
      const bool separation = family_name == "Separation";
      // The count of 1 is right for Separation; DeviceN replaces it once its names have been
      // counted.
      auto cs = Make(separation ? ColorFamily::Separation : ColorFamily::DeviceN, 1, array);
      if (separation) {
        if (!second.isName()) return Fail("Separation colorant is not a name");
        cs->colorants_.push_back(NameOf(second));
      } else {
        if (!second.isArray()) return Fail("DeviceN names are not an array");
        const int count = second.getArrayNItems();
        // Checked before the names are collected, so the list and the component count stay between
        // 1 and 32.
        if (count < 1 || count > kMaxComponents) return Fail("DeviceN with a bad number of colorants");
        for (int i = 0; i < count; ++i) cs->colorants_.push_back(NameOf(second.getArrayItem(i)));
        cs->components_ = count;
      }
      cs->base_ = Read(array.getArrayItem(2), depth + 1);
      if (!cs->base_) return nullptr;
      // The tint transform must land in a space that needs no further palette, pattern or tint
      // step.
      if (cs->base_->family() == ColorFamily::Pattern || cs->base_->family() == ColorFamily::Indexed ||
          cs->base_->family() == ColorFamily::Separation || cs->base_->family() == ColorFamily::DeviceN)
        return Fail("bad alternate space");
      cs->tint_object_ = array.getArrayItem(3);
      std::string reason;
      cs->tint_ = PdfFunction::Load(cs->tint_object_, &reason);
      if (!cs->tint_) return Fail("bad tint transform");
      // Inputs must match the colorants exactly, while extra outputs are accepted. A Separation
      // over DeviceCMYK needs one input and at least four outputs.
      if (cs->tint_->inputs() != cs->components_ || cs->tint_->outputs() < cs->base_->components())
        return Fail("tint transform does not fit the space");
      return cs;
    }
    return Fail("unknown colour space family");
  }

  QPDFObjectHandle resources_;
  std::string* error_;
};

std::shared_ptr<const ColorSpace> ColorSpace::Create(QPDFObjectHandle object, QPDFObjectHandle resource_spaces,
                                                     std::string* error) {
  return ColorSpaceReader(resource_spaces, error).Read(object, 0);
}

// Returns null for None, Pattern and other families without a fixed device count. The rest go
// through Create by name, so they are built the same way as spaces read from a document.
std::shared_ptr<const ColorSpace> ColorSpace::Device(ColorFamily family) {
  if (DeviceComponents(family) == 0) return nullptr;
  return Create(QPDFObjectHandle::newName(std::string("/") + ColorFamilyName(family)));
}

// Decodes the stream on each call and keeps no copy in the colour space, so callers that need the
// bytes repeatedly should hold on to them.
std::string ColorSpace::IccProfileBytes() const {
  std::string bytes;
  internal::DecodedStream(icc_stream_, &bytes);
  return bytes;
}

// Gives the lowest and highest value per component, 0 to 1 unless the family says otherwise.
std::vector<std::pair<double, double>> ColorSpace::ComponentRanges() const {
  std::vector<std::pair<double, double>> ranges(static_cast<std::size_t>(components_), {0.0, 1.0});
  if (family_ == ColorFamily::Lab) {
    ranges[0] = {0.0, 100.0};
    ranges[1] = {calibration_.lab_range[0], calibration_.lab_range[1]};
    ranges[2] = {calibration_.lab_range[2], calibration_.lab_range[3]};
  } else if (family_ == ColorFamily::ICCBased && icc_range_.size() == 2 * ranges.size()) {
    for (std::size_t i = 0; i < ranges.size(); ++i) ranges[i] = {icc_range_[2 * i], icc_range_[2 * i + 1]};
  } else if (family_ == ColorFamily::Indexed) {
    ranges[0] = {0.0, static_cast<double>(hival_)};
  } else if (family_ == ColorFamily::Pattern && base_) {
    return base_->ComponentRanges();
  }
  return ranges;
}

// Families not listed in the switch start at zero, which for Indexed is the first palette entry.
std::vector<double> ColorSpace::InitialColor() const {
  std::vector<double> color(static_cast<std::size_t>(components_), 0.0);
  switch (family_) {
    // Full black ink with the other three at zero gives black.
    case ColorFamily::DeviceCMYK: color[3] = 1.0; break;
    case ColorFamily::Separation:
    // A tint of 1 is full colorant, so these spaces start at full strength rather than blank.
    case ColorFamily::DeviceN: std::fill(color.begin(), color.end(), 1.0); break;
    case ColorFamily::Lab:
    case ColorFamily::ICCBased: {
      const auto ranges = ComponentRanges();
      // Picks the value nearest zero that the range allows: a range of 10 to 100 starts at 10, and
      // -100 to 100 starts at 0.
      for (std::size_t i = 0; i < color.size(); ++i) color[i] = std::clamp(0.0, ranges[i].first, ranges[i].second);
      break;
    }
    // Empty even when an underlying space gives the pattern components, so the result can be
    // shorter than the component count.
    case ColorFamily::Pattern: color.clear(); break;
    default: break;
  }
  return color;
}

}  // namespace pdfl::resources
