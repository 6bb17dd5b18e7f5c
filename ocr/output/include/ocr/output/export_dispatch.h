// The single entry through which the document driver has a recognised
// document written in one of the plug-in's own formats, by internal format
// id: 0, 2 and 3 RTF, 1 text, 4 PDF, 5 HTML. Excel, EPUB, Mobi and Word (6, 7, 8, 9)
// go through the document writers instead and are not written here.
#pragma once

#include <cstdint>
#include <string>

namespace ocr {

struct ExportHolder;
class OFormatSettingsBase;
class OPDFCreatorSettings;
class OTXTCreatorSettings;
class OEXCELCreatorSettings;
class ODocument;

// The creator's result: 0 when the file was written, negative when not
// (then no file is left behind); 0 for 6, 7 and 8; -1 for a holder without
// a document or an unknown id.
int32_t ExportDocumentTo(const std::u16string& outputPath, ExportHolder& holder, OFormatSettingsBase* settings,
                         int32_t formatId);

// Settings of another type, or none, leave the creator's defaults.
int32_t ExportTXT(OTXTCreatorSettings* settings, ExportHolder& holder, const std::u16string& path);
int32_t ExportPDF(OPDFCreatorSettings* settings, const std::u16string& path, ExportHolder& holder);
// The RTF formats (0, 2, 3) and HTML (5), handed to their creators with the
// settings as given.
int32_t ExportRtfFormat(ExportHolder& holder, const std::u16string& path, OFormatSettingsBase* settings);
int32_t ExportHtmlFormat(OFormatSettingsBase* settings, ExportHolder& holder, const std::u16string& path);

// Excel, EPUB, Mobi and Word through the document writers (ocr/output/writer_export.h).
int32_t ExportThroughWriters(const std::u16string& path, const OEXCELCreatorSettings& settings, ODocument& document);

}  // namespace ocr
