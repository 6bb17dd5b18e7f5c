// The document as the layout passes see it, with the values a test picks.
#pragma once

#include "pagemodel/page_model_document.h"

namespace layoutkit {

class FakeDocument : public pagemodel::PageModelDocument {
 public:
  explicit FakeDocument(int outputType = pagemodel::kOutputEpub, int layoutMode = 0) {
    SetOutputType(outputType);
    SetLayoutMode(layoutMode);
  }
};

}  // namespace layoutkit
