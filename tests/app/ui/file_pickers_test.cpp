/*
 * Checks that the PDF shell counts as registered once a resolver supplies an object for its class
 * name, and that the dialog for adding files is then in detail view.
 */
#include "app/ui/file_pickers.h"

#include <gtest/gtest.h>

#include <QFileDialog>

#include "dispatch/class_registry.h"
#include "ui_test_support.h"

namespace app::ui {
namespace {

class Shell : public dispatch::DispatchObject {
 public:
  // The test needs only an object to be found, so any call gets an empty result.
  dispatch::Variant Invoke(dispatch::DispId, dispatch::InvokeKind, const std::vector<dispatch::Variant>&) override {
    return dispatch::Variant();
  }
};

TEST(FilePickers, PdfShellIsLookedUpInTheClassTable) {
  testing::TestApplication();
  EXPECT_FALSE(IsPdfShellRegistered());

  dispatch::ScopedClassResolver shell([](const std::u16string& name) -> std::shared_ptr<dispatch::DispatchObject> {
    return name == u"PDFShell.PDFShell" ? std::make_shared<Shell>() : nullptr;
  });
  EXPECT_TRUE(IsPdfShellRegistered());
  EXPECT_EQ(MakeAddFilesDialog(true, true, nullptr, QString(), QString())->viewMode(), QFileDialog::Detail);
}

}  // namespace
}  // namespace app::ui
