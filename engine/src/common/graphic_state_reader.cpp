/*
 * Fills the page model's graphics state from either of two library records: the PDE state, with
 * full colour specifications and an optional extended state, or the PD state, with device colours.
 * Line and dash settings are copied directly, while each colour passes through a short-lived
 * PDFColorCollector that is given the caller's transform cache. Errors are caught around each
 * colour, so one that fails does not stop the rest of the state from being filled.
 */
#include "common/graphic_state_reader.h"

#include <algorithm>
#include <cstring>

#include "pdfl/atoms.h"
#include "pdfl/errors.h"

namespace engine {

namespace {

// The colour of one colour value (space and components) and its family; -1 and 0 when it
// cannot be converted.
void ConvertSpec(const PDEColorSpec& spec, ASAtom intent, PDFColorTransformCollection* cache, COLORREF* colour,
                 int* family) {
  *colour = pagemodel::kNoColour;
  *family = 0;
  DURING
  PDFColorCollector collector(cache);
  COLORREF c = 0;
  // The family is read only after a successful conversion, because a new collector starts with
  // kFamilyNone.
  if (collector.ConvertColorSpec(&spec, &c, intent)) {
    *colour = c;
    *family = collector.GetFamily();
  }
  HANDLER
  *colour = pagemodel::kNoColour;
  *family = 0;
  END_HANDLER
}

}  // namespace

void SetFromPDEGraphicState(pagemodel::PDFGraphicState* out, const PDEGraphicState& state,
                            PDFColorTransformCollection* cache) {
  out->defaultState = 0;
  out->headerWord = state.wasSetFlags;
  // The nine words of the fill colour record: seven components and the two
  // object words, kept so that equal states compare equal.
  for (int i = 0; i < 7; ++i) out->fillColourValues[i] = state.fillColorSpec.value.color[i];
  // The casts keep the low 32 bits of each object word, so these values serve for comparison and
  // cannot be turned back into objects.
  out->fillColourValues[7] =
      static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(state.fillColorSpec.value.colorObj));
  out->fillColourValues[8] =
      static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(state.fillColorSpec.value.colorObj2));
  ConvertSpec(state.fillColorSpec, state.renderIntent, cache, &out->fillColour, &out->fillFamily);
  ConvertSpec(state.strokeColorSpec, state.renderIntent, cache, &out->strokeColour, &out->strokeFamily);

  out->dashPhase = state.dash.dashPhase;
  // The count is held within the fixed array, and a negative length becomes 0. The loop below
  // copies every slot, including those past the count.
  out->dashCount = std::clamp<int>(state.dash.dashLen, 0, pagemodel::kMaxDashes);
  for (int i = 0; i < pagemodel::kMaxDashes; ++i) out->dashes[i] = state.dash.dashes[i];
  out->lineWidth = state.lineWidth;
  out->miterLimit = state.miterLimit;
  out->flatness = state.flatness;
  out->lineCap = state.lineCap;
  out->lineJoin = state.lineJoin;

  // These defaults are set before the extended state is consulted, so they stand when there is
  // none. If a getter raises, the values already read remain and the later fields keep their
  // defaults.
  out->blendMode = 0;
  out->overprintFill = 0;
  out->fillOpacity = fixedOne;
  out->strokeOpacity = fixedOne;
  if (state.extGState) {
    DURING
    out->fillOpacity = PDEExtGStateGetOpacityFill(state.extGState);
    out->strokeOpacity = PDEExtGStateGetOpacityStroke(state.extGState);
    out->overprintFill = PDEExtGStateGetOPFill(state.extGState) ? 1 : 0;
    out->blendMode = pagemodel::BlendModeFromName(ASAtomGetString(PDEExtGStateGetBlendMode(state.extGState)));
    HANDLER
    END_HANDLER
  }
}

namespace {

void ConvertDeviceColour(const PDGraphicColor& colour, PDFColorTransformCollection* cache, COLORREF* out) {
  // A null atom becomes an empty name and matches none of the three device spaces. In that case
  // *out keeps its previous value, whereas a device colour that fails to convert is written as
  // kNoColour.
  const char* space = colour.space != ASAtomNull ? ASAtomGetString(colour.space) : "";
  if (std::strcmp(space, "DeviceGray") != 0 && std::strcmp(space, "DeviceRGB") != 0 &&
      std::strcmp(space, "DeviceCMYK") != 0)
    return;
  COLORREF converted = pagemodel::kNoColour;
  DURING
  PDFColorCollector collector(cache);
  ASFixed values[kMaxColorComponents] = {};
  // Four values are enough for the largest device space, CMYK; the remaining components stay zero.
  std::copy(colour.values, colour.values + 4, values);
  if (!collector.SetDeviceColorSpaceName(colour.space) || !collector.Convert(values, &converted))
    converted = pagemodel::kNoColour;
  HANDLER
  converted = pagemodel::kNoColour;
  END_HANDLER
  *out = converted;
}

}  // namespace

void SetFromPDGraphicState(pagemodel::PDFGraphicState* out, const PDGraphicState& state,
                           PDFColorTransformCollection* cache) {
  out->defaultState = 0;
  out->headerWord = 0;
  // The families stay 0 in this form even when the colours convert, so they do not tell which
  // device space was used.
  out->fillFamily = 0;
  out->strokeFamily = 0;
  out->dashPhase = state.dashPhase;
  out->dashCount = std::clamp<int>(state.dashCount, 0, 10);
  // At most ten dashes are read from this record, and any further slots are zeroed so that no old
  // values remain in them.
  for (int i = 0; i < pagemodel::kMaxDashes; ++i) out->dashes[i] = i < 10 ? state.dashes[i] : 0;
  out->lineWidth = state.lineWidth;
  out->miterLimit = state.miterLimit;
  out->flatness = state.flatness;
  out->lineCap = state.lineCap;
  out->lineJoin = state.lineJoin;
  ConvertDeviceColour(state.fillColor, cache, &out->fillColour);
  ConvertDeviceColour(state.strokeColor, cache, &out->strokeColour);
  // Nothing here comes from an extended state, so these fields get the same values as a PDE state
  // without one.
  out->blendMode = 0;
  out->overprintFill = 0;
  out->fillOpacity = fixedOne;
  out->strokeOpacity = fixedOne;
}

bool GraphicObjectThunk(const ASFixedRect*, const ASFixedMatrix*, const PDGraphicState* state, void*) {
  if (!state) return true;
  pagemodel::PDFGraphicState read;
  SetFromPDGraphicState(&read, *state, nullptr);
  return true;
}

}  // namespace engine
