// The fonts of the document, loaded once per font dictionary (indirect
// ones by object number, direct ones by base font name), and the resource
// names under which the current page's content refers to them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fonts/glyph_plugin.h"
#include "fonts/font.h"
#include "pdfl/cos.h"

struct PDPageRec;

namespace engine {

class PDFFontFileCollection;

class PDFFontCollection {
 public:
  PDFFontCollection() = default;
  virtual ~PDFFontCollection() { Clear(); }
  PDFFontCollection(const PDFFontCollection&) = delete;
  PDFFontCollection& operator=(const PDFFontCollection&) = delete;

  void SetFileCollection(PDFFontFileCollection* files) { files_ = files; }
  void SetPage(PDPageRec* page) { page_ = page; }

  // The loaded font of the dictionary, loading it on first use; null when
  // it cannot be loaded (and then it is tried again at the next request).
  PDFFont* GetFont(CosObj fontDict, const GlyphPlugin* plugins);
  PDFFont* FindFont(CosObj fontDict) const;

  // Resource names: at most 127 characters are kept; the first record of a
  // name answers.
  void AddNamed(const char* resourceName, CosObj fontDict, const GlyphPlugin* plugins);
  PDFFont* FindNamed(const char* resourceName) const;
  void ClearNamed() { named_.clear(); }

  void Clear();
  // Forgets the page's resource names and the fonts of direct dictionaries
  // (matched by base font name only, so a later page's direct dictionary
  // must load afresh); fonts of indirect dictionaries stay loaded.
  void ClearPage();
  void ForEachFont() {}
  int GetCount() const { return static_cast<int>(fonts_.size()); }
  PDFFont* GetFontAt(int index) const;

 private:
  struct Named {
    std::string name;
    CosObj dict;
  };
  std::vector<std::unique_ptr<PDFFont>> fonts_;
  std::vector<Named> named_;
  PDFFontFileCollection* files_ = nullptr;
  PDPageRec* page_ = nullptr;
};

}  // namespace engine
