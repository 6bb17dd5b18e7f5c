// `pdfmodel-tool fonts` on a PDF with one font of each kind the converter
// must read: a standard font without widths, a WinAnsi TrueType, Differences
// with uniXXXX/afii/G names, Identity-H with ToUnicode, a predefined CJK
// CMap and a symbol font.
#include <gtest/gtest.h>
#include <unistd.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Each test gets its own temporary folder holding links to a fixed set of installed fonts and a
// freshly written fonts.pdf. RunTool points the tool at that folder and captures what it prints,
// Block cuts out the part for one font resource, and TearDown empties the folder again.
class FontToolTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    folder_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/font-tool-XXXXXX";
    // mkdtemp replaces the XXXXXX inside folder_ itself, so every later path must be built after
    // this call.
    ASSERT_NE(mkdtemp(folder_.data()), nullptr);
    const std::string lib = "/usr/share/fonts/truetype/liberation2/";
    for (const char* file : {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf",
                             "LiberationSans-BoldItalic.ttf", "LiberationSerif-Regular.ttf"}) {
      // symlink succeeds even when its target does not exist, so the font is checked first and a
      // missing package is reported by file name.
      ASSERT_EQ(access((lib + file).c_str(), R_OK), 0) << "font package file missing: " << file;
      files_.push_back(folder_ + "/" + file);
      ASSERT_EQ(symlink((lib + file).c_str(), files_.back().c_str()), 0);
    }
    const std::string carlito = "/usr/share/fonts/truetype/crosextra/Carlito-Regular.ttf";
    ASSERT_EQ(access(carlito.c_str(), R_OK), 0) << "font package file missing: " << carlito;
    files_.push_back(folder_ + "/Carlito-Regular.ttf");
    ASSERT_EQ(symlink(carlito.c_str(), files_.back().c_str()), 0);
    // files_ must list everything put into the folder, the PDF included, because TearDown's rmdir
    // removes only an empty folder.
    files_.push_back(folder_ + "/fonts.pdf");
    WriteFixture(files_.back());
  }
  void TearDown() override {
    // For the fonts this removes the links, not the installed files they point to.
    for (const std::string& f : files_) unlink(f.c_str());
    rmdir(folder_.c_str());
  }

  static void WriteFixture(const std::string& path) {
    QPDF pdf;
    pdf.emptyPDF();
    auto stream = [&pdf](const std::string& data) {
      return pdf.makeIndirectObject(QPDFObjectHandle::newStream(&pdf, data));
    };
    auto font = [&pdf](const std::string& text) { return pdf.makeIndirectObject(QPDFObjectHandle::parse(&pdf, text)); };
    QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
    fonts.replaceKey("/F1", font("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>"));
    // One width is enough because FirstChar and LastChar are both 128, the euro sign in
    // WinAnsiEncoding. Flags 98 is 2 + 32 + 64: serif, nonsymbolic and italic, the words the test
    // looks for.
    fonts.replaceKey("/F2", font("<< /Type /Font /Subtype /TrueType /BaseFont /TimesNewRomanPS-ItalicMT"
                                 " /Encoding /WinAnsiEncoding /FirstChar 128 /LastChar 128 /Widths [500]"
                                 " /FontDescriptor << /Type /FontDescriptor /FontName /TimesNewRomanPS-ItalicMT"
                                 " /Flags 98 /FontBBox [0 -200 1000 900] /ItalicAngle -15 /Ascent 891"
                                 " /Descent -216 /CapHeight 662 /StemV 80 >> >>"));
    // Differences counts up from 1, so uni20AC is code 1, afii10017 is code 2 and g17 is code 3.
    // The test expects text for the first two and none for the third.
    fonts.replaceKey("/F3", font("<< /Type /Font /Subtype /Type1 /BaseFont /QWERTY+Garamond-BoldItalic"
                                 " /Encoding << /Type /Encoding /Differences [1 /uni20AC /afii10017 /g17] >> >>"));
    QPDFObjectHandle type0 = font(
        "<< /Type /Font /Subtype /Type0 /BaseFont /Calibri /Encoding /Identity-H"
        " /DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Calibri"
        " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> >>] >>");
    // A stream cannot be written inline in the dictionary text above, so the map is added as a
    // separate object. Code 0025 maps to two UTF-16 units, 0066 0066, to cover one code that
    // yields two characters.
    type0.replaceKey("/ToUnicode", stream("begincmap 1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                                          "2 beginbfchar <0024> <0041> <0025> <00660066> endbfchar endcmap\n"));
    fonts.replaceKey("/F4", type0);
    fonts.replaceKey("/F5", font("<< /Type /Font /Subtype /Type0 /BaseFont /MS-Mincho /Encoding /UniJIS-UCS2-H"
                                 " /DescendantFonts [<< /Type /Font /Subtype /CIDFontType0 /BaseFont /MS-Mincho"
                                 " /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> >>] >>"));
    // With no Encoding entry, the text has to come from the font being Symbol: code 97 is expected
    // as U+03B1, not as the letter a.
    fonts.replaceKey("/F6", font("<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>"));
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/Font", fonts);
    QPDFObjectHandle page =
        pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>"));
    page.replaceKey("/Resources", resources);
    // The page draws with F1 only, so the other five fonts can be found only through the page's
    // resources.
    page.replaceKey("/Contents", stream("BT /F1 12 Tf 72 700 Td (A) Tj ET\n"));
    QPDFPageDocumentHelper(pdf).addPage(page, false);
    QPDFWriter writer(pdf, path.c_str());
    writer.write();
  }

  // Returns the tool's standard output. The checks are EXPECT because ASSERT cannot be used in a
  // function that returns a value; if the tool does not start, the empty result fails later in the
  // test.
  std::string RunTool() {
    const std::string tool = std::string(ORVANT_BINARY_DIR) + "/tools/pdfmodel-tool/pdfmodel-tool";
    EXPECT_EQ(access(tool.c_str(), X_OK), 0) << "pdfmodel-tool is not built: " << tool;
    const std::string command = "ORVANT_FONTS_DIR='" + folder_ + "' '" + tool + "' fonts '" + folder_ + "/fonts.pdf'";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[4096];
      std::size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
      // pclose waits for the tool and returns its wait status, so 0 means it exited normally with
      // code 0.
      EXPECT_EQ(pclose(pipe), 0);
    }
    return out;
  }

  // The block of one font resource.
  static std::string Block(const std::string& out, const std::string& resource) {
    // The space after the name keeps F1 from matching a longer name such as F10.
    const std::size_t start = out.find("font /" + resource + " ");
    if (start == std::string::npos) return std::string();
    const std::size_t end = out.find("\nfont /", start + 1);
    // The + 1 keeps the newline that ends the block, since expected lines end in one: with start
    // 10 and end 50, 41 characters are taken, the last being that newline. The last block runs to
    // the end of the output.
    return out.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
  }

  std::string folder_;
  std::vector<std::string> files_;
};

