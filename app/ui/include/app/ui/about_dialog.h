// The About box of the main window's system menu: the program's icon, name
// and version, and the notice line.
#pragma once

#include <QDialog>

class QLabel;

namespace app::ui {

class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  enum : int { kIdNameVersion = 207 };
  static constexpr char kNotice[] =
      "Copyright \xC2\xA9 Tarnwick. Distributed under the GNU General Public License, version 2 or later.";

  explicit CAboutDlg(QWidget* parent = nullptr);
  // "Orvant PDF To EPUB Converter 6.3.0.495".
  QString name_version() const;

 private:
  QLabel* name_version_;
};

}  // namespace app::ui
