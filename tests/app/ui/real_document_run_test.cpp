// The main window converting real PDFs: the program's own document, PDF
// library sessions and writers behind the dialog, as a user runs it.
#include <gtest/gtest.h>

#include <QStringList>

#include "../core/conversion_fakes.h"
#include "app/ui/main_dialog.h"
#include "app/ui/success_dialog.h"
#include "app/user_cancel.h"
#include "pdf_builder.h"
#include "engine/conversion.h"
#include "platform/files.h"
#include "ui_test_support.h"

namespace app::ui {
namespace {

// Builds a PDF with one page per string, all sharing a Helvetica font resource named F1. The text
// goes unescaped into a PDF literal string, so it must not hold backslashes or unbalanced
// parentheses.
std::string TextPdf(const std::vector<std::string>& page_texts) {
  std::vector<std::string> contents;
  for (const std::string& text : page_texts) contents.push_back("BT /F1 12 Tf 10 50 Td (" + text + ") Tj ET");
  return pdfl_test::PagesPdf(contents, "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>");
}

TEST(RealDocumentRun, ConvertWritesBothBooksWithTheirText) {
  testing::TestApplication();
  testing::TempHome home;
  testing::ScriptedMessages messages;
  auto prompter = std::make_shared<testing::ScriptedPrompter>();
  // Accepts the book details unchanged, so the run goes on without a user.
  prompter->book_details = [](BookDetails&) { return true; };
  SetConversionDocumentFactory([] { return engine::CreateRealConversionDocument(); });
  SetConversionPrompter(prompter);

  const std::string a = home.path() + "/a.pdf", b = home.path() + "/b.pdf";
  ASSERT_TRUE(platform::WriteFileAtomic(a, TextPdf({"Alpha page one", "Alpha page two"})));
  ASSERT_TRUE(platform::WriteFileAtomic(b, TextPdf({"Bravo only page"})));

  std::vector<QStringList> successes;
  {
    // The inner scope destroys the dialog before the process-wide prompter and document factory
    // are reset below.
    COrvantPdfConverterDlg dialog;
    // Takes the place of the modal success dialog, which would otherwise wait for a click; its
    // file list is kept, and its arrival marks the end of the run.
    dialog.SetSuccessDialogRunner([&](CSuccessDlg& shown) { successes.push_back(shown.files()); });
    dialog.show();
    // The window's pending idle work has to finish before files are added.
    ASSERT_TRUE(testing::RunUntil([&] { return !dialog.idle_pending(); }));
    dialog.AddFiles({platform::Utf8ToUtf16(a), platform::Utf8ToUtf16(b)});
    dialog.OnConvert();
    ASSERT_TRUE(testing::RunUntil([&] { return !successes.empty(); }));
    // The success dialog can appear while the conversion thread is still winding down, so the
    // thread is joined before the window goes.
    dialog.JoinConversion();
  }
  SetConversionPrompter(nullptr);
  SetConversionDocumentFactory(nullptr);
  // The call returns a reference to a shared flag, cleared here so that a later test does not
  // start out stopped.
  IsStopRequested() = false;

  const std::string documents = home.path() + "/documents/";
  ASSERT_EQ(successes.size(), 1u);
  EXPECT_EQ(successes[0], QStringList({QString::fromStdString(documents + "a.epub"),
                                       QString::fromStdString(documents + "b.epub")}));
  // Each book holds its own pages' text (the chapters are deflated, so ask unzip).
  const std::string a_text = testing::ReadBytes(documents + "a.epub");
  // An EPUB is a ZIP archive, which starts with these two letters.
  EXPECT_EQ(a_text.substr(0, 2), "PK");
  // The -p option writes the matching entries one after another to standard output, so no chapter
  // names are needed. The inner quotes keep the shell from expanding the pattern, leaving it to
  // unzip.
  ASSERT_EQ(pdfl_test::Run("unzip -p '" + documents + "a.epub' '*.xhtml' > '" + home.path() + "/a.txt'"), 0);
  ASSERT_EQ(pdfl_test::Run("unzip -p '" + documents + "b.epub' '*.xhtml' > '" + home.path() + "/b.txt'"), 0);
  const std::string a_body = pdfl_test::ReadFile(home.path() + "/a.txt");
  const std::string b_body = pdfl_test::ReadFile(home.path() + "/b.txt");
  EXPECT_NE(a_body.find("Alpha page one"), std::string::npos);
  EXPECT_NE(a_body.find("Alpha page two"), std::string::npos);
  EXPECT_NE(b_body.find("Bravo only page"), std::string::npos);
  // Both files go through one run, so this shows that the first document's text does not carry
  // over into the second book.
  EXPECT_EQ(b_body.find("Alpha"), std::string::npos);
}

}  // namespace
}  // namespace app::ui
