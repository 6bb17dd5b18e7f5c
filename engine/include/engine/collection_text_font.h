// The document's font collection as the text extraction's font source:
// each loaded PDFFont answers through a thin TextFont wrapper that lives as
// long as the font.
#pragma once

#include <map>
#include <memory>

#include "engine/font_collection.h"
#include "engine/font_file_collection.h"
#include "engine/text_font.h"

namespace engine {

class CollectionTextFontSource : public TextFontSource {
 public:
  explicit CollectionTextFontSource(PDFDocument* document);
  ~CollectionTextFontSource() override;
  TextFont* GetFont(CosObj fontDict) override;
  void Clear() override;
  // Keeps the loaded fonts of indirect dictionaries (loading is the costly
  // part of a page with many fonts) but gives every font a fresh wrapper, so
  // per-page samples start over.
  void ClearPage() override;
  PDFFontCollection& GetFontCollection() { return fonts_; }
  PDFFontFileCollection& GetFontFileCollection() { return files_; }

 private:
  PDFDocument* document_;
  PDFFontFileCollection files_;
  PDFFontCollection fonts_;
  std::map<const PDFFont*, std::unique_ptr<TextFont>> wrappers_;
};

}  // namespace engine
