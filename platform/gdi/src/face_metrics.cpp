/*
 * Measures the glyphs of one font face through FreeType in thousandths of the em and remembers the
 * answers. Load opens the face; Shared keeps one loaded object per path and face index. A question
 * goes through GlyphFor, which finds the character's block with BlockOf and has ReadGlyph fill the
 * slot on first use. Slots are published through atomics, so a known glyph is answered without
 * locking, while lock_ guards the FreeType face and the filling. UnicodeForGlyphName searches a
 * separate name list that is read once.
 */
#include "gdi/face_metrics.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <map>
#include <mutex>
#include <utility>

namespace gdi {
namespace {

// 1139 units at 2048 per em are 556.15 thousandths and give 556. units_per_em must not be 0; Load
// sees to that.
int Thousandths(long units, int units_per_em) {
  return static_cast<int>(std::lround(units * 1000.0 / units_per_em));
}

}  // namespace

struct FaceMetrics::OpenFace {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  bool unicode = false;  // the face has a Unicode character map
  ~OpenFace() {
    // The library owns the face, so the face has to be released first.
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

FaceMetrics::~FaceMetrics() = default;

std::unique_ptr<FaceMetrics> FaceMetrics::Load(const std::string& path, int face_index) {
  auto open = std::make_unique<OpenFace>();
  if (FT_Init_FreeType(&open->library) != 0) {
    open->library = nullptr;
    return nullptr;
  }
  if (FT_New_Face(open->library, path.c_str(), face_index, &open->face) != 0) {
    open->face = nullptr;
    return nullptr;
  }
  FT_Face face = open->face;
  std::unique_ptr<FaceMetrics> metrics(new FaceMetrics);
  metrics->path_ = path;
  metrics->face_index_ = face_index;
  // A face without outlines can report 0 here; 1000 keeps the divisions valid.
  metrics->units_per_em_ = face->units_per_EM > 0 ? face->units_per_EM : 1000;
  const int upem = metrics->units_per_em_;
  open->unicode = FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0;
  if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
    // FreeType marks a missing OS/2 table with version 0xFFFF.
    if (os2->version != 0xFFFF) {
      metrics->subscript_size_ = Thousandths(os2->ySubscriptXSize, upem);
      metrics->superscript_size_ = Thousandths(os2->ySuperscriptXSize, upem);
    }
  }
  metrics->face_ = std::move(open);
  // GlyphFor reads through face_ and scales by units_per_em_, so both must be set before this.
  if (const Glyph* space = metrics->GlyphFor(u' ')) metrics->space_width_ = space->advance;
  return metrics;
}

// U+0416 lies in block 0x04. The block is made on first use under lock_, which is not recursive
// here: call this without holding it.
FaceMetrics::Block& FaceMetrics::BlockOf(char16_t unicode) const {
  std::atomic<Block*>& slot = blocks_[unicode >> 8];
  if (Block* known = slot.load(std::memory_order_acquire)) return *known;
  std::lock_guard<std::mutex> hold(lock_);
  // Another thread may have made the block while this one waited.
  if (Block* known = slot.load(std::memory_order_relaxed)) return *known;
  ownedBlocks_.push_back(std::make_unique<Block>());
  slot.store(ownedBlocks_.back().get(), std::memory_order_release);
  return *ownedBlocks_.back();
}

// Uses the glyph slot that all loads of the face share, so the caller holds lock_.
bool FaceMetrics::ReadGlyph(char16_t unicode, Glyph* g) const {
  if (!face_->unicode) return false;
  FT_Face face = face_->face;
  const FT_UInt glyph = FT_Get_Char_Index(face, unicode);
  if (glyph == 0 || FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return false;
  FT_BBox box;
  FT_Outline_Get_CBox(&face->glyph->outline, &box);
  g->advance = Thousandths(face->glyph->metrics.horiAdvance, units_per_em_);
  // A glyph without points, such as a space, has an advance but leaves the box fields untouched.
  if (face->glyph->outline.n_points > 0) {
    g->left = Thousandths(box.xMin, units_per_em_);
    g->bottom = Thousandths(box.yMin, units_per_em_);
    g->right = Thousandths(box.xMax, units_per_em_);
    g->top = Thousandths(box.yMax, units_per_em_);
  }
  return true;
}

std::shared_ptr<const FaceMetrics> FaceMetrics::Shared(const std::string& path, int face_index) {
  static std::mutex lock;
  static std::map<std::pair<std::string, int>, std::shared_ptr<const FaceMetrics>> faces;
  const auto key = std::make_pair(path, face_index);
  {
    std::lock_guard<std::mutex> hold(lock);
    const auto it = faces.find(key);
    if (it != faces.end()) return it->second;
  }
  // Read outside the lock; two threads asking at once both read, one keeps.
  std::shared_ptr<const FaceMetrics> loaded(Load(path, face_index).release());
  // A failed load is not remembered; the next call tries the file again.
  if (!loaded) return nullptr;
  std::lock_guard<std::mutex> hold(lock);
  return faces.emplace(key, std::move(loaded)).first->second;
}

bool FaceMetrics::HasGlyph(char16_t unicode) const { return GlyphFor(unicode) != nullptr; }

int FaceMetrics::Advance(char16_t unicode) const {
  const Glyph* glyph = GlyphFor(unicode);
  return glyph ? glyph->advance : -1;
}

const FaceMetrics::Glyph* FaceMetrics::GlyphFor(char16_t unicode) const {
  Block& block = BlockOf(unicode);
  const unsigned i = unicode & 0xFFu;
  std::uint8_t state = block.state[i].load(std::memory_order_acquire);
  if (state == kUnread) {
    std::lock_guard<std::mutex> hold(lock_);
    state = block.state[i].load(std::memory_order_relaxed);
    if (state == kUnread) {
      state = ReadGlyph(unicode, &block.glyphs[i]) ? kPresent : kAbsent;
      // The release store comes after the glyph is filled, so a reader that sees kPresent also
      // sees its values.
      block.state[i].store(state, std::memory_order_release);
    }
  }
  return state == kPresent ? &block.glyphs[i] : nullptr;
}

int FaceMetrics::UnicodeForGlyphName(const std::string& name) const {
  // The names of the glyphs the blocks would read, in character order.
  std::call_once(namesRead_, [this] {
    if (!face_->unicode || !FT_HAS_GLYPH_NAMES(face_->face)) return;
    std::lock_guard<std::mutex> hold(lock_);
    FT_Face face = face_->face;
    FT_UInt glyph = 0;
    for (FT_ULong code = FT_Get_First_Char(face, &glyph); glyph != 0; code = FT_Get_Next_Char(face, code, &glyph)) {
      // Blocks are addressed by char16_t, so characters beyond the BMP are left out.
      if (code > 0xFFFF) continue;
      if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) continue;
      char text[128];
      if (FT_Get_Glyph_Name(face, glyph, text, sizeof text) == 0 && text[0])
        names_.emplace_back(text, static_cast<char16_t>(code));
    }
  });
  for (const auto& entry : names_) {
    // A name carried by several characters gives the lowest code, as the list is in character
    // order.
    if (entry.first == name) return entry.second;
  }
  return -2;
}

}  // namespace gdi
