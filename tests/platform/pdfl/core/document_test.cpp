/*
 * Tests how the library opens PDF files and reads pages, boxes, rotation, annotations, name trees
 * and information strings from them. PDF text is built in memory, the fixture writes it to a
 * temporary file and opens it, and what the library returns is compared with values worked out by
 * hand or with what qpdf reads from the same file. The fixture holds the session and one current
 * document, so a second Open ends the first, and pages must be released by the test that acquired
 * them. The last three tests also run the qpdf command to pack objects into object streams, so
 * that program has to be installed.
 */
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cos_bridge.h"
#include "pdf_builder.h"
#include "pdfl/atoms.h"
#include "pdfl/cos.h"
#include "pdfl/document.h"
#include "pdfl/errors.h"
#include "pdfl/page.h"
#include "pdfl/session.h"

namespace {

using pdfl_test::PagesPdf;
using pdfl_test::PdfBuilder;
using pdfl_test::TempDir;

// Converts to 16.16 fixed point: F(10) is 655360. The cast drops what lies below 1/65536, which
// costs nothing here because the arguments are whole numbers.
constexpr ASFixed F(double v) { return static_cast<ASFixed>(v * 65536.0); }

// Owns the session and the current document. googletest makes a new fixture for each test, so no
// document or directory passes from one test to the next.
class DocumentTest : public ::testing::Test {
 protected:
  // A failed ASSERT here makes googletest skip the test body but still run TearDown, which then
  // has no open document to close.
  void SetUp() override { ASSERT_EQ(PDFLInit(nullptr), 0); }
  // The document goes before the session that it belongs to. doc_ is null when a test opened
  // nothing, closed its document itself or had its last open fail.
  void TearDown() override {
    PDDocClose(doc_);
    PDFLTerm();
  }

  // Writes the bytes under one fixed name, closes the current document and opens the new one. A
  // handle from an earlier Open is dead after this call. Errors from the library pass through to
  // the caller.
  PDDoc Open(const std::string& bytes, bool repair = true) {
    const std::string path = dir_.Write("doc.pdf", bytes);
    ASPathName name = ASFileSysCreatePathName(nullptr, ASAtomFromString("Cstring"), path.c_str(), nullptr);
    PDDocClose(doc_);
    // Cleared before the open: if that throws, doc_ would otherwise still hold the closed document
    // and TearDown would close it a second time.
    doc_ = nullptr;
    try {
      doc_ = PDDocOpenEx(name, nullptr, nullptr, nullptr, repair);
    } catch (...) {
      // The path name belongs to this function, so it is released on the failing way out as well
      // as on the normal one below.
      ASFileSysReleasePathName(nullptr, name);
      throw;
    }
    ASFileSysReleasePathName(nullptr, name);
    return doc_;
  }

  // Turns the outcome of Open into a code that a table can hold. After success the document stays
  // open in doc_, which BadFilesGiveAClearError relies on. An exception of another type is not
  // caught and fails the test.
  ASInt32 OpenError(const std::string& bytes, bool repair = true) {
    try {
      Open(bytes, repair);
    } catch (const PdflError& e) {
      // Each error must carry a text as well as a code.
      EXPECT_STRNE(e.what(), "");
      return e.code();
    }
    return genErrNoError;
  }

