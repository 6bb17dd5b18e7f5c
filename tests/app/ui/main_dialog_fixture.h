// The main window under test: a fake document library behind it, scripted
// answers for its questions, and the success dialog and file picker replaced
// by recorders. Shared by the window's test files.
#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>
#include <vector>

#include "../core/conversion_fakes.h"
#include "app/ui/balloon_tip.h"
#include "app/ui/main_dialog.h"
#include "app/ui/page_range_list_box.h"
#include "app/ui/success_dialog.h"
#include "app/user_cancel.h"
#include "ui_test_support.h"

namespace app::ui {

using testing::FakeBook;
using testing::RunUntil;

struct SuccessShown {
  QString message;
  QStringList files;
  bool transfer_hint;
  QStringList failures;
  QString details;
};

inline QString Q(const std::u16string& text) { return QString::fromStdU16String(text); }

// Public: the tables of cases reach into it.
class MainDialogTest : public ::testing::Test {
 public:
  void SetUp() override {
    testing::TestApplication();
    SetConversionDocumentFactory(library_.Factory());
    SetConversionPrompter(prompter_);
    dialog_ = std::make_unique<COrvantPdfConverterDlg>();
    dialog_->SetSuccessDialogRunner([this](CSuccessDlg& dialog) {
      successes_.push_back(
          {dialog.message(), dialog.files(), dialog.transfer_hint(), dialog.failures(), dialog.details()});
    });
    dialog_->SetFilePicker([this](QStringList& paths, QWidget*, const QString&) {
      ++picker_calls_;
      paths = picked_;
      return paths.isEmpty() ? 0 : 1;
    });
  }
  void TearDown() override {
    dialog_->JoinConversion();
    dialog_.reset();
    CloseBalloonTip();
    testing::Settle();
    SetConversionDocumentFactory(nullptr);
    SetConversionPrompter(nullptr);
    IsStopRequested() = false;
  }

  std::u16string Book(const std::string& name, FakeBook book = {}) {
    const std::u16string path = home_.File(name);
    library_.Add(path, book);
    return path;
  }
  // Shows the dialog and lets its idle steps run out, then adds the files,
  // so that no run starts by itself.
  void ShowWith(const std::vector<std::u16string>& files) {
    dialog_->show();
    ASSERT_TRUE(RunUntil([&] { return !dialog_->idle_pending(); }));
    dialog_->AddFiles(files);
  }
  QStringList Rows() const {
    QStringList rows;
    for (int row = 0; row < dialog_->file_list()->count(); ++row) rows << dialog_->file_list()->item(row)->text();
    return rows;
  }
  bool WaitForRuns(size_t runs) {
    return RunUntil([&] { return successes_.size() >= runs; }) && (dialog_->JoinConversion(), true);
  }
  QString Documents(const char* name) const { return QString::fromStdString(home_.path() + "/documents/" + name); }
  bool Visible(int id) const { return dialog_->Control(id)->isVisible(); }

  testing::TempHome home_;
  testing::FakeLibrary library_;
  testing::ScriptedMessages messages_;
  std::shared_ptr<testing::ScriptedPrompter> prompter_ = std::make_shared<testing::ScriptedPrompter>();
  std::unique_ptr<COrvantPdfConverterDlg> dialog_;
  std::vector<SuccessShown> successes_;
  QStringList picked_;
  int picker_calls_ = 0;
};

}  // namespace app::ui
