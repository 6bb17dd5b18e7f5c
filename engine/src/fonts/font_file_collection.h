// The document's cache of font programs: embedded programs keyed by their
// stream (and by content, so identical programs are read once) and
// installed face files keyed by path and face index.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fonts/glyph_plugin.h"
#include "fonts/embedded_font_program.h"
#include "fonts/font_program.h"
#include "pdfl/cos.h"

namespace engine {


// Reads an embedded program from its decoded bytes; null when it cannot.
// FreeType reads them unless another reader is set; without a reader,
// embedded fonts are read from their PDF dictionaries alone.
using EmbeddedProgramReader = std::function<std::unique_ptr<FontProgram>(
    const std::string& bytes, int glyphDatabaseIndex, bool needsGlyphIdentification, int encodingKind, const char* name,
    const GlyphPlugin* plugins)>;

class PDFFontFileCollection {
 public:
  PDFFontFileCollection() = default;
  virtual ~PDFFontFileCollection() { Clear(); }
  PDFFontFileCollection(const PDFFontFileCollection&) = delete;
  PDFFontFileCollection& operator=(const PDFFontFileCollection&) = delete;

  void SetGlyphPlugin(const GlyphPlugin* plugins) { plugins_ = plugins; }
  void SetEmbeddedProgramReader(EmbeddedProgramReader reader) { reader_ = std::move(reader); }

  FontProgram* LoadStream(CosObj stream, int glyphDatabaseIndex, bool needsGlyphIdentification, int encodingKind,
                          const char* name, const GlyphPlugin* plugins);
  FontProgram* LoadFile(const char* path, int faceIndex);
  void Clear();
  void OnConversionStart() {}
  int GetCount() const { return static_cast<int>(files_.size()); }

 private:
  struct Entry {
    std::unique_ptr<FontProgram> program;
    std::vector<int> stream_ids;  // the streams that carry this program
    std::string bytes;            // the decoded program (embedded ones)
    std::string path;             // installed files
    int face_index = -1;
  };
  const GlyphPlugin* plugins_ = nullptr;
  EmbeddedProgramReader reader_ = ReadEmbeddedFontProgram;
  std::vector<Entry> files_;
};

}  // namespace engine
