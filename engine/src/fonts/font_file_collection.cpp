/*
 * Shares font programs between the fonts that use them and owns them until Clear. LoadStream tries
 * the cheapest match first: the stream's object number, then the decoded bytes, and only then the
 * reader. LoadFile matches path and face index and wraps the shared face metrics in an adapter
 * with the FontProgram interface. Both return borrowed pointers, which stay valid while entries
 * are added because each program is held by its own unique_ptr.
 */
#include "fonts/font_file_collection.h"

#include <algorithm>

#include "gdi/face_metrics.h"

namespace engine {
namespace {

// An installed face file as a font program: its advances, glyph names and
// sizes by Unicode character.
class InstalledFaceProgram : public FontProgram {
 public:
  explicit InstalledFaceProgram(std::shared_ptr<const gdi::FaceMetrics> face) : face_(std::move(face)) {}

  int UnicodeForGlyphName(const char* name) const override { return name ? face_->UnicodeForGlyphName(name) : -2; }
  int AdvanceForUnicode(char16_t unicode, GlyphBox* box) const override {
    const gdi::FaceMetrics::Glyph* glyph = face_->GlyphFor(unicode);
    if (!glyph) return -1;
    // The box is left as it was when the face has no glyph for the character.
    if (box) *box = GlyphBox{glyph->left, glyph->bottom, glyph->right, glyph->top};
    return glyph->advance;
  }
  bool HasUnicodeGlyph(char16_t unicode) const override { return face_->HasGlyph(unicode); }
  int SpaceWidth() const override { return face_->space_width(); }
  int SubscriptSize() const override { return face_->subscript_size(); }
  int SuperscriptSize() const override { return face_->superscript_size(); }

 private:
  std::shared_ptr<const gdi::FaceMetrics> face_;
};

// An object that is not a stream, or one whose decoding throws, yields an empty string, which
// LoadStream treats as no program.
std::string StreamBytes(CosObj stream) {
  try {
    if (CosObjGetType(stream) != CosStream) return std::string();
    return CosStreamData(stream);
  } catch (const std::exception&) {
    return std::string();
  }
}

}  // namespace

FontProgram* PDFFontFileCollection::LoadStream(CosObj stream, int glyphDatabaseIndex, bool needsGlyphIdentification,
                                               int encodingKind, const char* name, const GlyphPlugin* plugins) {
  const int id = CosObjGetID(stream);
  // Direct streams have no usable number, so they can be matched by content only.
  if (id > 0) {
    for (Entry& entry : files_) {
      if (std::find(entry.stream_ids.begin(), entry.stream_ids.end(), id) != entry.stream_ids.end()) {
        return entry.program.get();
      }
    }
  }
  std::string bytes = StreamBytes(stream);
  if (bytes.empty()) return nullptr;
  for (Entry& entry : files_) {
    // Installed faces carry a path and no bytes, so they are passed over here. A hit returns the
    // program as first read; the index, encoding and name of this call play no part.
    if (entry.path.empty() && entry.bytes == bytes) {
      // Remembering the number spares the next request for this stream the decoding.
      if (id > 0) entry.stream_ids.push_back(id);
      return entry.program.get();
    }
  }
  if (!reader_) return nullptr;
  std::unique_ptr<FontProgram> program =
      reader_(bytes, glyphDatabaseIndex, needsGlyphIdentification, encodingKind, name, plugins ? plugins : plugins_);
  // A failed read leaves no entry, so the next request decodes and reads again.
  if (!program) return nullptr;
  Entry entry;
  entry.program = std::move(program);
  if (id > 0) entry.stream_ids.push_back(id);
  entry.bytes = std::move(bytes);
  files_.push_back(std::move(entry));
  return files_.back().program.get();
}

FontProgram* PDFFontFileCollection::LoadFile(const char* path, int faceIndex) {
  if (!path || !*path) return nullptr;
  for (Entry& entry : files_) {
    // One file can hold several faces, so the path alone does not identify a program.
    if (entry.path == path && entry.face_index == faceIndex) return entry.program.get();
  }
  std::shared_ptr<const gdi::FaceMetrics> face = gdi::FaceMetrics::Shared(path, faceIndex);
  if (!face) return nullptr;
  Entry entry;
  entry.program = std::make_unique<InstalledFaceProgram>(std::move(face));
  entry.path = path;
  entry.face_index = faceIndex;
  files_.push_back(std::move(entry));
  return files_.back().program.get();
}

void PDFFontFileCollection::Clear() { files_.clear(); }

}  // namespace engine