  TempDir dir_;
  // Closed by Open or TearDown. A test that closes the document itself has to set this to null.
  PDDoc doc_ = nullptr;
};

TEST_F(DocumentTest, OpensPagesAndInformationStrings) {
  const std::string pdf =
      PagesPdf({"", "", ""}, "<< >>", "", "<< /Title (Plain) /Author <FEFF00C9006D0069006C0065> /Count 3 >>");
  PDDoc doc = Open(pdf);
  EXPECT_EQ(PDDocGetNumPages(doc), 3);
  // A null buffer of size 0 asks only for the length: (Plain) gives 5.
  EXPECT_EQ(PDDocGetInfo(doc, "Title", nullptr, 0), 5);
  char buffer[16];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(PDDocGetInfo(doc, "Author", buffer, 6), 6);  // raw UTF-16BE bytes, cut to the buffer
  // The length 6 is given because the text holds zero bytes, at which a plain literal would end.
  // The six bytes are the byte order mark FE FF, then 00 C9 and 00 6D, the first two characters of
  // the name.
  EXPECT_EQ(std::string(buffer, 6), std::string("\xFE\xFF\x00\xC9\x00m", 6));
  EXPECT_EQ(PDDocGetInfo(doc, "Title", buffer, sizeof buffer), 5);
  // Index 5 still holds the 'm' of the call for Author, so this matches only if the call for Title
  // wrote a terminator after its five bytes.
  EXPECT_STREQ(buffer, "Plain");
  EXPECT_EQ(PDDocGetInfo(doc, "Count", nullptr, 0), 0);  // not a string
  EXPECT_EQ(PDDocGetInfo(doc, "Subject", nullptr, 0), 0);
}

TEST_F(DocumentTest, BadFilesGiveAClearError) {
  const std::string good = PagesPdf({"0 0 m 10 10 l S"});
  std::string shiftedXref = good;
  // Everything from object 1 on moves by the 34 bytes of this line, while the offsets written in
  // the file keep their old values and so point 34 bytes too early.
  shiftedXref.insert(good.find("1 0 obj"), "% padding that moves every object\n");
  // The order of the rows matters: the one that opens comes last, so its document is still in doc_
  // after the loop. The shifted file appears twice, to show that the repair flag alone decides
  // between failure and success. In the row about repair, objects 2 and 3 do not begin a line of
  // their own and there is no cross-reference table, and the error expected is that of the page
  // tree, not of the file.
  struct Case {
    const char* name;
    std::string bytes;
    bool repair;
    ASInt32 code;
  } cases[] = {
      {"garbage", std::string(300, 'z'), true, pdErrBadFile},
      {"empty", "", true, pdErrBadFile},
      {"header only", "%PDF-1.7\n1 0 obj\n<<", true, pdErrBadFile},
      {"damaged xref, no repair", shiftedXref, false, pdErrBadFile},
      {"no pages", PagesPdf({}), true, pdErrBadPageTree},
      {"objects that repair cannot find",
       "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj 2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj "
       "3 0 obj<</Type/Page/Parent 2 0 R>>endobj\ntrailer<</Root 1 0 R>>\n",
       true, pdErrBadPageTree},
      {"damaged xref, repaired", shiftedXref, true, genErrNoError},
  };
  for (const Case& c : cases) EXPECT_EQ(OpenError(c.bytes, c.repair), c.code) << c.name;
  EXPECT_EQ(PDDocGetNumPages(doc_), 1);  // the repaired one
}

TEST_F(DocumentTest, TruncatedFilesNeverCrash) {
  const std::string good = PagesPdf({"0 0 m 10 10 l S", "BT ET"});
  // Cuts at 0, 37, 74 and so on, so the empty file is tried and the whole one is not. Opening may
  // succeed or give either of the two codes below; another code fails the check, and another type
  // of exception ends the test.
  for (std::size_t cut = 0; cut < good.size(); cut += 37) {
    const ASInt32 code = OpenError(good.substr(0, cut));
    EXPECT_TRUE(code == genErrNoError || code == pdErrBadFile || code == pdErrBadPageTree) << cut;
  }
}

TEST_F(DocumentTest, MissingFileAndMissingSession) {
  ASPathName name = ASFileSysCreatePathName(nullptr, ASAtomFromString("Cstring"), "/nonexistent/x.pdf", nullptr);
  try {
    PDDocOpenEx(name, nullptr, nullptr, nullptr, true);
    // Reached only if the open did not throw. It records the failure and lets the test go on, so
    // the session is still restored below.
    ADD_FAILURE();
  } catch (const PdflError& e) {
    EXPECT_EQ(e.code(), fileErrFNF);
  }
  // Ends the session while the path name is still held, so the next open differs from the first
  // only in having no session. The expected code changes from file not found to not initialised,
  // which shows that the session is checked before the file.
  PDFLTerm();
  try {
    PDDocOpenEx(name, nullptr, nullptr, nullptr, true);
    ADD_FAILURE();
  } catch (const PdflError& e) {
    EXPECT_EQ(e.code(), genErrNoInit);
  }
  // Starts a session again for the release below and for TearDown, which closes and terminates as
  // after any other test.
  PDFLInit(nullptr);
  ASFileSysReleasePathName(nullptr, name);
}

// Row by row: a box inherited from the parent, with the crop box defaulting to it; corners given
// in reverse order; an inherited crop box cut to the media box, so -10 becomes 0; a crop box
// wholly outside, which gives way to the media box; and a media box of three numbers, replaced by
// 612 by 792.
TEST_F(DocumentTest, BoxesAreInheritedNormalisedAndCropped) {
  struct Case {
    const char* pagesEntries;
    const char* pageEntries;
    // Initialised in the order left, top, right, bottom, unlike the PDF array: [0 0 300 400] is
    // written {0, F(400), F(300), 0}.
    ASFixedRect media, crop;
  } cases[] = {
      {"/MediaBox [0 0 300 400]", "", {0, F(400), F(300), 0}, {0, F(400), F(300), 0}},
      {"", "/MediaBox [300 400 0 0] /CropBox [250 350 50 50]", {0, F(400), F(300), 0}, {F(50), F(350), F(250), F(50)}},
      {"/CropBox [-10 -10 100 100]", "/MediaBox [0 0 300 400]", {0, F(400), F(300), 0}, {0, F(100), F(100), 0}},
      {"", "/MediaBox [0 0 300 400] /CropBox [500 500 600 600]", {0, F(400), F(300), 0}, {0, F(400), F(300), 0}},
      {"", "/MediaBox [0 0 300]", {0, F(792), F(612), 0}, {0, F(792), F(612), 0}},
  };
  for (const Case& c : cases) {
    PdfBuilder b;
    // The builder numbers objects in the order they are added: stream 1, page 2, page tree 3,
    // catalogue 4. The references in the strings below are fixed text, so adding an object before
    // these means renumbering them.
    const int content = b.AddStream("<< >>", "");
    const int page = b.Add(std::string("<< /Type /Page /Parent 3 0 R /Contents 1 0 R ") + c.pageEntries + " >>");
    b.Add(std::string("<< /Type /Pages /Kids [2 0 R] /Count 1 ") + c.pagesEntries + " >>");
    const int root = b.Add("<< /Type /Catalog /Pages 3 0 R >>");
    (void)content, (void)page;
    PDPage p = PDDocAcquirePage(Open(b.Build(root)), 0);
    ASFixedRect media, crop;
    PDPageGetMediaBox(p, &media);
    PDPageGetCropBox(p, &crop);
    // The rectangles are copies, so the page can go before they are compared. It is released
    // before the next Open closes its document.
    PDPageRelease(p);
    // Pairs the boxes so that one loop checks both: in a failure message, box 0 is the media box
    // and box 1 the crop box.
    const ASFixedRect* expected[2] = {&c.media, &c.crop};
    const ASFixedRect* got[2] = {&media, &crop};
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(got[i]->left, expected[i]->left) << c.pageEntries << " box " << i;
      EXPECT_EQ(got[i]->bottom, expected[i]->bottom) << c.pageEntries << " box " << i;
      EXPECT_EQ(got[i]->right, expected[i]->right) << c.pageEntries << " box " << i;
      EXPECT_EQ(got[i]->top, expected[i]->top) << c.pageEntries << " box " << i;
    }
  }
}

