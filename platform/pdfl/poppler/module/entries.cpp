// The one name the module exports; everything else stays inside it (the
// link's version script), so none of its code can stand in for the
// program's own or the other way round.
#include "module_parts.h"

namespace {
constexpr bool SameName(const char* a, const char* b) { return *a == *b && (*a == '\0' || SameName(a + 1, b + 1)); }
}  // namespace
static_assert(SameName(pdfl::poppler::kEntriesFunction, "orvant_poppler_entries_v1"),
              "the loader asks for the function this module exports (and exports.map names)");

extern "C" __attribute__((visibility("default"))) const pdfl::poppler::Entries* orvant_poppler_entries_v1() {
  static const pdfl::poppler::Entries entries{&pdfl::poppler::internal::OpenDocument,
                                              &pdfl::poppler::internal::OpenCcitt,
                                              &pdfl::poppler::internal::OpenJbig2};
  return &entries;
}
