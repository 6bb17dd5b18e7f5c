// Opening, information strings, passwords and progress of the document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page_walk_helper.h"

namespace {

using engine::PDFDocument;

TEST(InfoStringTest, Decoding) {
  struct Case {
    std::string bytes;
    // nullopt stands for an absent string, which a caller can tell from an empty one.
    std::optional<std::u16string> expected;
  };
  // The UTF-16 case passes its length, 6, because its zero bytes would end a C string early. Some
  // literals are split in two since a hex escape swallows every hex digit after it: "\xBFCaf"
  // would not stop at BF. Blanks at the ends are trimmed, and a tab inside becomes a blank.
  const Case cases[] = {
      {"Plain title", u"Plain title"},
      {std::string("\xFE\xFF\x00T\x00\xE9", 6), u"T\u00E9"},
      {"\xFE\xFF", std::nullopt},
      {"\xEF\xBB\xBF"
       "Caf\xC3\xA9",
       u"Caf\u00E9"},  // PDF 2.0 UTF-8
      // PDFDocEncoding: bullet, em dash, curly quotes, euro; not controls.
      {"\x80 \x84 \x8D"
       "a\x8E \xA0",
       u"\u2022 \u2014 \u201Ca\u201D \u20AC"},
      {"caf\xE9", u"caf\u00E9"},
      {"  \x01\x02 \t ", std::nullopt},
      {" A\tB\n", u"A B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(engine::DecodeInfoString(c.bytes), c.expected);
  }
}

class PDFDocumentTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) { return dir_.Write(name, bytes); }
  // Declared first so that it ends last, after dir_ and after the documents, which are locals of
  // the tests.
  walk_test::Session session_;
  pdfl_test::TempDir dir_;
};

TEST_F(PDFDocumentTest, InformationStringsAndFileNameTitle) {
  PDFDocument document;
  // The title has only control characters and a blank; the author is UTF-16 written in hex, with
  // its FEFF mark.
  const std::string path =
      Write("My Book.v2.pdf",
            pdfl_test::PagesPdf({"", ""}, "<< >>", "", "<< /Title (\x01 \x02) /Author <FEFF00C9006D0069006C0065> >>"));
  ASSERT_TRUE(document.Open(platform::Utf8ToUtf16(path)));
  EXPECT_EQ(document.GetPageCount(), 2);
  // A title of only control characters is absent: the file name stands in.
  EXPECT_EQ(document.GetInfo(engine::kInfoTitle), u"My Book.v2");
  EXPECT_EQ(document.GetInfo(engine::kInfoAuthor), u"\u00C9mile");
  // An entry missing from the file stays absent; the file name stands in for the title only.
  EXPECT_FALSE(document.GetInfo(engine::kInfoSubject));
  // The folder keeps its closing slash, and the base name loses only the last extension, so ".v2"
  // survives.
  EXPECT_EQ(document.GetInputFolder(), platform::Utf8ToUtf16(dir_.path() + "/"));
  EXPECT_EQ(document.GetInputBaseName(), u"My Book.v2");
  document.SetInfo(engine::kInfoTitle, std::nullopt);
  // Clearing the title leaves it absent: the file name does not come back as a substitute.
  EXPECT_FALSE(document.GetInfo(engine::kInfoTitle));
  document.Close();
  // A closed document reports -1, which cannot be mistaken for a count of pages.
  EXPECT_EQ(document.GetPageCount(), -1);
  EXPECT_FALSE(document.GetInfo(engine::kInfoAuthor));
  EXPECT_TRUE(document.GetInputPath().empty());
}

TEST_F(PDFDocumentTest, FilesThatDoNotOpenLeaveItClosed) {
  PDFDocument document;
  // Starts from an open document, so the failure below also shows that the earlier file is let go.
  ASSERT_TRUE(document.Open(platform::Utf8ToUtf16(Write("ok.pdf", pdfl_test::PagesPdf({""})))));
  EXPECT_FALSE(document.Open(platform::Utf8ToUtf16(dir_.path() + "/missing.pdf")));
  EXPECT_FALSE(document.IsOpen());
  EXPECT_TRUE(document.GetInputPath().empty());
  EXPECT_FALSE(document.Open(platform::Utf8ToUtf16(Write("junk.pdf", "this is no PDF"))));
  EXPECT_EQ(document.GetPageCount(), -1);
}

struct PasswordScript {
  std::vector<std::u16string> answers;  // given in turn; past the end: give up
  std::vector<std::u16string> seen;     // what the callback found in password
  int calls = 0;
};

// Notes what it finds in password before overwriting it, which is how the closing "ERROR" is
// caught. The call that gives up is counted as well, so an empty script still ends with calls at
// 1.
bool ScriptedPassword(std::u16string* password, const char16_t*, void* userData) {
  auto* script = static_cast<PasswordScript*>(userData);
  script->seen.push_back(*password);
  const int call = script->calls++;
  if (call >= static_cast<int>(script->answers.size())) return false;
  *password = script->answers[call];
  return true;
}

TEST_F(PDFDocumentTest, PasswordPrompts) {
  const std::string plain = Write("plain.pdf", pdfl_test::PagesPdf({""}));
  const std::string locked = dir_.path() + "/locked.pdf";
  // qpdf takes the user password first, then the owner password, then the key length, so "secret"
  // is the one that opens the file.
  ASSERT_EQ(pdfl_test::Run("qpdf --encrypt secret owner 256 -- '" + plain + "' '" + locked + "'"), 0)
      << "qpdf is needed to encrypt the fixture";

  struct Case {
    const char* name;
    std::vector<std::u16string> answers;
    bool opens;
    int calls;
  };
  // Three refusals make four calls, the last one only a notice. The script still answers it, but
  // that answer must not lead to another attempt.
  const Case cases[] = {
      {"gives up at once", {}, false, 1},
      {"right at the second prompt", {u"wrong", u"secret"}, true, 2},
      {"three wrong, then told", {u"a", u"b", u"c", u"never used"}, false, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PasswordScript script{c.answers, {}, 0};
    PDFDocument document;
    document.SetPasswordCallback(ScriptedPassword, &script);
    EXPECT_EQ(document.Open(platform::Utf8ToUtf16(locked)), c.opens);
    EXPECT_EQ(script.calls, c.calls);
    if (c.calls == 4) {
      EXPECT_EQ(script.seen.back(), u"ERROR");
    }
  }
  // Without a callback there is no one to ask, so the locked file does not open.
  PDFDocument noCallback;
  EXPECT_FALSE(noCallback.Open(platform::Utf8ToUtf16(locked)));
}

// Returns false, the request to stop, so a result of true below can only come from a report that
// did not reach it.
bool CountProgress(void* userData, int, int, int) {
  ++*static_cast<int*>(userData);
  return false;
}

TEST_F(PDFDocumentTest, ProgressIsMutedWhileRaised) {
  PDFDocument document;
  // With no callback set, the answer is to carry on.
  EXPECT_TRUE(document.ReportProgress(1, 2, 0));
  int calls = 0;
  document.SetProgressCallback(CountProgress, &calls);
  EXPECT_FALSE(document.ReportProgress(1, 2, 0));
  document.MuteProgress();
  EXPECT_TRUE(document.ReportProgress(1, 2, 0));
  document.UnmuteProgress();
  EXPECT_FALSE(document.ReportProgress(2, 2, 0));
  // Four reports were made, but only the two sent while a callback was set and not muted arrived.
  EXPECT_EQ(calls, 2);
}

}  // namespace