// The crop box is 180 by 70, so a quarter turn shows it as 70 by 180. With /Rotate 90 the page
// turns clockwise and its lower left corner (10,20) is displayed at the top left. Other angles are
// brought into 0 to 270: -90 becomes 270 and 450 becomes 90, while 45 is no multiple of 90 and
// counts as 0.
TEST_F(DocumentTest, RotationAndFlippedMatrix) {
  // Crop box (10,20)-(190,90). The displayed top-left corner maps to the
  // origin, the opposite displayed corner to (width, height) as displayed.
  struct Case {
    const char* rotate;
    PDRotate expected;
    ASFixedPoint topLeftSource, size;
  } cases[] = {
      {"", 0, {F(10), F(90)}, {F(180), F(70)}},
      {"/Rotate 90", 90, {F(10), F(20)}, {F(70), F(180)}},
      {"/Rotate 180", 180, {F(190), F(20)}, {F(180), F(70)}},
      {"/Rotate 270", 270, {F(190), F(90)}, {F(70), F(180)}},
      {"/Rotate -90", 270, {F(190), F(90)}, {F(70), F(180)}},
      {"/Rotate 450", 90, {F(10), F(20)}, {F(70), F(180)}},
      {"/Rotate 45", 0, {F(10), F(90)}, {F(180), F(70)}},
  };
  for (const Case& c : cases) {
    const std::string pdf = PagesPdf({""}, "<< >>", std::string("/CropBox [10 20 190 90] ") + c.rotate);
    PDPage page = PDDocAcquirePage(Open(pdf), 0);
    EXPECT_EQ(PDPageGetRotate(page), c.expected) << c.rotate;
    ASFixedMatrix m;
    PDPageGetFlippedMatrix(page, &m);
    ASFixedPoint origin;
    // Checks the corner on its own, because the rectangle below would come out the same if the
    // matrix mirrored the page or turned it the wrong way.
    ASFixedMatrixTransform(&origin, &m, &c.topLeftSource);
    EXPECT_EQ(origin.h, 0) << c.rotate;
    EXPECT_EQ(origin.v, 0) << c.rotate;
    ASFixedRect crop, device;
    PDPageGetCropBox(page, &crop);
    ASFixedMatrixTransformRect(&device, &m, &crop);
    EXPECT_EQ(device.right - device.left, c.size.h) << c.rotate;
    EXPECT_EQ(device.top - device.bottom, c.size.v) << c.rotate;
    EXPECT_EQ(device.left, 0) << c.rotate;
    // In the flipped space v grows downwards, so the displayed top edge is at 0 and lands in the
    // field named bottom, the smaller v. For /Rotate 90 the rectangle runs from (0,0) to (70,180).
    EXPECT_EQ(device.bottom, 0) << c.rotate;
    PDPageRelease(page);
  }
}

