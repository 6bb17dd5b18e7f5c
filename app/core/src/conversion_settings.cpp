/*
 * Moves conversion settings between memory, the registry and dialog fields. One Exchange path
 * serves loading and saving, with the direction fixed when the key is opened, and loaded values
 * are brought into range before use. The book-details flags are process-wide atomics reached by
 * pointer, so separate settings objects share them.
 */
#include "app/conversion_settings.h"

#include <algorithm>
#include <climits>

#include "app/conversion_prompter.h"
#include "platform/text_codec.h"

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
  // Both formats use these value names; MOBI's stay apart from EPUB's because they are exchanged
  // in the subkey "Mobi".
  registry.ExchangeDword(u"Epub Show", &show_options_page);
  registry.ExchangeDword(u"Epub Color", &color_mode);
  registry.ExchangeDword(u"Epub OCR", &ocr_mode);
  registry.ExchangeDword(u"Epub Keep Hyperlinks", &keep_hyperlinks);
  registry.ExchangeDword(u"Epub Keep Formatting", &keep_formatting);
  if (show_book_details != nullptr) {
    // The registry helper works on a plain int, so the atomic goes through a local and is stored
    // back only when the exchange reports success.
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
  // With no key the settings keep the values they had.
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
  // An unknown format has no page to show, so the conversion goes on, as it does when the page is
  // switched off.
  if (output_format != kOutputEpub && output_format != kOutputMobi) return true;
  FormatOptions& options = SelectedOptions();
  if (options.show_options_page == 0) return true;
  const std::shared_ptr<ConversionPrompter> prompter = GetConversionPrompter();
  // The prompter edits a copy; a refusal, or having no prompter, returns false before anything is
  // assigned to the settings.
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

void ExchangeNarrowString(std::u16string& dialog, std::string& record, bool save) {
  if (save) record = platform::Utf16ToUtf8(dialog);
  else dialog = platform::Utf8ToUtf16(record);
}

// Reading back skips leading white space, takes one sign and stops at the first character that is
// no digit: " -12abc" gives -12, and a text without digits gives 0.
void ExchangeIntText(std::u16string& dialog, int& record, bool save) {
  if (!save) {
    const std::string text = std::to_string(record);
    dialog.assign(text.begin(), text.end());
    return;
  }
  size_t i = 0;
  while (i < dialog.size() && (dialog[i] == u' ' || (dialog[i] >= u'\t' && dialog[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < dialog.size() && (dialog[i] == u'+' || dialog[i] == u'-')) negative = dialog[i++] == u'-';
  long long value = 0;
  for (; i < dialog.size() && dialog[i] >= u'0' && dialog[i] <= u'9'; ++i) {
    // Capping at 2^32 in each round keeps the multiplication from overflowing however many digits
    // follow, yet stays above INT_MAX: "99999999999" is held at 4294967296 and then clamped to
    // 2147483647.
    value = std::min<long long>(value * 10 + (dialog[i] - u'0'), 1LL << 32);
  }
  if (negative) value = -value;
  record = static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

}  // namespace app
