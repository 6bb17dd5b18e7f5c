// Link targets, annotation appearances, form fields and resource fonts over
// small hand-written documents.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/document_support.h"
#include "content/annotations.h"
#include "content/links.h"
#include "content/page_font_resources.h"
#include "conversion/conversion_driver.h"
#include "fonts/font_collection.h"
#include "page_walk_helper.h"
#include "pagemodel/text_run.h"

namespace {

using pagemodel::PDFObject;
using pagemodel::PDFObjectDomain;
using pagemodel::PDFTextRun;

// Rows with a refused character otherwise have the shape of an ordinary address, so a failure
// points at that character. The last refused row is the two-byte UTF-8 form of one accented
// letter: bytes above 0x7f are refused as they stand and have to be percent-encoded by whoever
// builds the address.
TEST(LinkText, UrlSafeCharacters) {
  struct Case {
    const char* text;
    bool safe;
  } cases[] = {
      {"http://example.com/a-b_c~d?e=f&g#h", true},
      {"", false},
      {"http://a.org/a b", false},
      {"http://a.org/\"q\"", false},
      {"http://a.org/<x>", false},
      {"http://a.org/{x}|y", false},
      {"http://a.org/a\\b", false},
      {"http://a.org/^`", false},
      {"http://a.org/!", false},
      {"http://a.org/\x01", false},
      {"http://a.org/\xc3\xa9", false},
      {"mailto:a@b.org", true},
  };
  for (const Case& c : cases) EXPECT_EQ(engine::IsUrlSafe(c.text), c.safe) << c.text;
  // A null pointer is a permitted argument and counts as not safe, so callers need no check of
  // their own before asking.
  EXPECT_FALSE(engine::IsUrlSafe(nullptr));
}

TEST(LinkText, AbsoluteUrls) {
  struct Case {
    const char* url;
    bool valid;
  } cases[] = {
      {"http://example.com", true}, {"HTTPS://example.com/x?y#z", true},
      {"ftp://user@host/f", true},  {"mailto:a@b.org", true},
      {"file:///tmp/a.pdf", true},  {"news:comp.lang", true},
      {"example.com", false},       {"www.example.com", false},
      {"C:/docs/a.pdf", false},     {"http:", false},
      {"http://", false},           {"http:example.com", false},
      {"http://@:80/", false},      {"1http://a.org", false},
      {"ht tp://a.org", false},
  };
  for (const Case& c : cases) EXPECT_EQ(engine::IsValidUrl(c.url), c.valid) << c.url;
}

TEST(LinkText, TidyRewrites) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"mail to: a@b.org", "mailto:a@b.org"},
      {"http://a.org/x#one#two", "http://a.org/x#one"},
      {"http://a.org/x#one", "http://a.org/x#one"},
      {"www.a.org", "http://www.a.org"},
      {"http:a.org", "http://a.org"},
      {"http://a.org", "http://a.org"},
      {"bkm://bkmpage2", "bkm://bkmpage2"},
  };
  for (const Case& c : cases) EXPECT_EQ(engine::TidyLinkTarget(c.in), c.out) << c.in;
}

