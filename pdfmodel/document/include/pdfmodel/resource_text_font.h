// A text font read straight from the PDF font dictionary through the PDF
// layer's font readers: Unicode from ToUnicode, encodings and CID
// collections, widths from /Widths, /W or the standard-14 metrics. It
// knows no installed faces, so it measures nothing on its own.
#pragma once

#include <map>
#include <memory>

#include "pdfmodel/text_font.h"

namespace pdfmodel {

class ResourceTextFontSource : public TextFontSource {
 public:
  ResourceTextFontSource();
  ~ResourceTextFontSource() override;
  TextFont* GetFont(CosObj fontDict) override;
  void Clear() override;

 private:
  struct Entry;
  std::vector<std::unique_ptr<Entry>> fonts_;
};

}  // namespace pdfmodel
