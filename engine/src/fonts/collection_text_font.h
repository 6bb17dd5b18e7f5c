// The document's font collection as the text extraction's font source:
// each loaded PDFFont answers through a thin TextFont wrapper that lives as
// long as the font.
#pragma once

#include <map>
#include <memory>

#include "common/text_font.h"
#include "fonts/font_collection.h"
#include "fonts/font_file_collection.h"

namespace engine {

class CollectionTextFontSource : public TextFontSource {
 public:
  // The fonts ask plugins for the OCR plug-in when glyphs need identifying.
  explicit CollectionTextFontSource(GlyphPlugin plugins);
  ~CollectionTextFontSource() override;
  TextFont* GetFont(CosObj fontDict) override;
  void Clear() override;
  // Keeps the loaded fonts of indirect dictionaries (loading is the costly
  // part of a page with many fonts) but gives every font a fresh wrapper, so
  // per-page samples start over.
  void ClearPage() override;
  PDFFontCollection& GetFontCollection() { return fonts_; }
  // The loaded font of a dictionary; null when it cannot be loaded.
  PDFFont* LoadFont(CosObj fontDict) { return fonts_.GetFont(fontDict, &plugins_); }
  // Registers the page's resource name of a font dictionary.
  void AddNamed(const char* resourceName, CosObj fontDict) { fonts_.AddNamed(resourceName, fontDict, &plugins_); }
  PDFFontFileCollection& GetFontFileCollection() { return files_; }

 private:
  GlyphPlugin plugins_;
  PDFFontFileCollection files_;
  PDFFontCollection fonts_;
  std::map<const PDFFont*, std::unique_ptr<TextFont>> wrappers_;
};

}  // namespace engine