TEST(AppearanceMatrix, FitsTheBoxOntoTheRect) {
  // The Rect is in PDF order, left, bottom, right, top, so it is 50 wide and 20 high. The
  // ASFixedRect literals below are in another order: left, top, right, bottom.
  const ASFixed rect[4] = {10 * fixedOne, 20 * fixedOne, 60 * fixedOne, 40 * fixedOne};
  ASFixedMatrix m;
  // Box (0, 0)-(100, 20): half as wide, as high.
  ASSERT_TRUE(engine::ComputeAppearanceMatrix(ASFixedRect{0, 20 * fixedOne, 100 * fixedOne, 0}, rect, &m));
  // The scale is Rect size over box size: 50 / 100 gives a half across, and 20 / 20 gives one
  // upwards. As the box starts at the origin, the offsets are simply the Rect's lower left corner.
  EXPECT_EQ(m.a, fixedHalf);
  EXPECT_EQ(m.d, fixedOne);
  EXPECT_EQ(m.h, 10 * fixedOne);
  EXPECT_EQ(m.v, 20 * fixedOne);
  // Box (50, 10)-(150, 30): its corner goes to the Rect's corner.
  ASSERT_TRUE(engine::ComputeAppearanceMatrix(ASFixedRect{50 * fixedOne, 30 * fixedOne, 150 * fixedOne, 10 * fixedOne},
                                              rect, &m));
  // The box corner is scaled before it is subtracted: 50 at half scale is 25, so h is 10 - 25 =
  // -15, and v is 20 - 10 = 10. Subtracting the unscaled corner would put the appearance 25 points
  // too far left.
  EXPECT_EQ(m.h, 10 * fixedOne - 25 * fixedOne);
  EXPECT_EQ(m.v, 20 * fixedOne - 10 * fixedOne);
  // A box without width or height cannot be fitted.
  EXPECT_FALSE(engine::ComputeAppearanceMatrix(ASFixedRect{0, 20 * fixedOne, 0, 0}, rect, &m));
  // Here the top and bottom are both 5, so the height is zero although neither edge is. The scale
  // divides by the difference of the edges, which is why that difference has to be tested and not
  // the edges.
  EXPECT_FALSE(engine::ComputeAppearanceMatrix(ASFixedRect{0, 5 * fixedOne, 100 * fixedOne, 5 * fixedOne}, rect, &m));
}

// Helvetica is one of the standard PDF fonts, so the dictionary works without an embedded font
// program or widths. It is written as a direct object because it is pasted into resource
// dictionaries and into the form's default resources.
const char kHelvetica[] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

