// The Word 97 entry point: no command of the converter calls it; the
// developer tool's convert command reaches it.
#include "conversion/conversion_driver.h"
#include "pagemodel/page_model_document.h"
#include "writers/doc_writer.h"

namespace engine {

bool DocumentConverter::ConvertToDoc(const std::u16string& outputPath, int rangeCount, const PageRange* ranges) {
  document_.SetOutputType(pagemodel::kOutputWord);
  DocWriter writer;
  writer.SetClock(Context().clock);
  return ConvertDocument(&writer, outputPath, rangeCount, ranges);
}

}  // namespace engine
