/*
 * Checks that failures come back as library error codes, that sessions are counted per thread, and
 * that atoms and path names are built correctly. The error, atom and path tests open no session.
 * The session tests must balance PDFLInit with PDFLTerm, because the count belongs to the thread
 * and a leftover one would break the opening check that no session exists.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "pdfl/atoms.h"
#include "pdfl/errors.h"
#include "pdfl/session.h"
#include "pdfl/text.h"

namespace {

// Returns genErrNoError when body finishes normally, otherwise the code HANDLER finds in
// ERRORCODE. The plain function pointer accepts lambdas only if they capture nothing.
ASInt32 CodeOf(void (*body)()) {
  ASInt32 code = genErrNoError;
  DURING
    body();
  HANDLER
    code = ERRORCODE;
  END_HANDLER
  return code;
}

TEST(Errors, HandlerGetsTheCodeOfEveryKindOfFailure) {
  EXPECT_EQ(CodeOf([] { ASRaise(pdErrPassword); }), pdErrPassword);
  EXPECT_EQ(CodeOf([] { throw std::bad_alloc(); }), genErrNoMemory);
  EXPECT_EQ(CodeOf([] { throw std::runtime_error("qpdf"); }), genErrGeneral);
  EXPECT_EQ(CodeOf([] {}), genErrNoError);
}

TEST(Errors, ErrorStringIsCutToTheBuffer) {
  char small[8];
  ASGetErrorString(pdErrPassword, small, sizeof small);
  // Eight bytes hold seven characters and the terminator.
  EXPECT_STREQ(small, "The pas");
  char full[128];
  EXPECT_STREQ(ASGetErrorString(pdErrPassword, full, sizeof full), "The password is incorrect.");
}

TEST(Session, IsPerThreadAndNests) {
  EXPECT_FALSE(PDFLIsInitialized());
  ASSERT_EQ(PDFLInit(nullptr), 0);
  ASSERT_EQ(PDFLInit(nullptr), 0);
  // Starts as true so that the check below passes only if the other thread really stored false.
  bool otherThread = true;
  std::thread([&] { otherThread = PDFLIsInitialized(); }).join();
  EXPECT_FALSE(otherThread);
  // Two starts need two ends: this one lowers the count from 2 to 1 and the session stays open.
  PDFLTerm();
  EXPECT_TRUE(PDFLIsInitialized());
  PDFLTerm();
  EXPECT_FALSE(PDFLIsInitialized());
  EXPECT_THROW(PDFLRequireSession(), PdflError);
}

TEST(Session, KeepsTheResourceFoldersOfItsRecord) {
  ASText font = ASTextFromUnicode(u"/opt/res/Font", kUTF16HostEndian);
  ASPathName dirs[2] = {ASFileSysCreatePathName(nullptr, ASAtomFromString("DIPathWithASText"), font, nullptr),
                        nullptr};
  PDFLDataRec data{sizeof(PDFLDataRec), dirs, 2, 0};
  ASSERT_EQ(PDFLInit(&data), 0);
  // The null second entry keeps its place as an empty string, so folder positions match the
  // record.
  EXPECT_EQ(PDFLGetResourceDirs(), (std::vector<std::string>{"/opt/res/Font", ""}));
  PDFLTerm();
  ASFileSysReleasePathName(nullptr, dirs[0]);
  ASTextDestroy(font);
}

TEST(Atoms, AreStableAndDistinct) {
  const ASAtom a = ASAtomFromString("DeviceRGB");
  EXPECT_EQ(a, ASAtomFromString("DeviceRGB"));
  EXPECT_NE(a, ASAtomFromString("DeviceGray"));
  EXPECT_STREQ(ASAtomGetString(a), "DeviceRGB");
  EXPECT_STREQ(ASAtomGetString(ASAtomNull), "");
  EXPECT_FALSE(ASAtomExistsForString("NeverInterned-7f3a"));
}

TEST(PathNames, ComeFromUnicodeTextInEveryFormat) {
  struct Case {
    const void* text;
    ASUnicodeFormat format;
  } cases[] = {{u"/tmp/\u00e9t\u00e9.pdf", kUTF16HostEndian},
               {"\0/\0t\0m\0p\0/\0\xe9\0t\0\xe9\0.\0p\0d\0f\0", kUTF16BigEndian},
               {"/tmp/\xc3\xa9t\xc3\xa9.pdf", kUTF8}};
  // The big-endian literal ends in one written zero byte, and the compiler's own terminator
  // supplies the second half of the 16-bit zero.
  for (const Case& c : cases) {
    ASText text = ASTextFromUnicode(c.text, c.format);
    ASPathName path = ASFileSysCreatePathName(ASGetDefaultFileSys(), ASAtomFromString("DIPathWithASText"), text,
                                              nullptr);
    EXPECT_EQ(ASPathNameGetPath(path), "/tmp/\xc3\xa9t\xc3\xa9.pdf") << c.format;
    ASFileSysReleasePathName(ASGetDefaultFileSys(), path);
    ASTextDestroy(text);
  }
  EXPECT_EQ(ASFileSysCreatePathName(nullptr, ASAtomFromString("NoSuchType"), "x", nullptr), nullptr);
}

}  // namespace
