// The user's choices for a conversion: the output format and, per format, its
// options. Tasks and converters take full copies; the show-book-details flag
// of each format is shared by every copy in the process, so that turning it
// off during one conversion holds for the later ones and is saved.
#pragma once

#include <atomic>
#include <string>

#include "app/registry_helper.h"

namespace app {

// The key of the converter's settings under the current user's root.
inline constexpr char16_t kSettingsKey[] = u"Software\\Tarnwick\\Orvant PDF To EPUB Converter";

enum OutputFormat : int { kOutputEpub = 0, kOutputMobi = 1 };
enum ColorMode : int { kColorImages = 0, kGreyImages = 1, kNoImages = 2 };
enum OcrMode : int { kOcrAutomatic = 0, kOcrAlways = 1, kOcrNever = 2 };

struct FormatOptions {
  int show_options_page = 0;
  int color_mode = kColorImages;
  int ocr_mode = kOcrAutomatic;
  std::u16string author;
  std::u16string title;
  int keep_formatting = 1;
  int keep_hyperlinks = 1;
  // Shared by every copy of the settings; set by ConversionSettings.
  std::atomic<int>* show_book_details = nullptr;

  // The eight values "Epub Show" ... "Epub Title" on `registry`.
  void Exchange(CRegistryHelper& registry);
  // Modes outside their range (from a stored value) become the defaults.
  void Normalize();
};

// The two process-wide show-book-details flags, 1 at program start.
std::atomic<int>& EpubBookDetailsFlag();
std::atomic<int>& MobiBookDetailsFlag();

struct ConversionSettings {
  ConversionSettings();

  FormatOptions epub;
  FormatOptions mobi;
  int output_format = kOutputEpub;

  // Loads (false) or saves (true) the settings under kSettingsKey, the Mobi
  // options in its subkey "Mobi". False when the key cannot be opened
  // (reading: the first run) or created (writing); members keep their values.
  // Loaded values outside their range become the defaults.
  bool Exchange(bool write);

  // ".epub" or ".mobi"; an output format outside the table counts as EPUB.
  std::u16string GetOutputExtension() const;
  bool HasDeterminateProgress() const { return true; }
  // The options of the selected format; the EPUB ones for any other index.
  FormatOptions& SelectedOptions() { return output_format == kOutputMobi ? mobi : epub; }
  const FormatOptions& SelectedOptions() const { return output_format == kOutputMobi ? mobi : epub; }

  // When the selected format asks for it, shows its options page through the
  // prompter; false when the user cancelled (then nothing is converted).
  bool ShowOptionsPage();
};

// The option dialogs' exchanges: `save` copies from the dialog into the
// record, otherwise from the record into the dialog.
void ExchangeValue(int& dialog, int& record, bool save);
void ExchangeWString(std::u16string& dialog, std::u16string& record, bool save);
// The record holds the system's narrow text (UTF-8 here).
void ExchangeNarrowString(std::u16string& dialog, std::string& record, bool save);
// The dialog shows the number in decimal; saving takes the text's leading
// decimal number (blanks and a sign allowed before it), 0 when there is
// none, held to the range of an int.
void ExchangeIntText(std::u16string& dialog, int& record, bool save);

}  // namespace app