// Three pages of 200 x 100; the first carries the annotations. Objects 1
// catalogue, 2 pages, 3..5 the pages, 6 an empty content stream; the
// catalogue names "Chap" (page 2, in its Dests dictionary) and "Sec" (page
// 3, in the Dests name tree).
class AnnotationPdf {
 public:
  // Reserving first fixes the numbers 1 to 6, which the test bodies write out literally, as in "5
  // 0 R" for the third page. Whatever is added afterwards is numbered from 7.
  explicit AnnotationPdf(std::string catalogExtra = "") : catalogExtra_(std::move(catalogExtra)) {
    for (int i = 0; i < 6; ++i) b_.Reserve();
  }
  // Adds an annotation dictionary; its Rect is [10 20 60 40] unless body has one.
  void Annot(const std::string& body) {
    // This is a plain text search, so a malformed Rect in the body also suppresses the default.
    // The "bad rect" row depends on that: with two Rect keys in one dictionary it would be unclear
    // which one was tested.
    const std::string rect = body.find("/Rect") == std::string::npos ? " /Rect [10 20 60 40]" : "";
    annots_.push_back(b_.Add("<< /Type /Annot" + rect + " " + body + " >>"));
  }
  // An appearance stream drawing text in Helvetica at (0, 5).
  int TextAppearance(const std::string& text, const std::string& bbox = "[0 0 100 20]") {
    // The text goes into a PDF literal string without escaping. A caller that wants a parenthesis
    // or a backslash in it must write the escape itself.
    return b_.AddStream(
        "<< /Type /XObject /Subtype /Form /BBox " + bbox + " /Resources << /Font << /F1 " + kHelvetica + " >> >> >>",
        "BT /F1 10 Tf 0 5 Td (" + text + ") Tj ET");
  }
  // The content and resources of every page (none by default).
  void Content(std::string content, std::string resources) {
    content_ = std::move(content);
    resources_ = std::move(resources);
  }
  // Fills the six reserved objects from what was collected, so Annot, Content and additions
  // through Builder have to come before it. The three pages share content stream 6.
  std::string Build() {
    std::string list;
    for (int a : annots_) list += std::to_string(a) + " 0 R ";
    // The two named destinations also differ in form. Chap is a dictionary that holds its array
    // under D, while Sec is the array itself, so a lookup has to accept both.
    b_.Set(1,
           "<< /Type /Catalog /Pages 2 0 R /Dests << /Chap << /D [4 0 R /Fit] >> >> "
           "/Names << /Dests << /Names [(Sec) [5 0 R /Fit]] >> >> " +
               catalogExtra_ + " >>");
    b_.Set(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>");
    // The dictionary is left open here so that the first page can add its Annots before the
    // closing brackets. Without annotations that page ends in "/Annots [] >>", a spelling the
    // looping-parent test searches for in the finished bytes.
    const std::string page =
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources " + resources_ + " /Contents 6 0 R";
    b_.Set(3, page + " /Annots [" + list + "] >>");
    b_.Set(4, page + " >>");
    b_.Set(5, page + " >>");
    b_.SetStream(6, "<< >>", content_);
    return b_.Build(1);
  }
  // Gives access to the raw builder for objects that have to name their own number, which Annot
  // cannot express.
  pdfl_test::PdfBuilder& Builder() { return b_; }

 private:
  pdfl_test::PdfBuilder b_;
  std::string catalogExtra_;
  std::string content_;
  std::string resources_ = "<< >>";
  std::vector<int> annots_;
};

class Annotations : public ::testing::Test {
 protected:
  // Opens the document for the output and reads the first page's form fonts
  // and annotations the way the page analysis does; false when it does not
  // open.
  bool Read(const std::string& pdf, int output = pagemodel::kOutputEpub, std::vector<int> bookPages = {}) {
    // A new document replaces the previous one on each call, so domains, runs and fonts taken from
    // an earlier Read must not be used after the next.
    document_ = std::make_unique<engine::PDFDocument>();
    document_->SetOutputType(output);
    document_->SetBookPages(std::move(bookPages));
    if (!walk_test::OpenBytes(*document_, dir_, "annots.pdf", pdf)) return false;
    PDPage page = PDDocAcquirePage(document_->GetPDDoc(), 0);
    // The form fonts are registered before the annotations are read, because a field's DA string
    // names its font by resource name and the run made for the field has to find it.
    formFonts_ = engine::RegisterFormFonts(document_.get(), page);
    ASFixedMatrix flipped;
    PDPageGetFlippedMatrix(page, &flipped);
    const ASFixedMatrix yFlip{fixedOne, 0, 0, -fixedOne, 0, 0};
    ASFixedMatrix content;
    // A point at PDF height 40 on the 100 high page becomes 60 after the page's own flip and -60
    // after this one. The page matrix below then turns it back to 60 downwards, which is 1200
    // twips.
    ASFixedMatrixConcat(&content, &yFlip, &flipped);
    // Content space is y-up with the page's top-left corner at the origin;
    // the page matrix turns it y-down.
    const ASFixedMatrix pageMatrix{fixedOne, 0, 0, -fixedOne, 0, 0};
    // The page size is passed in twips, 20 to the point: 200 x 100 points are 4000 x 2000.
    engine::ReadAnnotations(document_.get(), page, &content, &pageMatrix, 4000, 2000);
    PDPageRelease(page);
    Domain().SetPageBox(nullptr, 4000, 2000, 1.0);
    // The objects were placed in y-up content space, so they are turned to y-down page space here,
    // once, after the annotations have been added. Coordinates checked by the tests are the turned
    // ones.
    const pagemodel::ASFixedMatrix m = engine::ToPageMatrix(pageMatrix);
    Domain().TransformObjects(&m);
    return true;
  }
  PDFObjectDomain& Domain() { return document_->GetPageDomain(); }
  std::string LinkTarget() {
    const auto& links = Domain().GetLinks();
    // Looks at the first link alone, which is enough because the tests using it put a single
    // annotation on the page. "none" cannot be confused with a real target, which would carry a
    // scheme.
    return links.empty() ? "none" : *links[0].target;
  }
  // The text of the page's runs, at page level or inside its domains.
  static std::u16string Text(const PDFObjectDomain& d) {
    std::u16string t;
    for (int i = 0; i < d.GetCount(); ++i) {
      const PDFObject* o = d.GetAt(i);
      // A slot of a domain can be empty, so a null object is passed over and not taken for the end
      // of the list.
      if (!o) continue;
      if (o->GetType() == pagemodel::kTypeTextRun) t += static_cast<const PDFTextRun*>(o)->text;
      if (o->GetType() == pagemodel::kTypeDomain) t += Text(*static_cast<const PDFObjectDomain*>(o));
    }
    return t;
  }
  // Finds text boxes at page level without descending into other domains. The pointers still
  // belong to the document and last until the next Read.
  std::vector<PDFObjectDomain*> TextBoxes() {
    std::vector<PDFObjectDomain*> out;
    for (int i = 0; i < Domain().GetCount(); ++i) {
      PDFObject* o = Domain().GetAt(i);
      if (o && o->GetType() == pagemodel::kTypeDomain && static_cast<PDFObjectDomain*>(o)->IsTextBox())
        out.push_back(static_cast<PDFObjectDomain*>(o));
    }
    return out;
  }