TEST_F(DocumentTest, PagesAnnotationsAndPageNumbers) {
  PdfBuilder b;
  // Objects are numbered as added: catalogue 1, page tree 2, pages 3 and 4, link 5. The first page
  // lists one annotation by reference and one written directly in the array, and both must count.
  const int root = b.Add("<< /Type /Catalog /Pages 2 0 R >>");
  b.Add("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 100 100] >>");
  b.Add("<< /Type /Page /Parent 2 0 R /Annots [5 0 R << /Subtype /Text /Rect [0 0 1 1] >>] >>");
  b.Add("<< /Type /Page /Parent 2 0 R /Resources << /Font << >> >> >>");
  b.Add("<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Dest [4 0 R /Fit] >>");
  PDDoc doc = Open(b.Build(root));
  PDPage first = PDDocAcquirePage(doc, 0);
  EXPECT_EQ(PDDocAcquirePage(doc, 0), first);  // one page, two references
  // Gives back only the second reference; first stays usable until its own release at the end.
  PDPageRelease(first);
  ASSERT_EQ(PDPageGetNumAnnots(first), 2);
  PDAnnot link = PDPageGetAnnot(first, 0);
  EXPECT_STREQ(ASAtomGetString(PDAnnotGetSubtype(link)), "Link");
  EXPECT_STREQ(ASAtomGetString(PDAnnotGetSubtype(PDPageGetAnnot(first, 1))), "Text");
  // Two annotations have indices 0 and 1, so index 2 is the first one out of range. The same limit
  // is checked for pages below.
  EXPECT_THROW(PDPageGetAnnot(first, 2), PdflError);
  // The first element of the destination refers to object 4, the second page, hence page number 1,
  // counted from 0.
  CosObj dest = CosArrayGet(CosDictGetKeyString(PDAnnotGetCosObj(link), "Dest"), 0);
  EXPECT_EQ(PDPageNumFromCosObj(PDDocGetCosDoc(doc), dest), 1);
  // The first page has no resources of its own or from its parent, which gives a null object. The
  // second has a dictionary holding only an empty font dictionary.
  EXPECT_EQ(CosObjGetType(PDPageGetCosResources(first)), CosNull);
  PDPage second = PDDocAcquirePage(doc, 1);
  EXPECT_EQ(CosObjGetType(PDPageGetCosResources(second)), CosDict);
  EXPECT_THROW(PDDocAcquirePage(doc, 2), PdflError);
  PDPageRelease(second);
  PDPageRelease(first);
}

