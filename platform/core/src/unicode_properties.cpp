/*
 * Answers questions about characters (marks, combining classes, direction) and maps a line to
 * reading order, using an ICU library loaded at run time. The first call that needs ICU loads it
 * and looks up every function; the outcome, failure included, is kept for later calls. Without ICU
 * the character questions get neutral answers and ReadingOrderMap returns false.
 */
#include "platform/unicode_properties.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>

#include "platform/module.h"

namespace platform::unicode {

namespace {

// ICU's functions carry its version in their names (u_charType_72): the
// headers' renaming gives the names to look up.
#define ORVANT_ICU_NAME_OF(function) ORVANT_ICU_TEXT(function)
// The second macro is needed because # does not expand its argument: used directly it would give
// "u_charType" without the version suffix.
#define ORVANT_ICU_TEXT(name) #name

// No character below these is a mark, or written right to left.
constexpr char32_t kFirstMark = 0x300;
// These bounds answer for common text such as ASCII without loading ICU.
constexpr char32_t kFirstRightToLeft = 0x590;

// Taking the types from ICU's headers keeps each pointer in step with its function's signature;
// decltype does not evaluate the name, so nothing has to be linked.
struct IcuFunctions {
  decltype(&u_charType) charType;
  decltype(&u_charDirection) charDirection;
  decltype(&u_getCombiningClass) combiningClass;
  decltype(&ubidi_openSized) openSized;
  decltype(&ubidi_setReorderingMode) setReorderingMode;
  decltype(&ubidi_setPara) setPara;
  decltype(&ubidi_getVisualMap) getVisualMap;
  decltype(&ubidi_close) close;
};

const IcuFunctions* LoadIcu() {
  // Kept for the process's life once loaded, like any linked library.
  Module library(ORVANT_ICU_SONAME);
  static IcuFunctions icu{};
  const bool all = library.Resolve(ORVANT_ICU_NAME_OF(u_charType), &icu.charType) &&
                   library.Resolve(ORVANT_ICU_NAME_OF(u_charDirection), &icu.charDirection) &&
                   library.Resolve(ORVANT_ICU_NAME_OF(u_getCombiningClass), &icu.combiningClass) &&
                   library.Resolve(ORVANT_ICU_NAME_OF(ubidi_openSized), &icu.openSized) &&
                   library.Resolve(ORVANT_ICU_NAME_OF(ubidi_setReorderingMode), &icu.setReorderingMode) &&
                   library.Resolve(ORVANT_ICU_NAME_OF(ubidi_setPara), &icu.setPara) &&
                   library.Resolve(ORVANT_ICU_NAME_OF(ubidi_getVisualMap), &icu.getVisualMap) &&
                   library.Resolve(ORVANT_ICU_NAME_OF(ubidi_close), &icu.close);
  // All or nothing: a table with a gap is never handed out, so callers test one pointer and not
  // each function.
  if (!all) return nullptr;
  library.Release();
  return &icu;
}

// Loaded on the first call, from any thread; null when it cannot be.
const IcuFunctions* IcuLibrary() {
  // The language runs this initialisation once, even when several threads arrive together.
  static const IcuFunctions* const icu = LoadIcu();
  return icu;
}

UCharDirection DirectionOf(char32_t c) {
  const IcuFunctions* icu = IcuLibrary();
  // The neutral value makes both direction tests false.
  return icu ? icu->charDirection(static_cast<UChar32>(c)) : U_OTHER_NEUTRAL;
}

#undef ORVANT_ICU_NAME_OF
#undef ORVANT_ICU_TEXT

}  // namespace

bool IsNonSpacingMark(char32_t c) {
  if (c < kFirstMark) return false;
  const IcuFunctions* icu = IcuLibrary();
  return icu && icu->charType(static_cast<UChar32>(c)) == U_NON_SPACING_MARK;
}

int CombiningClass(char32_t c) {
  if (c < kFirstMark) return 0;
  const IcuFunctions* icu = IcuLibrary();
  return icu ? icu->combiningClass(static_cast<UChar32>(c)) : 0;
}

bool IsRightToLeft(char32_t c) {
  if (c < kFirstRightToLeft) return false;
  const UCharDirection d = DirectionOf(c);
  return d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC;
}

// No lower bound here, since ASCII letters are themselves left to right.
bool IsLeftToRight(char32_t c) { return DirectionOf(c) == U_LEFT_TO_RIGHT; }

bool ReadingOrderMap(const std::u16string& text, bool rightToLeftLine, std::vector<std::int32_t>* map) {
  const IcuFunctions* icu = IcuLibrary();
  if (!icu) return false;
  UErrorCode status = U_ZERO_ERROR;
  UBiDi* bidi = icu->openSized(static_cast<int32_t>(text.size()), 0, &status);
  if (U_FAILURE(status) || !bidi) return false;
  // Treats the text as being in display order and computes the reading order from it. The mode
  // takes effect at the next setPara, so it has to come first.
  icu->setReorderingMode(bidi, UBIDI_REORDER_INVERSE_LIKE_DIRECT);
  icu->setPara(bidi, reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()),
               rightToLeftLine ? UBIDI_RTL : UBIDI_LTR, nullptr, &status);
  // ICU writes one index per UTF-16 unit into this memory, so it must have its full size
  // beforehand. If setPara failed, the map stays all zeros.
  map->assign(text.size(), 0);
  if (U_SUCCESS(status)) icu->getVisualMap(bidi, map->data(), &status);
  // Closed before the status is returned, so a failure after opening does not leak the object.
  icu->close(bidi);
  return U_SUCCESS(status);
}

}  // namespace platform::unicode