  // Members are destroyed in reverse order, so the document goes before the folder its file lies
  // in, and the session outlives both. Keep the session first.
  walk_test::Session session_;
  pdfl_test::TempDir dir_;
  std::unique_ptr<engine::PDFDocument> document_;
  bool formFonts_ = false;
};

// Page targets count from zero, so object 5, the third page, is bkmpage2. A name directly under
// Dest is looked up, but the same name inside a GoTo action is not, while a string there is. The
// backslashes before parentheses belong to PDF string syntax and are not part of the address.
// Addresses are compared after tidying, so a row can expect something other than what it wrote.
TEST_F(Annotations, LinkTargets) {
  struct Case {
    const char* name;
    const char* body;
    int output;
    const char* target;
  } cases[] = {
      {"GoTo the third page", "/A << /S /GoTo /D [5 0 R /Fit] >>", pagemodel::kOutputEpub, "bkm://bkmpage2"},
      {"Dest array", "/Dest [4 0 R /XYZ 0 0 0]", pagemodel::kOutputEpub, "bkm://bkmpage1"},
      {"name in the Dests dictionary, through D", "/Dest /Chap", pagemodel::kOutputEpub, "bkm://bkmpage1"},
      {"GoTo string in the name tree", "/A << /S /GoTo /D (Sec) >>", pagemodel::kOutputEpub, "bkm://bkmpage2"},
      {"GoTo name is not followed", "/A << /S /GoTo /D /Chap >>", pagemodel::kOutputEpub, "none"},
      {"unknown name", "/Dest /Nowhere", pagemodel::kOutputEpub, "none"},
      {"destination that is not a page", "/Dest [7 /Fit]", pagemodel::kOutputEpub, "none"},
      {"http without slashes", "/A << /S /URI /URI (http:example.com/a) >>", pagemodel::kOutputEpub,
       "http://example.com/a"},
      {"http kept", "/A << /S /URI /URI (http://example.com/a) >>", pagemodel::kOutputEpub, "http://example.com/a"},
      {"space in the address", "/A << /S /URI /URI (http://example.com/a b) >>", pagemodel::kOutputEpub, "none"},
      {"file for EPUB", "/A << /S /URI /URI (file:///tmp/a.pdf) >>", pagemodel::kOutputEpub, "none"},
      {"file for Mobi", "/A << /S /URI /URI (file:///tmp/a.pdf) >>", pagemodel::kOutputMobi, "none"},
      {"file for Word", "/A << /S /URI /URI (file:///tmp/a.pdf) >>", pagemodel::kOutputWord, "file:///tmp/a.pdf"},
      {"no scheme", "/A << /S /URI /URI (example.com) >>", pagemodel::kOutputEpub, "none"},
      {"second hash", "/A << /S /URI /URI (http://a.org/x#one#two) >>", pagemodel::kOutputEpub, "http://a.org/x#one"},
      {"empty address", "/A << /S /URI /URI () >>", pagemodel::kOutputEpub, "none"},
      {"other action", "/A << /S /Launch /F (a.exe) >>", pagemodel::kOutputEpub, "none"},
      {"hidden", "/F 2 /A << /S /URI /URI (http://a.org) >>", pagemodel::kOutputEpub, "none"},
      {"no view", "/F 32 /A << /S /URI /URI (http://a.org) >>", pagemodel::kOutputEpub, "none"},
      {"bad rect", "/Rect [1 2 3] /A << /S /URI /URI (http://a.org) >>", pagemodel::kOutputEpub, "none"},
      // Only addresses a book may lead to become links; scripts stay text.
      {"script", "/A << /S /URI /URI (javascript:alert\\(1\\)) >>", pagemodel::kOutputEpub, "none"},
      {"script in capitals", "/A << /S /URI /URI (JavaScript:void\\(0\\)) >>", pagemodel::kOutputMobi, "none"},
      {"vbscript", "/A << /S /URI /URI (VBSCRIPT:msgbox) >>", pagemodel::kOutputEpub, "none"},
      {"script for Word", "/A << /S /URI /URI (javascript:x) >>", pagemodel::kOutputWord, "none"},
      {"data", "/A << /S /URI /URI (data:text/html;base64,PHA+) >>", pagemodel::kOutputEpub, "none"},
      {"https", "/A << /S /URI /URI (HTTPS://a.org/x) >>", pagemodel::kOutputEpub, "HTTPS://a.org/x"},
      {"ftp", "/A << /S /URI /URI (ftp://a.org/f) >>", pagemodel::kOutputMobi, "ftp://a.org/f"},
      {"mailto", "/A << /S /URI /URI (mailto:a@b.org) >>", pagemodel::kOutputEpub, "mailto:a@b.org"},
  };
  for (const Case& c : cases) {
    AnnotationPdf pdf;
    pdf.Annot(std::string("/Subtype /Link ") + c.body);
    ASSERT_TRUE(Read(pdf.Build(), c.output)) << c.name;
    EXPECT_EQ(LinkTarget(), c.target) << c.name;
    // Refused targets leave no link at all, not a link with an empty target, so those rows have no
    // rectangle to measure.
    if (Domain().GetLinks().empty()) continue;
    // Rect [10 20 60 40] on a page 100 high, in twips from the top-left.
    const pagemodel::tLink& link = Domain().GetLinks()[0];
    // Across, 10 and 60 points times 20 give 200 and 1200. Downwards the page height comes in: the
    // top is (100 - 40) * 20 = 1200 and the bottom is (100 - 20) * 20 = 1600.
    EXPECT_EQ(link.left, 200) << c.name;
    EXPECT_EQ(link.top, 1200) << c.name;
    EXPECT_EQ(link.right, 1200) << c.name;
    EXPECT_EQ(link.bottom, 1600) << c.name;
  }
}

TEST_F(Annotations, PageTargetsNameThePlaceOfThePageInTheBook) {
  // A link to the third page, while books of some of the pages are made.
  struct Case {
    // Zero-based pages that go into the book; an empty list stands for the whole document. With
    // {0, 2} the third page is the second of the book and becomes bkmpage1, and with {0, 1} it is
    // absent, so the link has nowhere to go and is dropped.
    std::vector<int> bookPages;
    const char* target;
  } cases[] = {
      {{}, "bkm://bkmpage2"}, {{0, 1, 2}, "bkm://bkmpage2"}, {{0, 2}, "bkm://bkmpage1"}, {{2}, "bkm://bkmpage0"},
      {{0, 1}, "none"},
  };
  for (const Case& c : cases) {
    AnnotationPdf pdf;
    pdf.Annot("/Subtype /Link /A << /S /GoTo /D [5 0 R /Fit] >>");
    ASSERT_TRUE(Read(pdf.Build(), pagemodel::kOutputMobi, c.bookPages));
    EXPECT_EQ(LinkTarget(), c.target) << c.bookPages.size();
  }
}

TEST_F(Annotations, AppearancesAreWalkedIntoThePage) {
  struct Case {
    const char* name;
    std::string annot;  // %A stands for the appearance stream's number
    std::string bbox;
    std::u16string text;
  } cases[] = {
      {"stamp", "/Subtype /Stamp /AP << /N %A 0 R >>", "[0 0 100 20]", u"Hi"},
      {"hidden stamp", "/Subtype /Stamp /F 2 /AP << /N %A 0 R >>", "[0 0 100 20]", u""},
      {"box without width", "/Subtype /Stamp /AP << /N %A 0 R >>", "[0 0 0 20]", u""},
      {"box without height", "/Subtype /Stamp /AP << /N %A 0 R >>", "[0 7 100 7]", u""},
      {"closed popup", "/Subtype /Popup /Open false /AP << /N %A 0 R >>", "[0 0 100 20]", u""},
      {"no appearance", "/Subtype /Stamp", "[0 0 100 20]", u""},
  };
  for (const Case& c : cases) {
    AnnotationPdf pdf;
    // The stream is added for each row, even the one whose annotation has no AP entry. That row
    // shows that a form lying in the file draws nothing unless an annotation refers to it.
    const int ap = pdf.TextAppearance("Hi", c.bbox);
    std::string body = c.annot;
    const std::size_t at = body.find("%A");
    if (at != std::string::npos) body.replace(at, 2, std::to_string(ap));
    pdf.Annot(body);
    ASSERT_TRUE(Read(pdf.Build())) << c.name;
    EXPECT_EQ(Text(Domain()), c.text) << c.name;
  }
  // The stamp's text starts at the Rect's left edge (x 10 = 200 twips).
  AnnotationPdf pdf;
  pdf.Annot("/Subtype /Stamp /AP << /N " + std::to_string(pdf.TextAppearance("Hi")) + " 0 R >>");
  ASSERT_TRUE(Read(pdf.Build()));
  ASSERT_GT(Domain().GetCount(), 0);
  // The cast relies on the stamp's text run being the first object of the page. The box starts at
  // x 0, so halving its width does not move the start of the text: 10 points stay 200 twips.
  EXPECT_EQ(static_cast<PDFTextRun*>(Domain().GetAt(0))->originX, 200);
}

TEST_F(Annotations, CheckBoxesShowTheirState) {
  // The two documents differ in nothing but the AS name, which picks one of the two streams under
  // N. Drawing both streams, or the first one regardless, would fail one of the rounds.
  for (const char* state : {"Yes", "Off"}) {
    AnnotationPdf pdf;
    const int yes = pdf.TextAppearance("Y");
    const int off = pdf.TextAppearance("N");
    pdf.Annot(std::string("/Subtype /Widget /FT /Btn /AS /") + state + " /AP << /N << /Yes " + std::to_string(yes) +
              " 0 R /Off " + std::to_string(off) + " 0 R >> >>");
    ASSERT_TRUE(Read(pdf.Build())) << state;
    EXPECT_EQ(Text(Domain()), std::string(state) == "Yes" ? u"Y" : u"N") << state;
  }
}

TEST_F(Annotations, FieldsBecomeTextBoxesOnlyForWordProcessors) {
  struct Case {
    const char* name;
    const char* field;
    int output;
    int boxes;
    std::u16string boxText;
  } cases[] = {
      {"text field, EPUB", "/FT /Tx", pagemodel::kOutputEpub, 0, u""},
      {"text field, Mobi", "/FT /Tx", pagemodel::kOutputMobi, 0, u""},
      {"text field, Word", "/FT /Tx", pagemodel::kOutputWord, 1, u"Hi"},
      {"text field, RTF", "/FT /Tx", pagemodel::kOutputRtf, 1, u"Hi"},
      {"read-only field", "/FT /Tx /Ff 1", pagemodel::kOutputWord, 0, u""},
      {"push button", "/FT /Btn /Ff 65536", pagemodel::kOutputWord, 0, u""},
      {"inherited field type", "/Parent << /FT /Tx >>", pagemodel::kOutputWord, 1, u"Hi"},
  };
  for (const Case& c : cases) {
    AnnotationPdf pdf;
    pdf.Annot(std::string("/Subtype /Widget ") + c.field + " /AP << /N " + std::to_string(pdf.TextAppearance("Hi")) +
              " 0 R >>");
    ASSERT_TRUE(Read(pdf.Build(), c.output)) << c.name;
    const std::vector<PDFObjectDomain*> boxes = TextBoxes();
    // This has to be an ASSERT, since the first box is indexed further down and a missing one
    // would be read out of bounds.
    ASSERT_EQ(static_cast<int>(boxes.size()), c.boxes) << c.name;
    // Text descends into the boxes, so a single "Hi" also proves that the text was moved into the
    // box: a copy left at page level would give "HiHi".
    EXPECT_EQ(Text(Domain()), u"Hi") << c.name;  // the appearance is drawn either way
    if (c.boxes) {
      EXPECT_EQ(Text(*boxes[0]), c.boxText) << c.name;
    }
  }
}

TEST_F(Annotations, FormFontsAreFoundByTheirResourceNames) {
  const std::string acroForm = "/AcroForm << /Fields [] /DR << /Font << /Helv " + std::string(kHelvetica) + " >> >> >>";
  {
    AnnotationPdf pdf;
    ASSERT_TRUE(Read(pdf.Build()));
    EXPECT_FALSE(formFonts_);
    EXPECT_EQ(engine::GetDocumentFontCollection(document_.get())->FindNamed("Helv"), nullptr);
  }
  // A comb field of three cells without an appearance: three boxes, each
  // with an empty run in the form's font.
  AnnotationPdf pdf(acroForm);
  // The flag value is 1 << 24, the comb bit, which takes its cell count from MaxLen. DA supplies
  // the font name and the size expected of the runs below.
  pdf.Annot("/Subtype /Widget /FT /Tx /Ff 16777216 /MaxLen 3 /DA (/Helv 12 Tf 0 g)");
  ASSERT_TRUE(Read(pdf.Build(), pagemodel::kOutputWord));
  EXPECT_TRUE(formFonts_);
  engine::PDFFont* helv = engine::GetDocumentFontCollection(document_.get())->FindNamed("Helv");
  ASSERT_NE(helv, nullptr);
  const std::vector<PDFObjectDomain*> boxes = TextBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  // The field is 50 points or 1000 twips wide, so a cell is 333.33 twips. The left edges are 200,
  // 533.33 and 866.67, and the last shows that fractions are cut off and not rounded. Adding up a
  // truncated width of 333 would also arrive at 866, so both ways fit.
  const int lefts[] = {200, 533, 866};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(boxes[k]->box.left, lefts[k]) << k;
    EXPECT_EQ(boxes[k]->textAlignment, 1) << k;
    ASSERT_EQ(boxes[k]->GetCount(), 1) << k;
    auto* run = static_cast<PDFTextRun*>(boxes[k]->GetAt(0));
    EXPECT_TRUE(run->text.empty());
    // The comparison is by pointer: the run has to share the font registered from the form, not
    // hold another one of the same name.
    EXPECT_EQ(run->font, helv);
    EXPECT_EQ(run->size, 12 * fixedOne);
  }
}

