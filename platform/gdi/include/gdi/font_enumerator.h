// The process-wide list of installed faces and the matching of a font
// request (name, weight, width class, slant) to one of them.
//
// The faces come from the font folder: $ORVANT_FONTS_DIR when it is set
// (every file of that folder, so tests do not depend on the machine), else
// every font file fontconfig knows, whose records are kept between runs
// (gdi/installed_face_cache.h). The device face list (the families an
// application may ask for) holds the fontconfig family names of those faces
// and the Windows families that metric-compatible free faces stand in for:
// Liberation Sans/Serif/Mono answer as Arial, Times New Roman and Courier
// New, Carlito as Calibri and Caladea as Cambria, with the PostScript and
// full names of the Windows faces.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "gdi/installed_face_reader.h"
#include "gdi/windows_font.h"

namespace gdi {

// The font folder's environment override.
constexpr const char* kFontsFolderVariable = "ORVANT_FONTS_DIR";

class CFontEnumerator {
 public:
  CFontEnumerator() = default;
  virtual ~CFontEnumerator() = default;
  CFontEnumerator(const CFontEnumerator&) = delete;
  CFontEnumerator& operator=(const CFontEnumerator&) = delete;

  // Builds the lists when the face list is empty; `adjust` sees each face
  // record as it is read (without one, the adjuster given to
  // EnumerateOnFirstUse, if any).
  void Enumerate(const FaceAdjuster& adjust = nullptr);
  // Lets the first question build the lists with `adjust` when nobody has
  // built them by then, so that Enumerate may run later or on another
  // thread while others already ask: a question never sees a list that is
  // not built yet. Clear forgets it.
  void EnumerateOnFirstUse(const FaceAdjuster& adjust);
  void Clear();

  // The file of the first face whose PostScript name is exactly `name`,
  // with its face index; null when none.
  const char* FindByPostScriptName(const char* name, int* face_index) const;

  // The best face for a request; a weight or width class of 0 matches any.
  // On success *found is true, *out a copy of the record and the result its
  // family name (owned by the enumerator); else null and *found false.
  const char* FindBestFace(const char* name, int weight, int width_class, bool italic,
                           bool style_only, bool* found, WINDOWS_FONT* out) const;

  // The lists do not change again once built, until Clear.
  const std::vector<WINDOWS_FONT>& faces() const;
  const std::vector<std::string>& device_face_names() const;

 private:
  const WINDOWS_FONT* Match(const std::string& name, int weight, int width_class, bool italic,
                            bool style_only) const;

  // Builds the lists on a question when EnumerateOnFirstUse asked for it.
  void BuildIfAsked() const;

  mutable std::recursive_mutex lock_;
  std::atomic<bool> built_{false};
  bool onFirstUse_ = false;
  FaceAdjuster firstUseAdjust_;
  std::vector<std::string> device_faces_;
  std::vector<WINDOWS_FONT> faces_;
  // Answers of Match by request (the index of the face, -1 for none): every
  // page loads its fonts again and asks the same questions.
  mutable std::unordered_map<std::string, int> matches_;
};

// The one enumerator of the process.
CFontEnumerator& InstalledFonts();

}  // namespace gdi
