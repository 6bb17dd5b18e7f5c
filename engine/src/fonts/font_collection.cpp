/*
 * Keeps loaded PDF fonts and hands the same object back on later requests. GetFont asks FindFont
 * first and only on a miss builds a font and loads it; AddNamed ties a resource name to a
 * dictionary, and FindNamed goes from the name through that dictionary back to FindFont. The page
 * and the file collection have to be set before GetFont, since a new font receives them just
 * before it loads.
 */
#include "fonts/font_collection.h"

#include <algorithm>

#include "fonts/font_names.h"

namespace engine {
namespace {

// Every direct dictionary gets -1, the mark by which ClearPage picks the fonts to drop.
int ObjectNumber(CosObj dict) {
  const ASInt32 id = CosObjGetID(dict);
  return id > 0 ? id : -1;
}

}  // namespace

PDFFont* PDFFontCollection::FindFont(CosObj fontDict) const {
  const int number = ObjectNumber(fontDict);
  for (const auto& font : fonts_) {
    if (font->GetObjectId() == number && font->IsSameFont(fontDict, number)) return font.get();
  }
  return nullptr;
}

PDFFont* PDFFontCollection::GetFont(CosObj fontDict, const GlyphPlugin* plugins) {
  if (PDFFont* found = FindFont(fontDict)) return found;
  auto font = std::make_unique<PDFFont>(plugins);
  font->SetPage(page_);
  font->SetFileCollection(files_);
  if (!font->Load(fontDict)) return nullptr;
  // Stored only after a successful load. The font lives on the heap, so pointers handed out
  // earlier survive growth of the vector.
  fonts_.push_back(std::move(font));
  return fonts_.back().get();
}

void PDFFontCollection::AddNamed(const char* resourceName, CosObj fontDict, const GlyphPlugin* plugins) {
  if (!resourceName) return;
  // The name is recorded even if the load below fails; FindNamed then returns null for it.
  named_.push_back(Named{std::string(resourceName).substr(0, kFontNameSize - 1), fontDict});
  GetFont(fontDict, plugins);
}

PDFFont* PDFFontCollection::FindNamed(const char* resourceName) const {
  if (!resourceName) return nullptr;
  for (const Named& named : named_) {
    if (named.name == resourceName) return FindFont(named.dict);
  }
  return nullptr;
}

void PDFFontCollection::Clear() {
  fonts_.clear();
  named_.clear();
}

void PDFFontCollection::ClearPage() {
  named_.clear();
  fonts_.erase(std::remove_if(fonts_.begin(), fonts_.end(),
                              [](const std::unique_ptr<PDFFont>& font) { return font->GetObjectId() == -1; }),
               fonts_.end());
}

PDFFont* PDFFontCollection::GetFontAt(int index) const {
  return index >= 0 && index < GetCount() ? fonts_[index].get() : nullptr;
}

}  // namespace engine
