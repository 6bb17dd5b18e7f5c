// The password dialog of an encrypted PDF.
#pragma once

#include <QDialog>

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

}  // namespace app::ui