TEST_F(Annotations, LoopingParentsAndHugeCombsStayBounded) {
  // A field whose Parent chain loops back to itself: inherited keys end.
  AnnotationPdf looping;
  // The number has to be known before the dictionary is written, because the dictionary names
  // itself as its Parent.
  const int self = looping.Builder().Reserve();
  looping.Builder().Set(
      self, "<< /Type /Annot /Subtype /Widget /Rect [10 20 60 40] /Parent " + std::to_string(self) + " 0 R >>");
  std::string bytes = looping.Build();
  // The page lists no annotations yet; point it at the looping one.
  const std::string empty = "/Annots [] >>";
  // Only the first page has an Annots key, so the search hits the right object. It depends on the
  // exact spelling in Build: if that changes, find returns npos and replace throws
  // std::out_of_range.
  bytes.replace(bytes.find(empty), empty.size(), "/Annots [" + std::to_string(self) + " 0 R] >>");
  ASSERT_TRUE(Read(bytes, pagemodel::kOutputWord));
  // The counter shows that the widget was reached and read. Without it, the empty list of boxes
  // could just as well mean that the annotation was never found.
  EXPECT_EQ(document_->GetStatistic("annot.Widget"), 1);
  EXPECT_TRUE(TextBoxes().empty());
  // A comb of a hundred million cells is cut to a thousand boxes.
  AnnotationPdf comb;
  comb.Annot("/Subtype /Widget /FT /Tx /Ff 16777216 /MaxLen 100000000");
  ASSERT_TRUE(Read(comb.Build(), pagemodel::kOutputWord));
  EXPECT_EQ(TextBoxes().size(), 1000u);
}

