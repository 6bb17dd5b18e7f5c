// The interactive form's field tree read from real files.
#include <gtest/gtest.h>

#include <string>

#include "content/form_field_tree.h"
#include "page_walk_helper.h"
#include "pdfl/document.h"

namespace {

using engine::FormDictionaryValues;
using engine::FormFieldTree;
using engine::FormFieldValues;

// A catalogue with the given AcroForm body and extra objects; the form is
// object 3, the extra objects are numbered from 4.
std::string FormPdf(const std::string& acroForm, const std::vector<std::string>& objects) {
  pdfl_test::PdfBuilder b;
  const int catalog = b.Reserve();
  const int pages = b.Reserve();
  const int form = b.Reserve();
  for (const auto& o : objects) b.Add(o);
  const int content = b.AddStream("<< >>", "");
  const int page = b.Add("<< /Type /Page /Parent " + std::to_string(pages) + " 0 R /MediaBox [0 0 200 100] /Contents " +
                         std::to_string(content) + " 0 R >>");
  b.Set(pages, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
  b.Set(form, acroForm);
  b.Set(catalog,
        "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R /AcroForm " + std::to_string(form) + " 0 R >>");
  return b.Build(catalog);
}

class FormFieldTreeTest : public ::testing::Test {
 protected:
  bool Read(const std::string& bytes, FormFieldTree* tree, FormDictionaryValues* form) {
    const std::string path = dir_.Write("form.pdf", bytes);
    // The fixture is a sound file, so a failure below is the walk's.
    EXPECT_EQ(pdfl_test::Run("qpdf --check '" + path + "' >/dev/null"), 0);
    EXPECT_TRUE(walk_test::OpenBytes(document_, dir_, "form.pdf", bytes));
    return engine::ReadFormFieldTree(PDDocGetCosDoc(document_.GetPDDoc()), tree, form);
  }
  walk_test::Session session_;
  pdfl_test::TempDir dir_;
  engine::PDFDocument document_;
};

TEST_F(FormFieldTreeTest, ReadsEveryKindWithItsFullName) {
  const std::string longTip(600, 't');
  const std::string bytes = FormPdf(
      "<< /Fields [4 0 R 7 0 R 8 0 R 9 0 R] /NeedAppearances true /SigFlags 3 /CO [5 0 R] /Q 1"
      " /DR << /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>"
      " /DA (/Helv 0 Tf 0 g) >>",
      {
          // 4: a text field parent whose kids inherit FT
          "<< /T (person) /FT /Tx /Kids [5 0 R 6 0 R] >>",
          // 5: its first kid, with every text attribute
          "<< /T (name) /Parent 4 0 R /V (Ann) /DV (nobody) /MaxLen 20 /TU (" + longTip +
              ") /TM (NAME) /Ff 4096 /AA << /K << /S /JavaScript /JS (1) >> >> >>",
          // 6: a widget kid without a name of its own
          "<< /Parent 4 0 R /Subtype /Widget /V (x) >>",
          // 7: a check box
          "<< /T (agree) /FT /Btn /V /Yes /AS /Off >>",
          // 8: a list with a plain option and an export-value pair
          "<< /T (colour) /FT /Ch /Opt [(red) [(g) (green)] 12] /I [1 0] /TI 1 /V (green) >>",
          // 9: a signature field
          "<< /T (sig) /FT /Sig /TU (Sign here) >>",
      });
  FormFieldTree tree;
  FormDictionaryValues form;
  ASSERT_TRUE(Read(bytes, &tree, &form));

  EXPECT_TRUE(form.needAppearances);
  EXPECT_EQ(form.sigFlags, 3);
  EXPECT_EQ(form.calculationOrderCount, 1);
  EXPECT_TRUE(form.hasDefaultResources);
  EXPECT_EQ(form.defaultAppearance, "/Helv 0 Tf 0 g");
  EXPECT_EQ(form.quadding, 1);
  EXPECT_FALSE(form.hasXfa);

  EXPECT_EQ(tree.nonTerminalFields, 1);
  ASSERT_EQ(tree.fields.size(), 5u);
  const FormFieldValues& name = tree.fields[0];
  EXPECT_EQ(name.fullName, "person.name");
  EXPECT_EQ(name.kind, engine::kFieldText);
  EXPECT_EQ(name.value, "Ann");
  EXPECT_EQ(name.defaultValue, "nobody");
  EXPECT_EQ(name.maxLength, 20);
  EXPECT_EQ(name.tooltip, std::string(499, 't'));
  EXPECT_EQ(name.mappingName, "NAME");
  EXPECT_EQ(name.flags, 4096);
  EXPECT_TRUE(name.hasActions);

  EXPECT_EQ(tree.fields[1].fullName, "person");
  EXPECT_EQ(tree.fields[1].kind, engine::kFieldText);
  EXPECT_EQ(tree.fields[1].value, "x");
  EXPECT_EQ(tree.fields[1].maxLength, -1);

  const FormFieldValues& agree = tree.fields[2];
  EXPECT_EQ(agree.fullName, "agree");
  EXPECT_EQ(agree.kind, engine::kFieldButton);
  EXPECT_EQ(agree.value, "Yes");
  EXPECT_EQ(agree.appearanceState, "Off");

  const FormFieldValues& colour = tree.fields[3];
  EXPECT_EQ(colour.kind, engine::kFieldChoice);
  const std::vector<std::pair<std::string, std::string>> options = {{"red", "red"}, {"g", "green"}};
  EXPECT_EQ(colour.options, options);  // the number is no option
  EXPECT_EQ(colour.selected, (std::vector<int>{1, 0}));
  EXPECT_EQ(colour.topIndex, 1);
  EXPECT_TRUE(colour.value.empty());  // V of a list is not read as a name or text

  EXPECT_EQ(tree.fields[4].kind, engine::kFieldSignature);
  EXPECT_EQ(tree.fields[4].tooltip, "Sign here");
}

TEST_F(FormFieldTreeTest, LoopsAndBrokenFieldsEndTheWalkWithFailure) {
  struct Case {
    const char* what;
    std::vector<std::string> objects;
    const char* readBefore;  // the one field read before the walk failed
  };
  const Case cases[] = {
      // 5 names 4 as its kid again: the walk must end, not recurse for ever.
      {"loop", {"<< /T (a) /FT /Tx /Kids [5 0 R] >>", "<< /T (b) /Kids [6 0 R 4 0 R] >>", "<< /T (c) >>"}, "a.b.c"},
      // A kid that is no dictionary.
      {"not a dictionary", {"<< /T (a) /FT /Tx /Kids [5 0 R 6 0 R] >>", "<< /T (b) >>", "42"}, "a.b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FormFieldTree tree;
    FormDictionaryValues form;
    EXPECT_FALSE(Read(FormPdf("<< /Fields [4 0 R] >>", c.objects), &tree, &form));
    ASSERT_EQ(tree.fields.size(), 1u);
    EXPECT_EQ(tree.fields[0].fullName, c.readBefore);
  }
  // The same field reached twice from different branches is no loop.
  FormFieldTree tree;
  FormDictionaryValues form;
  EXPECT_TRUE(Read(FormPdf("<< /Fields [4 0 R 5 0 R] >>",
                           {"<< /T (a) /Kids [6 0 R] >>", "<< /T (b) /Kids [6 0 R] >>", "<< /T (c) /FT /Tx >>"}),
                   &tree, &form));
  ASSERT_EQ(tree.fields.size(), 2u);
  EXPECT_EQ(tree.fields[0].fullName, "a.c");
  EXPECT_EQ(tree.fields[1].fullName, "b.c");
}

TEST_F(FormFieldTreeTest, NoFormMeansNoFields) {
  pdfl_test::TempDir dir;
  const std::string bytes = pdfl_test::PagesPdf({"BT ET"});
  ASSERT_TRUE(walk_test::OpenBytes(document_, dir, "plain.pdf", bytes));
  FormFieldTree tree;
  FormDictionaryValues form;
  EXPECT_FALSE(engine::ReadFormFieldTree(PDDocGetCosDoc(document_.GetPDDoc()), &tree, &form));
  EXPECT_TRUE(tree.fields.empty());
  EXPECT_FALSE(engine::ReadFormDictionary(CosNewNull(), &form));
  FormFieldValues values;
  EXPECT_FALSE(engine::ReadFormFieldValues("x", engine::kFieldText, CosNewNull(), &values));
}

}  // namespace
