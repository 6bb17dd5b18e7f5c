// Text extents and glyph facts of one installed face, read once with
// FreeType and kept so that later questions need no face: advances and
// glyph boxes by Unicode character, glyph names, the space width and the
// sub- and superscript sizes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace gdi {

class FaceMetrics {
 public:
  // Null when FreeType cannot open the face.
  static std::unique_ptr<FaceMetrics> Load(const std::string& path, int face_index);
  // The same facts, read once per process and shared: installed faces are
  // asked for on every page, and reading all their glyphs is slow. Null
  // when FreeType cannot open the face (not remembered, so a face
  // installed later is found).
  static std::shared_ptr<const FaceMetrics> Shared(const std::string& path, int face_index);

  struct Glyph {
    int advance = 0;                           // thousandths of the em
    int left = 0, bottom = 0, right = 0, top = 0;  // box, thousandths of the em
  };

  bool HasGlyph(char16_t unicode) const;
  // The advance of a character in thousandths of the em; -1 when the face
  // has no glyph for it.
  int Advance(char16_t unicode) const;
  // Null when the face has no glyph for the character.
  const Glyph* GlyphFor(char16_t unicode) const;
  // The first character whose glyph bears the name; -2 when none.
  int UnicodeForGlyphName(const std::string& name) const;

  const std::string& path() const { return path_; }
  int face_index() const { return face_index_; }
  int units_per_em() const { return units_per_em_; }
  int space_width() const { return space_width_; }          // -1 when unknown
  int subscript_size() const { return subscript_size_; }    // thousandths, 0 unknown
  int superscript_size() const { return superscript_size_; }

 private:
  std::string path_;
  int face_index_ = 0;
  int units_per_em_ = 0;
  int space_width_ = -1;
  int subscript_size_ = 0;
  int superscript_size_ = 0;
  std::unordered_map<char16_t, Glyph> glyphs_;
  std::vector<std::pair<std::string, char16_t>> names_;  // in character order
};

}  // namespace gdi
