// The conversion's questions with the full dialogs: the password dialog, the
// book-details dialog with its page preview and a format's options page
// alone, each shown on the GUI thread while the asking thread waits.
#pragma once

#include "app/conversion_prompter.h"

namespace app::ui {

class QtDialogPrompter : public ConversionPrompter {
 public:
  std::optional<std::u16string> AskPassword(const std::u16string& prompt) override;
  bool EditBookDetails(BookDetails& details) override;
  bool EditFormatOptions(int output_format, FormatOptions& options) override;
};

}  // namespace app::ui
