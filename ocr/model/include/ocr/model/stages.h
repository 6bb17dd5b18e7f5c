// The stages of a run that other parts of the plug-in supply: the language
// pack, the three page steps (autorotation, localisation, recognition) and
// the exports. The document reaches them through this interface, so tests
// run the whole document road with stand-ins.
#pragma once

#include <cstdint>
#include <string>

namespace ocr {

class ODocument;
class OPage;
class OProgressHandler;
class OSingleThreadedTask;
class OMultiThreadedTask;
class OFormatSettingsBase;
class OEXCELCreatorSettings;
struct ExportHolder;

class RecognitionStages {
 public:
  virtual ~RecognitionStages() = default;

  // The number of font records read from the language pack (less than 1: none).
  virtual int32_t LoadLanguagePack(ODocument& document) = 0;

  // A task set up with its procedure, not started; null when the step is
  // missing. Autorotation stores the angle it applied in the page's rotation.
  virtual OSingleThreadedTask* NewAutorotationTask(OPage& page) = 0;
  // Appends the page's regions.
  virtual OSingleThreadedTask* NewLocalizationTask(OPage& page) = 0;
  // Set up on the page's document with `listener`, its jobs built, not started.
  virtual OMultiThreadedTask* NewRecognitionTask(OPage& page, OProgressHandler* listener) = 0;

  // Export dispatch by internal format id; 0 when the file was written.
  virtual int32_t ExportDocumentTo(const std::u16string& path, ExportHolder& holder, OFormatSettingsBase* settings,
                                   int32_t formatId) = 0;
  // Export through the document writers (Excel, EPUB, Mobi).
  virtual int32_t ExportThroughWriters(const std::u16string& path, const OEXCELCreatorSettings& settings,
                                       ODocument& document) = 0;
};

// What the plug-in has until those parts exist: no language pack, no page
// steps, and every export failing.
RecognitionStages& MissingStages();

}  // namespace ocr
