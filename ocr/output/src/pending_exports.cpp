// The RTF and HTML creators are not part of the plug-in yet: both formats
// fail without writing a file, so no run reports an output it did not make.
#include "ocr/output/export_dispatch.h"

namespace ocr {

int32_t ExportRtfFormat(ExportHolder&, const std::u16string&, OFormatSettingsBase*) { return -1; }

int32_t ExportHtmlFormat(OFormatSettingsBase*, ExportHolder&, const std::u16string&) { return -1; }

}  // namespace ocr
