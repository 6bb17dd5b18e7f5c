/*
 * Checks the password dialogue when encrypted documents are opened, across AES-256 and RC4 files.
 * The fixture writes a plain two-page PDF, Encrypt turns it into protected copies with the qpdf
 * command, and OpenWith opens a copy with a scripted list of answers. A result of 2 therefore
 * means success, while a negative result carries the error code.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf_builder.h"
#include "pdfl/atoms.h"
#include "pdfl/document.h"
#include "pdfl/errors.h"
#include "pdfl/session.h"

namespace {

using pdfl_test::PagesPdf;
using pdfl_test::TempDir;

// The prompts a user would answer, in order; the procedure gives up when
// they run out, as the document code does after its third refusal.
struct Prompts {
  std::vector<std::string> answers;
  // Counts the answers used, including a successful one, so a test can tell how many prompts took
  // place.
  int asked = 0;
};

ASBool AskPasswords(PDDoc doc, void* clientData) {
  auto* prompts = static_cast<Prompts*>(clientData);
  while (prompts->asked < static_cast<int>(prompts->answers.size())) {
    // Copied because the request takes a writable buffer and the scripted answers should stay as
    // they are.
    std::string password = prompts->answers[prompts->asked++];
    if (PDDocPermRequest(doc, PDPermReqObjDoc, PDPermReqOprOpen, password.data()) == PDPermReqGranted) return true;
  }
  return false;
}

class PasswordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(PDFLInit(nullptr), 0);
    plain_ = dir_.Write("plain.pdf", PagesPdf({"0 0 m 5 5 l S", ""}));
  }
  void TearDown() override { PDFLTerm(); }

  // The arguments go into the shell command unquoted, so callers can pass several options and must
  // quote special values themselves, such as the empty user password.
  std::string Encrypt(const std::string& name, const std::string& args) {
    const std::string out = dir_.path() + "/" + name;
    EXPECT_EQ(pdfl_test::Run("qpdf --allow-weak-crypto --encrypt " + args + " -- '" + plain_ + "' '" + out + "'"), 0) << "qpdf is required";
    return out;
  }

  // Page count after opening, or -(error code).
  int OpenWith(const std::string& path, Prompts* prompts) {
    ASPathName name = ASFileSysCreatePathName(nullptr, ASAtomFromString("Cstring"), path.c_str(), nullptr);
    int result;
    try {
      // Without prompts no procedure is passed, which leads to a different error from refused
      // passwords.
      PDDoc doc = PDDocOpenEx(name, nullptr, prompts ? AskPasswords : nullptr, prompts, true);
      result = PDDocGetNumPages(doc);
      PDDocClose(doc);
    } catch (const PdflError& e) {
      result = -e.code();
    }
    // Runs after success and after a library error alike, since the catch block above has already
    // turned the error into a result.
    ASFileSysReleasePathName(nullptr, name);
    return result;
  }

  TempDir dir_;
  std::string plain_;
};

TEST_F(PasswordTest, PromptLoopOverEncryptionRevisions) {
  const std::string aes256 = Encrypt("aes256.pdf", "user own 256");
  const std::string rc4 = Encrypt("rc4.pdf", "user own 128 --use-aes=n");
  // The user password is empty, so the file should open without calling the procedure, and the
  // scripted answer stays unused.
  const std::string ownerOnly = Encrypt("owner-only.pdf", "'' own 256");
  const std::string accentedAes = Encrypt("accented-aes.pdf", "'p\xc3\xa4ss' own 256");
  const std::string accentedRc4 = Encrypt("accented-rc4.pdf", "'p\xc3\xa4ss' own 128 --use-aes=n");
  struct Case {
    const char* name;
    std::string path;
    std::vector<std::string> answers;
    int expected;
    int asked;
  } cases[] = {
      {"AES-256 at the second prompt", aes256, {"wrong", "user"}, 2, 2},
      {"owner password opens too", aes256, {"own"}, 2, 1},
      {"three wrong passwords", aes256, {"a", "b", "c"}, -pdErrPassword, 3},
      {"user gives up", rc4, {}, -pdErrPassword, 0},
      {"RC4", rc4, {"user"}, 2, 1},
      {"owner-only password needs no prompt", ownerOnly, {"never asked"}, 2, 0},
      {"UTF-8 password, AES-256", accentedAes, {"p\xc3\xa4ss"}, 2, 1},
      {"Windows-1252 password, AES-256", accentedAes, {"p\xe4ss"}, 2, 1},
      {"UTF-8 password, RC4 (PDFDocEncoding)", accentedRc4, {"p\xc3\xa4ss"}, 2, 1},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case starts the count at zero.
    Prompts prompts{c.answers};
    EXPECT_EQ(OpenWith(c.path, &prompts), c.expected) << c.name;
    EXPECT_EQ(prompts.asked, c.asked) << c.name;
  }
  // With nobody to ask, the error says that a password is needed, not that one was wrong.
  EXPECT_EQ(OpenWith(aes256, nullptr), -pdErrNeedPassword);
}

}  // namespace