TEST_F(DocumentTest, PageOutlivesItsClosedDocument) {
  PDDoc doc = Open(PagesPdf({""}, "<< >>", "/Rotate 90"));
  PDPage page = PDDocAcquirePage(doc, 0);
  PDDocClose(doc);
  // The test closed the document itself, so TearDown must not close it again.
  doc_ = nullptr;
  // The rotation is asked for only after the close, so the page must still be able to reach its
  // data.
  EXPECT_EQ(PDPageGetRotate(page), 90);
  PDPageRelease(page);
}

// A lookup gives the first entry of the key in search order (a node's own
// names before its kids'), never loops on a kid that leads back, and is not
// misled by limits that leave the key out; the same where the nodes are kept
// in an object stream (and read alone).
TEST_F(DocumentTest, NameTreeKeysAreComparedByteForByteAndTheFirstInSearchOrderWins) {
  PdfBuilder b;
  const int root = b.Add("<< /Type /Catalog /Pages 2 0 R /Names << /Dests 4 0 R >> >>");
  b.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>");
  // Object 4, the root of the tree, lists itself as its last kid, so a lookup that finds nothing
  // passes through the loop. It also holds (dup) with 10, which must win over the 11 in object 5.
  b.Add("<< /Names [(dup) 10] /Kids [5 0 R 6 0 R 4 0 R] >>");
  // The limits end at the byte E9 after "caf", yet (dup) and (late) sort after that. "late" must
  // be found all the same.
  b.Add("<< /Limits [(a) (caf\\351)] /Names [(a) 1 (caf\\351) 2 (dup) 11 (late) 12] >>");
  // The limits name the UTF-16 spelling of "cafe" while the only key ends in 00E9, so this key too
  // lies outside its node's limits.
  b.Add("<< /Limits [<FEFF0063006100660065> <FEFF0063006100660065>] /Names [<FEFF00630061006600E9> 3] >>");
  const std::string plain = dir_.Write("plain.pdf", b.Build(root));
  const std::string packed = dir_.path() + "/packed.pdf";
  // Without the packed file the second half of the loop has nothing to open, hence ASSERT.
  ASSERT_EQ(pdfl_test::Run("qpdf --object-streams=generate " + plain + " " + packed), 0);
  for (const std::string& path : {plain, packed}) {
    SCOPED_TRACE(path);
    PDDoc doc = Open(pdfl_test::ReadFile(path));
    PDNameTree tree = PDDocGetNameTree(doc, ASAtomFromString("Dests"));
    ASSERT_TRUE(PDNameTreeIsValid(tree));
    // The value counts only where the type is CosInteger; a missing key is expected as a null
    // object. Keys are std::string, passed on with their length, because the UTF-16 one has zero
    // bytes within its ten.
    struct Case {
      std::string key;
      CosType type;
      ASInt32 value;
    } cases[] = {
        {"a", CosInteger, 1},
        {"caf\xe9", CosInteger, 2},
        {std::string("\xFE\xFF\0c\0a\0f\0\xE9", 10), CosInteger, 3},
        {"caf\xc3\xa9", CosNull, 0},  // the UTF-8 spelling is another key
        {"b", CosNull, 0},
        {"dup", CosInteger, 10},
        {"late", CosInteger, 12},
    };
    // Asked twice: the second answer comes from what the first one read.
    for (int round = 0; round < 2; ++round) {
      for (const Case& c : cases) {
        CosObj value = PDNameTreeLookup(tree, c.key.data(), static_cast<ASInt32>(c.key.size()));
        ASSERT_EQ(CosObjGetType(value), c.type) << c.key;
        if (c.type == CosInteger) EXPECT_EQ(CosIntegerValue(value), c.value);
      }
    }
    // The catalogue's /Names has no such entry, and the result is a tree that is not valid, not an
    // exception.
    EXPECT_FALSE(PDNameTreeIsValid(PDDocGetNameTree(doc, ASAtomFromString("JavaScript"))));
  }
}

