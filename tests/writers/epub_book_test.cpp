// The packed book: archive layout, package files, chapters and failures.
#include "support/epub_test_support.h"

#include <sys/stat.h>

#include <filesystem>

#include "platform/text_codec.h"

namespace {

using epubtest::ExtractEntry;
using epubtest::Format;
using epubtest::ListArchive;
using epubtest::Paragraph;
using epubtest::ReadWholeFile;
using epubtest::WriteParagraph;

// The identifier that EmptyBookPackage expects from the writer. The expected content.opf and
// toc.ncx are built from this same constant, so the test fails if either package file names the
// book differently.
const char kIdentifier[] = "3F2504E0-4F89-11D3-9A0C-0305E82C3301";

class EpubBookTest : public epubtest::EpubFixture {
 protected:
  // Converts the UTF-8 path to the UTF-16 that BeginDocument takes and passes its result back, so
  // each test can stop at once with ASSERT_TRUE when the book does not open.
  bool Begin(EpubWriter& w, const std::string& path, int options = 0) {
    return w.BeginDocument(platform::Utf8ToUtf16(path).c_str(), options);
  }
};

// One page with no text is the smallest complete book. The package files are compared as whole
// strings, so a changed tab, line ending or element order in the writer fails here even where the
// XML would mean the same.
TEST_F(EpubBookTest, EmptyBookPackage) {
  const std::string path = OutputPath("empty.epub");
  EpubWriter w;
  ASSERT_TRUE(Begin(w, path));
  EXPECT_EQ(kIdentifier, w.Identifier());
  // The ampersand checks escaping: content.opf must hold "Ann &amp; Bo", once as dc:creator and
  // once as dc:publisher, since the author fills both.
  w.SetAuthor(u"Ann & Bo");
  // The creator does not reach dc:creator. Its last word, "2.5", is expected as the content of the
  // chapter's version meta element.
  w.SetCreator(u"Orvant PDF To EPUB Converter 2.5");
  w.BeginPage(12240, 15840, 1440, 1440, 1440, 1440);
  w.EndPage(true);
  EXPECT_TRUE(w.IsWithinLimits());
  ASSERT_TRUE(w.EndDocument());
  EXPECT_FALSE(w.EndDocument()) << "a second end does nothing";
  EXPECT_TRUE(LeftoverWorkFolders().empty());

  // "mimetype" opens the archive, stored, without an extra field.
  const std::string bytes = ReadWholeFile(path);
  // A zip local header is 30 bytes, the name "mimetype" 8 and its content "application/epub+zip"
  // 20, which makes 58. The check comes first because the substr calls below throw when they start
  // past the end of a short file.
  ASSERT_GT(bytes.size(), 58u);
  EXPECT_EQ(std::string("PK\x03\x04", 4), bytes.substr(0, 4));
  // The explicit length is needed: without it the string would end at the first zero byte and
  // compare as empty. Method 0 in a zip header means stored.
  EXPECT_EQ(std::string("\0\0", 2), bytes.substr(8, 2)) << "method";
  // Two little-endian 16-bit fields: the name length, 8, and the extra field length, 0.
  EXPECT_EQ(std::string("\x08\0\0\0", 4), bytes.substr(26, 4)) << "name and extra lengths";
  // With no extra field the content follows the name directly, so 8 + 20 = 28 bytes from offset 30
  // hold both without a gap.
  EXPECT_EQ("mimetypeapplication/epub+zip", bytes.substr(30, 28));

  // The order counts as well as the names: mimetype first, then the folders, then the files. There
  // is no Images folder because the book has no pictures.
  const std::vector<std::pair<std::string, std::string>> expectedEntries = {
      {"mimetype", "stored"},          {"META-INF/", "stored"},
      {"OEBPS/", "stored"},            {"OEBPS/Text/", "stored"},
      {"META-INF/container.xml", "deflated"}, {"OEBPS/content.opf", "deflated"},
      {"OEBPS/toc.ncx", "deflated"},   {"OEBPS/Text/stylesheet.css", "deflated"},
      {"OEBPS/Text/content0.xhtml", "deflated"},
  };
  std::vector<std::pair<std::string, std::string>> entries;
  for (const auto& e : ListArchive(path)) entries.emplace_back(e.name, e.method);
  EXPECT_EQ(expectedEntries, entries);

  // No title was set, so "Unknown" stands in, and the page without text still gives the body one
  // paragraph holding a non-breaking space.
  EXPECT_EQ(
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
      "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" \"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\r\n"
      "<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n<head>\r\n\t<title>Unknown</title>\r\n"
      "\t<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\" />\r\n"
      "\t<meta name=\"version\" content=\"2.5\" />\r\n"
      "\t<link href=\"stylesheet.css\" type=\"text/css\" rel=\"stylesheet\" />\r\n</head>\r\n<body>\r\n"
      "<p>&nbsp;</p>\r\n</body>\r\n</html>",
      ExtractEntry(path, "OEBPS/Text/content0.xhtml"));

  // The identifier is wrapped in std::string because two string literals cannot be joined with +
  // around a plain char array. No subject was set, so no dc:subject element is expected.
  EXPECT_EQ(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<package xmlns=\"http://www.idpf.org/2007/opf\" unique-identifier=\"BookID\" version=\"2.0\">\r\n"
      "\t<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:opf=\"http://www.idpf.org/2007/opf\">\r\n"
      "\t\t<dc:identifier id=\"BookID\" opf:scheme=\"UUID\">urn:uuid:" + std::string(kIdentifier) +
          "</dc:identifier>\r\n"
      "\t\t<dc:rights>Public Domain</dc:rights>\r\n\t\t<dc:language>en-US</dc:language>\r\n"
      "\t\t<dc:title>Unknown</dc:title>\r\n"
      "\t\t<dc:creator>Ann &amp; Bo</dc:creator>\r\n\t\t<dc:publisher>Ann &amp; Bo</dc:publisher>\r\n"
      "\t</metadata>\r\n\t<manifest>\r\n"
      "\t\t<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\r\n"
      "\t\t<item id=\"style\" href=\"Text/stylesheet.css\" media-type=\"text/css\"/>\r\n"
      "\t\t<item id=\"content0.xhtml\" href=\"Text/content0.xhtml\" media-type=\"application/xhtml+xml\"/>\r\n"
      "\t</manifest>\r\n\t<spine toc=\"ncx\">\r\n\t\t<itemref idref=\"content0.xhtml\"/>\r\n"
      "\t</spine>\r\n</package>\r\n",
      ExtractEntry(path, "OEBPS/content.opf"));

  // The navigation file names the book by the same "urn:uuid:" identifier.
  EXPECT_EQ(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<!DOCTYPE ncx PUBLIC \"-//NISO//DTD ncx 2005-1//EN\"\t\r\n"
      "\"http://www.daisy.org/z3986/2005/ncx-2005-1.dtd\">\r\n"
      "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">\r\n\t<head>\r\n"
      "\t\t<meta name=\"dtb:uid\" content=\"urn:uuid:" + std::string(kIdentifier) + "\"/>\r\n"
      "\t\t<meta name=\"dtb:depth\" content=\"1\"/>\r\n"
      "\t\t<meta name=\"dtb:totalPageCount\" content=\"0\"/>\r\n"
      "\t\t<meta name=\"dtb:maxPageNumber\" content=\"0\"/>\r\n\t</head>\r\n"
      "\t<docTitle>\r\n\t\t<text>Unknown</text>\r\n\t</docTitle>\r\n\t<navMap>\r\n"
      "\t\t<navPoint id=\"content0.xhtml\" playOrder=\"1\">\r\n\t\t\t<navLabel>\r\n"
      "\t\t\t\t<text>section1</text>\r\n\t\t\t</navLabel>\r\n"
      "\t\t\t<content src=\"Text/content0.xhtml\"/>\r\n\t\t</navPoint>\r\n\t</navMap>\r\n</ncx>\r\n",
      ExtractEntry(path, "OEBPS/toc.ncx"));

  EXPECT_EQ(
      "<?xml version=\"1.0\"?>\r\n"
      "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\r\n"
      "\t<rootfiles>\r\n"
      "\t\t<rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>\r\n"
      "\t</rootfiles>\r\n</container>",
      ExtractEntry(path, "META-INF/container.xml"));

  // The default profile's stylesheet, including the .dropcap rule that the kOcrPlugin profile
  // leaves out in the next test.
  EXPECT_EQ(
      "/*Tarnwick CSS File*/\r\n.sgc-1 {text-align: center}\r\n.sgc-2 {text-align: right}\r\n"
      ".uline {text-decoration: underline}\r\n.strike {text-decoration: line-through}\r\n"
      ".italic {font-style: italic}\r\n.bold {font-weight: bold}\r\n.dropcap {float: left}\r\n",
      ExtractEntry(path, "OEBPS/Text/stylesheet.css"));
}

TEST_F(EpubBookTest, MetadataPicturesAndProfiles) {
  const std::string path = OutputPath("meta.epub");
  EpubWriter w(EpubProfile::kOcrPlugin);
  ASSERT_TRUE(Begin(w, path));
  // Covers both kinds of escaping: the accented letter becomes the numeric reference &#233; and
  // the angle brackets become entities, in content.opf and in the chapter's title alike.
  w.SetTitle(u"T\u00e9st <1>");
  w.SetSubject(u"S");
  w.SetKeywords(u"ignored");
  // A creator without a space has no last word to take as a version, so the chapter's version meta
  // element reads "Unknown".
  w.SetCreator(u"NoSpace");
  w.BeginPage(12240, 15840, 1440, 1440, 1440, 1440);
  MSWordPicture picture;
  picture.format = kPictureJpeg;
  picture.data = epubtest::TinyJpeg().data();
  picture.dataLength = int(epubtest::TinyJpeg().size());
  w.InsertPicture(&picture, nullptr);
  picture.format = kPicturePng;
  picture.data = epubtest::TinyPng().data();
  picture.dataLength = int(epubtest::TinyPng().size());
  w.InsertPicture(&picture, nullptr);
  w.EndPage(true);
  ASSERT_TRUE(w.EndDocument());

  const std::string opf = ExtractEntry(path, "OEBPS/content.opf");
  EXPECT_NE(std::string::npos, opf.find("<dc:title>T&#233;st &lt;1&gt;</dc:title>"));
  EXPECT_NE(std::string::npos, opf.find("<dc:subject>S</dc:subject>"));
  // SetAuthor was not called, and the creator set above must not take its place.
  EXPECT_EQ(std::string::npos, opf.find("<dc:creator>"));
  // One counter numbers the pictures across formats, so the PNG after image0.jpeg is image1.png,
  // not image0.png.
  EXPECT_NE(std::string::npos,
            opf.find("\t\t<item id=\"image0.jpeg\" href=\"Images/image0.jpeg\" media-type=\"image/jpeg\"/>\r\n"
                     "\t\t<item id=\"image1.png\" href=\"Images/image1.png\" media-type=\"image/png\"/>\r\n"));
  const std::string chapter = ExtractEntry(path, "OEBPS/Text/content0.xhtml");
  EXPECT_NE(std::string::npos, chapter.find("<meta name=\"version\" content=\"Unknown\" />"));
  EXPECT_NE(std::string::npos, chapter.find("<title>T&#233;st &lt;1&gt;</title>"));

  std::vector<std::string> names;
  for (const auto& e : ListArchive(path)) names.push_back(e.name);
  const std::vector<std::string> tail(names.end() - 2, names.end());
  EXPECT_EQ((std::vector<std::string>{"OEBPS/Images/image0.jpeg", "OEBPS/Images/image1.png"}), tail);
  // The Images folder entry appears once there are pictures, at index 3, where the book without
  // pictures has OEBPS/Text/.
  EXPECT_EQ("OEBPS/Images/", names[3]);
  // The picture must come out of the archive byte for byte as it was handed in, not encoded again.
  EXPECT_EQ(std::string(epubtest::TinyPng().begin(), epubtest::TinyPng().end()),
            ExtractEntry(path, "OEBPS/Images/image1.png"));
  // The plug-in's stylesheet has no drop-cap rule.
  EXPECT_EQ(std::string::npos, ExtractEntry(path, "OEBPS/Text/stylesheet.css").find("dropcap"));
}

// Tests both sides of the limit: a body of exactly 60000 bytes stays in the open chapter, and one
// byte more closes it at the page end.
TEST_F(EpubBookTest, ChapterEndsAtThePageEndAfter60000Bytes) {
  for (std::size_t target : {std::size_t(60000), std::size_t(60001)}) {
    EpubWriter w;
    ASSERT_TRUE(Begin(w, OutputPath("long.epub"), kOptionNoFormatting));
    w.BeginPage(12240, 15840, 1440, 1440, 1440, 1440);
    const MSWordParagraphFormat p = Paragraph();
    w.BeginParagraph(&p);
    // With formatting off every character is one body byte.
    const std::size_t fixed = w.BodyLines()[0].size() + std::string("</p>").size();
    // Writes target - fixed characters, so the line with its closing tag comes to exactly target
    // bytes. If the tags took 7 bytes, for instance, the 60000 case would write 59993.
    for (std::size_t i = fixed; i < target; ++i) w.WriteText(u"x");
    w.EndParagraph(false);
    w.EndPage(false);
    // The chapter is closed inside EndPage, not at the end of the document: the body lines are
    // empty straight after the page only in the 60001 case.
    EXPECT_EQ(target == 60001, w.BodyLines().empty()) << target;
    ASSERT_TRUE(w.EndDocument());
    // At 60001 bytes the text has gone into content0, and the new chapter content1, which got no
    // text, holds the placeholder paragraph. At 60000 the text is still in content0.
    const std::string name = target == 60001 ? "OEBPS/Text/content1.xhtml" : "OEBPS/Text/content0.xhtml";
    EXPECT_NE(std::string::npos, ExtractEntry(OutputPath("long.epub"), name).find(
                                     target == 60001 ? "<body>\r\n<p>&nbsp;</p>\r\n</body>" : "xxx</p>"))
        << target;
  }
}

// Both passes use a new writer and the same path. Whole archives are compared, so the identifier
// and the entry times must repeat as well as the text.
TEST_F(EpubBookTest, SameInputsGiveTheSameBytes) {
  std::string books[2];
  for (std::string& book : books) {
    EpubWriter w;
    ASSERT_TRUE(Begin(w, OutputPath("same.epub")));
    w.BeginPage(12240, 15840, 1440, 1440, 1440, 1440);
    WriteParagraph(w, Paragraph(), Format("Arial", 24, 1), u"Same");
    w.EndPage(true);
    ASSERT_TRUE(w.EndDocument());
    book = ReadWholeFile(OutputPath("same.epub"));
  }
  // Two books that could not be read would compare equal, so an empty result is ruled out first.
  EXPECT_FALSE(books[0].empty());
  EXPECT_EQ(books[0], books[1]);
}

TEST_F(EpubBookTest, BookReplacesAnOldFileAndLeavesNothingBesideIt) {
  // The archive goes to a file of its own beside the path and is renamed
  // onto it: an old book there is replaced whole, and nothing else stays.
  const std::string folder = OutputPath("shelf");
  std::filesystem::create_directory(folder);
  const std::string path = folder + "/book.epub";
  ASSERT_TRUE(platform::WriteFileAtomic(path, "an old book"));
  EpubWriter w;
  ASSERT_TRUE(Begin(w, path));
  w.BeginPage(12240, 15840, 1440, 1440, 1440, 1440);
  WriteParagraph(w, Paragraph(), Format("Arial", 24), u"New");
  w.EndPage(true);
  ASSERT_TRUE(w.EndDocument());
  EXPECT_EQ("application/epub+zip", ExtractEntry(path, "mimetype"));
  EXPECT_NE(std::string::npos, ExtractEntry(path, "OEBPS/Text/content0.xhtml").find("New"));
  std::vector<std::string> names;
  // Directory order is unspecified, but with a single expected name no sorting is needed, and a
  // leftover temporary file would make the list longer.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  EXPECT_EQ(std::vector<std::string>{"book.epub"}, names);
}

// The inner block makes the destructor run before the archive is read. The paragraph and the page
// are both still open at that point.
TEST_F(EpubBookTest, StopInMidParagraphStillClosesIt) {
  const std::string path = OutputPath("stopped.epub");
  {
    EpubWriter w;
    ASSERT_TRUE(Begin(w, path));
    w.BeginPage(12240, 15840, 1440, 1440, 1440, 1440);
    const MSWordParagraphFormat p = Paragraph();
    w.BeginParagraph(&p);
    epubtest::WriteRun(w, Format("Arial", 24, 1), u"cut");
    // The writer is destroyed with the book open: it ends the book itself.
  }
  // Closing goes from the inside out: the run's two spans, then the paragraph, then the body.
  EXPECT_NE(std::string::npos, ExtractEntry(path, "OEBPS/Text/content0.xhtml")
                                   .find("cut</span></span></p></body>"));
  EXPECT_TRUE(LeftoverWorkFolders().empty());
}

TEST_F(EpubBookTest, FailedWriteLeavesNothing) {
  // The output's folder is a file: the archive cannot be written.
  ASSERT_TRUE(platform::WriteFileAtomic(OutputPath("file"), "x"));
  const std::string path = OutputPath("file") + "/book.epub";
  {
    EpubWriter w;
    // Opening succeeds although the output can never be written. The bad path shows only when
    // EndDocument writes the archive.
    ASSERT_TRUE(Begin(w, path));
    w.BeginPage(12240, 15840, 1440, 1440, 1440, 1440);
    WriteParagraph(w, Paragraph(), Format("Arial", 24), u"Lost");
    w.EndPage(true);
    EXPECT_FALSE(w.EndDocument());
  }
  // Checked after the block, so the writer's destructor has run too and must not have left a book
  // or a work folder behind.
  EXPECT_FALSE(platform::PathExists(path));
  EXPECT_TRUE(LeftoverWorkFolders().empty());

  // A temporary folder that is no folder gives way to the system's, rather
  // than failing the book once every page is done.
  setenv("TMPDIR", OutputPath("file").c_str(), 1);
  EpubWriter w;
  ASSERT_TRUE(Begin(w, OutputPath("fallback.epub")));
  // "/tmp/__epub-" is 12 characters long, so only the fixed start of the folder's name is
  // compared.
  EXPECT_EQ(w.WorkFolder().compare(0, 12, "/tmp/__epub-"), 0) << w.WorkFolder();
  EXPECT_TRUE(w.EndDocument());
  EXPECT_TRUE(platform::PathExists(OutputPath("fallback.epub")));
}

TEST_F(EpubBookTest, WorkFolderIsPrivateAndRemoved) {
  EpubWriter w;
  ASSERT_TRUE(Begin(w, OutputPath("private.epub")));
  struct stat info;
  ASSERT_EQ(0, stat(w.WorkFolder().c_str(), &info));
  // The mask drops the file type bits from st_mode. What is left must be 0700: full access for the
  // owner and none for group or others.
  EXPECT_EQ(0700u, info.st_mode & 0777u);
  // The 7 added to the root's length is the length of "/tmp/__", so the work folder must lie in
  // the tmp folder under the fixture's root.
  EXPECT_EQ(root() + "/tmp/__", w.WorkFolder().substr(0, root().size() + 7));
  // The name is kept because it is needed again after EndDocument, to check that the folder has
  // gone.
  const std::string folder = w.WorkFolder();
  // A second writer drawing the same names never takes the folder in use.
  EpubWriter other;
  // The first book is still open here, so both work folders exist at the same time and a repeated
  // name would collide.
  ASSERT_TRUE(Begin(other, OutputPath("other.epub")));
  EXPECT_NE(folder, other.WorkFolder());
  EXPECT_TRUE(w.EndDocument());
  EXPECT_TRUE(other.EndDocument());
  EXPECT_FALSE(platform::PathExists(folder));
  EXPECT_TRUE(LeftoverWorkFolders().empty());
}

}  // namespace
