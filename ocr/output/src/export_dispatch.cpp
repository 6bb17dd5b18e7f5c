#include "ocr/output/export_dispatch.h"

#include <exception>

#include "ocr/model/document.h"
#include "ocr/model/output_settings.h"
#include "ocr/output/output_files.h"
#include "ocr/output/pdf_creator.h"
#include "ocr/output/text_creator.h"

namespace ocr {

int32_t ExportDocumentTo(const std::u16string& outputPath, ExportHolder& holder, OFormatSettingsBase* settings,
                         int32_t formatId) {
  if (!holder.document) return -1;
  try {
    switch (formatId) {
      case 0:
      case 2:
      case 3:
        return ExportRtfFormat(holder, outputPath, settings);
      case 1:
        return ExportTXT(dynamic_cast<OTXTCreatorSettings*>(settings), holder, outputPath);
      case 4:
        return ExportPDF(dynamic_cast<OPDFCreatorSettings*>(settings), outputPath, holder);
      case 5:
        return ExportHtmlFormat(settings, holder, outputPath);
      case 6:
      case 7:
      case 8:
        return 0;
      default:
        return -1;
    }
  } catch (const std::exception&) {
    // Out of memory while building: a failure, and nothing was written.
    return -1;
  }
}

int32_t ExportTXT(OTXTCreatorSettings* settings, ExportHolder& holder, const std::u16string& path) {
  OTXTCreator creator;
  if (settings) creator.settings = *settings;
  // A text that could not be built whole is not written at all.
  if (creator.Build(holder.document) != 0) return -1;
  return creator.Save(path);
}

int32_t ExportPDF(OPDFCreatorSettings* settings, const std::u16string& path, ExportHolder& holder) {
  OPDFCreator creator;
  if (settings) creator.SetSettings(*settings);
  // Only a complete file (one that ends with "%%EOF") reaches the disk.
  if (creator.BuildDocument(holder.document) != 0) return -1;
  return WriteBytesToFile(path, creator.Output());
}

}  // namespace ocr