// The pages are found in order without qpdf resolving them when the tree is
// well formed, and by qpdf's own repairing walk when it is not: either way
// the list is qpdf's, in a plain file and with every object in object
// streams (where a page is read apart from its stream's other objects).
TEST_F(DocumentTest, PageListAndObjectCountAreQpdfsForWellFormedAndOddTreesPlainAndInObjectStreams) {
  // Each page has a width of its own or an inherited one, so the list of widths shows the page
  // order. In the nested case object 5 inherits 9, object 6 has 2 and object 4 has 3, which gives
  // 9, 2, 3.
  struct Case {
    const char* name;
    std::vector<const char*> objects;  // 1 the catalogue, 2 the root of the tree
    std::vector<int> widths;           // of the pages in order
  };
  const std::vector<Case> cases = {
      {"nested, a box inherited",
       {"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 /MediaBox [0 0 9 50] >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 3 50] >>", "<< /Type /Page /Parent 3 0 R >>",
        "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 2 50] >>"},
       {9, 2, 3}},
      {"a page listed twice",
       {"<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>", "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1 50] >>"},
       {1, 1}},
      {"a page without its type",
       {"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>", "<< /Parent 2 0 R /MediaBox [0 0 1 50] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 2 50] >>"},
       {1, 2}},
      {"a page that is not an object",
       {"<< /Type /Pages /Kids [<< /Type /Page /MediaBox [0 0 1 50] >> 3 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 2 50] >>"},
       {1, 2}},
  };
  for (const Case& c : cases) {
    PdfBuilder b;
    const int root = b.Add("<< /Type /Catalog /Pages 2 0 R >>");
    // The catalogue took number 1 above, so the first string of a case becomes object 2, the next
    // object 3, as their references expect.
    for (const char* object : c.objects) b.Add(object);
    const std::string plain = dir_.Write("plain.pdf", b.Build(root));
    const std::string packed = dir_.path() + "/packed.pdf";
    // qpdf exits with 3 when it wrote the file but had warnings, as it may for the odd trees; the
    // test command turns that into 0. Other failures still stop the test.
    ASSERT_EQ(pdfl_test::Run("qpdf --object-streams=generate " + plain + " " + packed + " 2>/dev/null || test $? = 3"),
              0);
    for (const std::string& path : {plain, packed}) {
      SCOPED_TRACE(std::string(c.name) + ", " + path);
      std::vector<int> qpdfWidths;
      QPDF qpdf;
      qpdf.setSuppressWarnings(true);
      qpdf.processFile(path.c_str());
      const std::size_t objects = qpdf.getObjectCount();  // before the walk repairs the tree
      for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(qpdf).getAllPages())
        qpdfWidths.push_back(page.getMediaBox().getArrayItem(2).getIntValueAsInt());
      // Holds the table itself to what qpdf reads, so the library is compared with qpdf and not
      // just with numbers typed above.
      EXPECT_EQ(qpdfWidths, c.widths);
      PDDoc doc = Open(pdfl_test::ReadFile(path));
      std::vector<int> widths;
      for (ASInt32 i = 0; i < PDDocGetNumPages(doc); ++i) {
        PDPage page = PDDocAcquirePage(doc, i);
        ASFixedRect rect{};
        PDPageGetMediaBox(page, &rect);
        // Back from 16.16 fixed point to whole units: 9 * 65536 / 65536 is 9.
        widths.push_back(static_cast<int>((rect.right - rect.left) / 65536));
        PDPageRelease(page);
      }
      EXPECT_EQ(widths, c.widths);
      // The object count (what a copy of the document will cost) is qpdf's,
      // read from the cross-reference table.
      EXPECT_EQ(CosDocGetObjCount(PDDocGetCosDoc(doc)), static_cast<ASInt32>(objects));
    }
  }
}

