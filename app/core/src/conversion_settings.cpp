#include "app/conversion_settings.h"

#include "app/conversion_prompter.h"

namespace app {

std::atomic<int>& EpubBookDetailsFlag() {
  static std::atomic<int> flag{1};
  return flag;
}

std::atomic<int>& MobiBookDetailsFlag() {
  static std::atomic<int> flag{1};
  return flag;
}

void FormatOptions::Exchange(CRegistryHelper& registry) {
  registry.ExchangeDword(u"Epub Show", &show_options_page);
  registry.ExchangeDword(u"Epub Color", &color_mode);
  registry.ExchangeDword(u"Epub OCR", &ocr_mode);
  registry.ExchangeDword(u"Epub Keep Hyperlinks", &keep_hyperlinks);
  registry.ExchangeDword(u"Epub Keep Formatting", &keep_formatting);
  if (show_book_details != nullptr) {
    int flag = show_book_details->load();
    if (registry.ExchangeDword(u"Epub Show Book Details", &flag)) show_book_details->store(flag);
  }
  registry.ExchangeString(u"Epub Author", &author);
  registry.ExchangeString(u"Epub Title", &title);
}

void FormatOptions::Normalize() {
  // These index tables and switch the document's behaviour: a value no
  // version ever wrote must not flow on.
  if (color_mode < kColorImages || color_mode > kNoImages) color_mode = kColorImages;
  if (ocr_mode < kOcrAutomatic || ocr_mode > kOcrNever) ocr_mode = kOcrAutomatic;
}

ConversionSettings::ConversionSettings() {
  epub.show_book_details = &EpubBookDetailsFlag();
  mobi.show_book_details = &MobiBookDetailsFlag();
}

bool ConversionSettings::Exchange(bool write) {
  CRegistryHelper registry(kSettingsKey, platform::RegistryRoot::kCurrentUser, write);
  if (!registry.IsOpen()) return false;
  registry.ExchangeInt(u"Output Format", &output_format);
  epub.Exchange(registry);
  CRegistryHelper mobi_registry;
  registry.OpenSubKey(mobi_registry, u"Mobi");
  mobi.Exchange(mobi_registry);
  if (!write) {
    if (output_format != kOutputEpub && output_format != kOutputMobi) output_format = kOutputEpub;
    epub.Normalize();
    mobi.Normalize();
  }
  return true;
}

std::u16string ConversionSettings::GetOutputExtension() const {
  return output_format == kOutputMobi ? u".mobi" : u".epub";
}

bool ConversionSettings::ShowOptionsPage() {
  if (output_format != kOutputEpub && output_format != kOutputMobi) return true;
  FormatOptions& options = SelectedOptions();
  if (options.show_options_page == 0) return true;
  const std::shared_ptr<ConversionPrompter> prompter = GetConversionPrompter();
  FormatOptions edited = options;
  if (!prompter || !prompter->EditFormatOptions(output_format, edited)) return false;
  options = edited;
  return true;
}

void ExchangeValue(int& dialog, int& record, bool save) {
  if (save) record = dialog;
  else dialog = record;
}

void ExchangeWString(std::u16string& dialog, std::u16string& record, bool save) {
  if (save) record = dialog;
  else dialog = record;
}

}  // namespace app
