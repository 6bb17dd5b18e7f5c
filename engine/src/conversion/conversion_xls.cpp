// The Excel entry point: no command of the converter calls it; the
// developer tool's convert command reaches it.
#include "conversion/conversion_driver.h"
#include "pagemodel/page_model_document.h"
#include "writers/excel_writer.h"

namespace engine {

bool DocumentConverter::ConvertToXls(const std::u16string& outputPath, int rangeCount, const PageRange* ranges) {
  document_.SetOutputType(pagemodel::kOutputSpreadsheet);
  ExcelWriter writer;
  writer.SetClock(Context().clock);
  if (ConvertDocument(&writer, outputPath, rangeCount, ranges)) return true;
  // The format's page limit is its worksheets' limit, one a page.
  if (failure_ == Failure::kTooManyPages) failure_ = Failure::kTooManySheets;
  // A sheet's rows ran out: the workbook was not written, for that reason.
  if (failure_ == Failure::kWriteFailed && !writerVerdict_) failure_ = Failure::kTooManyRows;
  return false;
}

}  // namespace engine