// Through the driver's page analysis: the link lands on the page and on the
// text it covers.
TEST(AnnotationsInTheDriver, LinksReachTheTextTheyCover) {
  walk_test::Session session;
  pdfl_test::TempDir dir;
  AnnotationPdf pdf;
  // The Rect spans 5 to 100 across and 45 to 60 upwards, which takes in the start and the baseline
  // of the text drawn at (10, 50) below.
  pdf.Annot("/Subtype /Link /Rect [5 45 100 60] /Dest [5 0 R /Fit]");
  pdf.Content("BT /F1 10 Tf 10 50 Td (Next chapter) Tj ET", "<< /Font << /F1 " + std::string(kHelvetica) + " >> >>");
  engine::PDFDocument document;
  ASSERT_TRUE(walk_test::OpenBytes(document, dir, "link.pdf", pdf.Build()));
  engine::PageAnalyzer analyzer(document);
  int width = 0, height = 0;
  ASSERT_TRUE(analyzer.AnalyzePage(0, &width, &height, nullptr, nullptr));
  ASSERT_EQ(document.GetPageDomain().GetLinks().size(), 1u);
  EXPECT_EQ(*document.GetPageDomain().GetLinks()[0].target, "bkm://bkmpage2");
  int linked = 0;
  // The analysis may have put the text into nested domains, so they are walked with a list of
  // pending ones. The order of the visits does not matter, as runs are only counted.
  std::vector<const PDFObjectDomain*> pending{&document.GetPageDomain()};
  while (!pending.empty()) {
    const PDFObjectDomain* d = pending.back();
    pending.pop_back();
    for (int i = 0; i < d->GetCount(); ++i) {
      const PDFObject* o = d->GetAt(i);
      if (!o) continue;
      if (o->GetType() == pagemodel::kTypeDomain) pending.push_back(static_cast<const PDFObjectDomain*>(o));
      // Most text has no link, so the pointer is tested before a string is made from it; building
      // a std::string from null is undefined.
      if (o->GetType() == pagemodel::kTypeTextRun && o->linkTarget && std::string(o->linkTarget) == "bkm://bkmpage2")
        ++linked;
    }
  }
  // At least one linked run is enough. How the analysis splits the words into runs is left open,
  // so that a change there does not break this test.
  EXPECT_GT(linked, 0);
}

}  // namespace