TEST_F(FontToolTest, PrintsNamesStyleAndCodeText) {
  const std::string out = RunTool();
  struct Expect {
    const char* resource;
    // Each entry is searched for as a substring, in no particular order. The closing newline makes
    // it match to the end of the line, so "65 -> U+0041" in F1 would fail if "(from the PDF)"
    // followed, as it does in F3.
    std::vector<const char*> lines;
  };
  const Expect expects[] = {
      {"F1",
       {"  clean name: Helvetica-Bold\n", "  family: Arial\n", "  weight: 700  width class: 5  family class: 2\n",
        "  style: bold\n", "  regular face: Arial-BoldMT (Arial)\n", "  65 -> U+0041\n", "  128 -> U+2022\n"}},
      {"F2",
       {"  clean name: TimesNewRomanPS-Italic\n", "  family: Times New Roman\n",
        "  flags: 98 serif nonsymbolic italic\n", "  128 -> U+20AC\n", "  encoding: WinAnsiEncoding (kind 2)\n"}},
      {"F3",
       {"  clean name: Garamond-BoldItalic\n", "  weight: 700  width class: 5  family class: 2\n", "  1 -> U+20AC\n",
        "  2 -> U+0410\n", "  65 -> U+0041 (from the PDF)\n"}},
      {"F4", {"  family: Calibri\n", "  0024 -> U+0041\n", "  0025 -> U+0066 U+0066\n", "multi-byte"}},
      {"F5", {"  clean name: MS-Mincho\n", "  encoding: UniJIS-UCS2-H (kind 7) multi-byte\n"}},
      {"F6", {"  family class: 6\n", "  97 -> U+03B1\n", "  encoding: - (kind 5)\n"}},
  };
  for (const Expect& e : expects) {
    const std::string block = Block(out, e.resource);
    // A missing block stops the test and prints the whole output, while a missing line below is
    // only recorded, so one run shows every mismatch.
    ASSERT_FALSE(block.empty()) << e.resource << " missing in:\n" << out;
    for (const char* line : e.lines) EXPECT_NE(block.find(line), std::string::npos) << line << " in:\n" << block;
  }
  // G-names say nothing: no line for code 3 of F3.
  EXPECT_EQ(Block(out, "F3").find("\n  3 -> "), std::string::npos);
}

}  // namespace
