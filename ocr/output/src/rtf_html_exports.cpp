// The RTF and HTML formats of the dispatch, handed to their creators.
#include "ocr/model/output_settings.h"
#include "ocr/output/export_dispatch.h"
#include "ocr/output/html_creator.h"
#include "ocr/output/html_settings.h"
#include "ocr/output/rtf_creator.h"

namespace ocr {

int32_t ExportRtfFormat(ExportHolder& holder, const std::u16string& path, OFormatSettingsBase* settings) {
  return ExportRTF(holder, path, dynamic_cast<const ORTFCreatorSettings*>(settings));
}

int32_t ExportHtmlFormat(OFormatSettingsBase* settings, ExportHolder& holder, const std::u16string& path) {
  auto* html = dynamic_cast<OHTMLCreatorSettings*>(settings);
  // Through the dispatch the page text always goes to the output path.
  if (html) {
    html->pageTextNotWritten = 0;
    html->outputPath = path;
  }
  return ExportHTML(html, holder, path);
}

}  // namespace ocr
