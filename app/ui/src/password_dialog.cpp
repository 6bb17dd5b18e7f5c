/*
 * Asks for a password under a caller-supplied prompt and keeps the dialog open until something is
 * typed or the user cancels.
 */
#include "app/ui/password_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/message_box.h"

namespace app::ui {

CDialogPassword::CDialogPassword(const QString& prompt, QWidget* parent)
    : QDialog(parent), prompt_(new QLabel(prompt)), password_(new QLineEdit) {
  setWindowTitle(QStringLiteral("Password"));
  prompt_->setObjectName(QString::number(kPromptId));
  prompt_->setWordWrap(true);
  password_->setObjectName(QString::number(kPasswordId));
  password_->setEchoMode(QLineEdit::Password);
  password_->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));  // '*'
  // The ampersand makes Alt+E a shortcut, which moves the focus to the buddy, the password field.
  auto* label = new QLabel(QStringLiteral("&Enter password:"));
  label->setBuddy(password_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &CDialogPassword::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CDialogPassword::reject);
  // The layout hands the widgets added to it to the dialog, which then deletes them.
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(prompt_);
  layout->addWidget(label);
  layout->addWidget(password_);
  layout->addWidget(buttons);
  setMinimumWidth(340);
}

// Returns the real text; the echo mode changes just the display.
QString CDialogPassword::password() const { return password_->text(); }

// Returning without the base call leaves the dialog open. The text is not trimmed, so a password
// of spaces passes.
void CDialogPassword::accept() {
  if (password_->text().isEmpty()) {
    ShowMessageBox(u"Please enter a password.", kMbOk);
    password_->selectAll();
    password_->setFocus();
    return;
  }
  QDialog::accept();
}

}  // namespace app::ui