// A document, and a copy opened through its read path (as the threads of a
// conversion open theirs), read the same objects. Where the file keeps them
// in object streams both read them one by one, so none of their tables'
// entries is left in a stream, and the annotations and destinations they
// read alone are those qpdf reads; a stream they cannot plainly unpack is
// read as before (so is one that inflates past its share: it may be a bomb),
// and an object a later update replaced is read as replaced.
TEST_F(DocumentTest, DocumentsAndCopiesReadTheObjectsOfObjectStreamsOneByOne) {
  // With unpacked true, no entry of either document's table may still point into an object stream;
  // with false, some must. The padding of 17 << 20 is 17825792 spaces, which deflate to little but
  // inflate past the share. The title "upstream" puts the word "stream" inside a string.
  struct Case {
    const char* name;
    const char* title;  // a string kept in the stream with the other objects
    bool update;        // the destination "intro" replaced by an update
    const char* intro;  // the view of that destination
    bool unpacked;
    std::size_t padding = 0;  // bytes of a string beside the title in the stream
  };
  const Case cases[] = {
      {"packed", "Contents", false, "/Fit", true},
      {"the word that begins a stream's data in a string", "upstream", false, "/Fit", false},
      {"an object replaced by an update", "Contents", true, "/FitH", true},
      {"a stream that inflates past its share", "Contents", false, "/Fit", false, std::size_t{17} << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PdfBuilder b;
    // Numbers follow the order of adding: the names are object 4, the link 5, the destinations 6
    // and 7, the information dictionary 8. They hold only until qpdf rewrites the file.
    const int root = b.Add("<< /Type /Catalog /Pages 2 0 R /Names << /Dests 4 0 R >> >>");
    b.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 7 50] /Annots [5 0 R] >>");
    b.Add("<< /Names [(intro) 6 0 R (last) 7 0 R] >>");
    b.Add("<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] /Dest (intro) >>");
    b.Add("[3 0 R /Fit]");
    b.Add("[3 0 R /XYZ 0 0 0]");
    const int info = b.Add(std::string("<< /Title (") + c.title + ") /Pad (" + std::string(c.padding, ' ') + ") >>");
    const std::string plain = dir_.Write("plain.pdf", b.Build(root, "/Info " + std::to_string(info) + " 0 R"));
    const std::string packed = dir_.path() + "/packed.pdf";
    ASSERT_EQ(pdfl_test::Run("qpdf --object-streams=generate " + plain + " " + packed), 0);
    std::string bytes = pdfl_test::ReadFile(packed);
    if (c.update) {
      // qpdf numbers the objects afresh: the destination's number is read back.
      QPDF qpdf;
      qpdf.processFile(packed.c_str());
      QPDFObjectHandle trailer = qpdf.getTrailer();
      // A names array alternates key and value, so index 1 is the reference stored for (intro),
      // the first key.
      const int intro = qpdf.getRoot().getKey("/Names").getKey("/Dests").getKey("/Names").getArrayItem(1).getObjectID();
      const std::string page = qpdf.getRoot().getKey("/Pages").getKey("/Kids").getArrayItem(0).unparse();
      const std::size_t last = bytes.rfind("startxref");
      ASSERT_NE(last, std::string::npos);
      // Skips the nine letters of "startxref"; stoll passes over the line break and reads the
      // offset of the existing cross-reference data, which becomes /Prev.
      const long long previous = std::stoll(bytes.substr(last + 9));
      // The new object starts where the old file ends. This offset has to be taken before anything
      // is appended.
      const std::size_t at = bytes.size();
      bytes += std::to_string(intro) + " 0 obj\n[" + page + " /FitH 5]\nendobj\n";
      char row[32];
      // A table row must be exactly 20 bytes: ten digits, a space, five digits, a space, the
      // letter, a space and the line feed.
      std::snprintf(row, sizeof row, "%010zu 00000 n \n", at);
      const std::size_t xref = bytes.size();
      // The table lists only the free entry 0 and the replaced object. All others are found
      // through /Prev, and the newer entry hides the one that pointed into the stream.
      bytes += "xref\n0 1\n0000000000 65535 f \n" + std::to_string(intro) + " 1\n" + row + "trailer\n<< /Size " +
               trailer.getKey("/Size").unparse() + " /Root " + trailer.getKey("/Root").unparse() + " /Info " +
               trailer.getKey("/Info").unparse() + " /Prev " + std::to_string(previous) + " >>\nstartxref\n" +
               std::to_string(xref) + "\n%%EOF\n";
    }
    PDDoc original = Open(bytes);
    ASPathName name =
        ASFileSysCreatePathName(nullptr, ASAtomFromString("Cstring"), PDDocGetReadPath(original), nullptr);
    // The copy is not held by the fixture, so the test closes it at the end of the round.
    PDDoc copy = PDDocOpenEx(name, nullptr, nullptr, nullptr, true);
    ASFileSysReleasePathName(nullptr, name);
    for (PDDoc doc : {original, copy}) {
      SCOPED_TRACE(doc == copy ? "copy" : "original");
      ASSERT_EQ(PDDocGetNumPages(doc), 1);
      PDPage page = PDDocAcquirePage(doc, 0);
      ASFixedRect box{};
      PDPageGetMediaBox(page, &box);
      EXPECT_EQ(box.right, F(7));
      ASSERT_EQ(PDPageGetNumAnnots(page), 1);
      PDAnnot link = PDPageGetAnnot(page, 0);
      EXPECT_STREQ(ASAtomGetString(PDAnnotGetSubtype(link)), "Link");
      EXPECT_EQ(CosStringValue(CosDictGetKeyString(PDAnnotGetCosObj(link), "Dest")), "intro");
      PDPageRelease(page);
      // Zeroed, and one byte is kept from the call, so the text ends in a zero whatever is
      // written.
      char title[32] = {};
      PDDocGetInfo(doc, "Title", title, sizeof title - 1);
      EXPECT_STREQ(title, c.title);
      PDNameTree tree = PDDocGetNameTree(doc, ASAtomFromString("Dests"));
      for (int round = 0; round < 2; ++round) {
        // The first pair names its type so that the second can be written as plain braces. The
        // view of "intro" changes with the case, that of "last" stays /XYZ.
        for (const auto& [key, view] : {std::pair<std::string, std::string>{"intro", c.intro}, {"last", "/XYZ"}}) {
          CosObj dest = PDNameTreeLookup(tree, key.data(), static_cast<ASInt32>(key.size()));
          ASSERT_EQ(CosObjGetType(dest), CosArray) << key;
          EXPECT_EQ(pdfl_test::HandleOf(dest).getArrayItem(1).getName(), view) << key;
          EXPECT_EQ(PDPageNumFromCosObj(PDDocGetCosDoc(doc), CosArrayGet(dest, 0)), 0) << key;
        }
      }
    }
    // Counts cross-reference entries of type 2, which are the objects kept in an object stream;
    // type 1 means an object with its own offset in the file. It looks at the table of the QPDF
    // that the document itself uses.
    auto inStreams = [](PDDoc doc) {
      int count = 0;
      for (const auto& [object, entry] :
           pdfl_test::HandleOf(CosDocGetRoot(PDDocGetCosDoc(doc))).getOwningQPDF()->getXRefTable())
        count += entry.getType() == 2;
      return count;
    };
    QPDF file;
    // qpdf reads from this memory without copying it, so bytes has to outlive file.
    file.processMemoryFile("packed", bytes.data(), bytes.size());
    int fileInStreams = 0;
    for (const auto& [object, entry] : file.getXRefTable()) fileInStreams += entry.getType() == 2;
    // Shows that the file really has packed objects; otherwise a count of zero in the documents
    // would prove nothing.
    EXPECT_GT(fileInStreams, 0);
    EXPECT_EQ(inStreams(original) == 0, c.unpacked);
    EXPECT_EQ(inStreams(copy) == 0, c.unpacked);
    EXPECT_EQ(CosDocGetObjCount(PDDocGetCosDoc(copy)), CosDocGetObjCount(PDDocGetCosDoc(original)));
    PDDocClose(copy);
  }
}

}  // namespace
