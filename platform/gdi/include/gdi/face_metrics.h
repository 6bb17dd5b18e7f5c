// Text extents and glyph facts of one installed face, read with FreeType
// and kept: advances and glyph boxes by Unicode character, glyph names, the
// space width and the sub- and superscript sizes. A face may hold thousands
// of glyphs and a document asks for a few dozen, so a glyph is read at the
// first question about its character, and the names at the first question
// about a name; the face stays open for that.
// Questions may come from several threads at once.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace gdi {

class FaceMetrics {
 public:
  ~FaceMetrics();
  FaceMetrics(const FaceMetrics&) = delete;
  FaceMetrics& operator=(const FaceMetrics&) = delete;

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
  struct OpenFace;  // the FreeType library and face
  // The glyphs of 256 consecutive characters, each read when first asked
  // for: until then unread, then absent or present (set once, under lock_).
  enum GlyphState : std::uint8_t { kUnread, kAbsent, kPresent };
  struct Block {
    std::array<Glyph, 256> glyphs;
    std::array<std::atomic<std::uint8_t>, 256> state{};
  };
  FaceMetrics() = default;
  Block& BlockOf(char16_t unicode) const;
  // Reads the glyph of a character into *glyph; false when the face has none.
  bool ReadGlyph(char16_t unicode, Glyph* glyph) const;

  std::string path_;
  int face_index_ = 0;
  int units_per_em_ = 0;
  int space_width_ = -1;
  int subscript_size_ = 0;
  int superscript_size_ = 0;
  // The face and the reading of blocks and names, one thread at a time.
  mutable std::mutex lock_;
  std::unique_ptr<OpenFace> face_;
  mutable std::array<std::atomic<Block*>, 256> blocks_{};
  mutable std::vector<std::unique_ptr<Block>> ownedBlocks_;
  mutable std::once_flag namesRead_;
  mutable std::vector<std::pair<std::string, char16_t>> names_;  // in character order
};

}  // namespace gdi
