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

int Thousandths(long units, int units_per_em) {
  return static_cast<int>(std::lround(units * 1000.0 / units_per_em));
}

}  // namespace

std::unique_ptr<FaceMetrics> FaceMetrics::Load(const std::string& path, int face_index) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return nullptr;
  FT_Face face = nullptr;
  std::unique_ptr<FaceMetrics> metrics;
  if (FT_New_Face(library, path.c_str(), face_index, &face) == 0) {
    metrics.reset(new FaceMetrics);
    metrics->path_ = path;
    metrics->face_index_ = face_index;
    metrics->units_per_em_ = face->units_per_EM > 0 ? face->units_per_EM : 1000;
    const int upem = metrics->units_per_em_;
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) {
      const bool has_names = FT_HAS_GLYPH_NAMES(face);
      FT_UInt glyph = 0;
      for (FT_ULong code = FT_Get_First_Char(face, &glyph); glyph != 0;
           code = FT_Get_Next_Char(face, code, &glyph)) {
        if (code > 0xFFFF) continue;
        if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) continue;
        FT_BBox box;
        FT_Outline_Get_CBox(&face->glyph->outline, &box);
        Glyph g;
        g.advance = Thousandths(face->glyph->metrics.horiAdvance, upem);
        if (face->glyph->outline.n_points > 0) {
          g.left = Thousandths(box.xMin, upem);
          g.bottom = Thousandths(box.yMin, upem);
          g.right = Thousandths(box.xMax, upem);
          g.top = Thousandths(box.yMax, upem);
        }
        metrics->glyphs_[static_cast<char16_t>(code)] = g;
        char name[128];
        if (has_names && FT_Get_Glyph_Name(face, glyph, name, sizeof name) == 0 && name[0]) {
          metrics->names_.emplace_back(name, static_cast<char16_t>(code));
        }
      }
    }
    if (const Glyph* space = metrics->GlyphFor(u' ')) metrics->space_width_ = space->advance;
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
      if (os2->version != 0xFFFF) {
        metrics->subscript_size_ = Thousandths(os2->ySubscriptXSize, upem);
        metrics->superscript_size_ = Thousandths(os2->ySuperscriptXSize, upem);
      }
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return metrics;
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
  if (!loaded) return nullptr;
  std::lock_guard<std::mutex> hold(lock);
  return faces.emplace(key, std::move(loaded)).first->second;
}

bool FaceMetrics::HasGlyph(char16_t unicode) const { return glyphs_.count(unicode) != 0; }

int FaceMetrics::Advance(char16_t unicode) const {
  const Glyph* glyph = GlyphFor(unicode);
  return glyph ? glyph->advance : -1;
}

const FaceMetrics::Glyph* FaceMetrics::GlyphFor(char16_t unicode) const {
  const auto it = glyphs_.find(unicode);
  return it == glyphs_.end() ? nullptr : &it->second;
}

int FaceMetrics::UnicodeForGlyphName(const std::string& name) const {
  for (const auto& entry : names_) {
    if (entry.first == name) return entry.second;
  }
  return -2;
}

}  // namespace gdi
