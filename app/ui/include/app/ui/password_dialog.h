// The password dialog of an encrypted PDF, and the prompter that shows the
// conversion's questions on the GUI thread, whichever thread asks.
#pragma once

#include <QDialog>

#include "app/conversion_prompter.h"

class QLabel;
class QLineEdit;

namespace app::ui {

class CDialogPassword : public QDialog {
  Q_OBJECT
 public:
  // Control ids of the prompt and the password field.
  static constexpr int kPromptId = 200;
  static constexpr int kPasswordId = 175;

  explicit CDialogPassword(const QString& prompt, QWidget* parent = nullptr);

  QString password() const;
  QLineEdit* password_edit() const { return password_; }

  // An empty password cannot be submitted: it is refused with a message and
  // the field takes the focus again.
  void accept() override;

 private:
  QLabel* prompt_;
  QLineEdit* password_;
};

// Shows the password dialog on the GUI thread; the book details and the
// options page are stand-ins until their dialogs exist (they change nothing
// and let the conversion go on).
class QtConversionPrompter : public ConversionPrompter {
 public:
  std::optional<std::u16string> AskPassword(const std::u16string& prompt) override;
  bool EditBookDetails(BookDetails& details) override;
  bool EditFormatOptions(int output_format, FormatOptions& options) override;
};

}  // namespace app::ui
