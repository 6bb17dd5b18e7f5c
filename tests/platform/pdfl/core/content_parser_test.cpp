// The content parser must hand the interpreter what qpdf's own content
// parser hands it: each case is read by both and the objects compared.
#include "content_parser.h"

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>

#include <memory>
#include <string>
#include <vector>

namespace {

// Each object as its type code and its unparsed form.
class Recorder : public QPDFObjectHandle::ParserCallbacks {
 public:
  void handleObject(QPDFObjectHandle obj, size_t, size_t) override {
    std::string text = std::to_string(obj.getTypeCode()) + " ";
    text += obj.isInlineImage() ? obj.getInlineImageValue() : obj.unparseBinary();
    seen.push_back(text);
  }
  void handleEOF() override { seen.push_back("EOF"); }
  std::vector<std::string> seen;
};

std::vector<std::string> ByQpdf(const std::string& data) {
  std::shared_ptr<QPDF> scratch = QPDF::create();
  scratch->setSuppressWarnings(true);
  scratch->emptyPDF();
  Recorder recorder;
  try {
    QPDFObjectHandle::parseContentStream(QPDFObjectHandle::newStream(scratch.get(), data), &recorder);
  } catch (const std::exception& e) {
    recorder.seen.push_back(std::string("threw"));
  }
  return recorder.seen;
}

std::vector<std::string> Ours(const std::string& data) {
  Recorder recorder;
  try {
    pdfl::internal::ParseContent(data, &recorder);
  } catch (const std::exception& e) {
    recorder.seen.push_back(std::string("threw"));
  }
  return recorder.seen;
}

TEST(ContentParser, GivesWhatQpdfsParserGives) {
  const std::string deep = std::string(600, '[') + "1" + std::string(600, ']') + " q";
  const std::string kCases[] = {
      // Numbers, names, strings, operators.
      "BT /F1 12 Tf 72 712.5 Td (Hello, world) Tj ET",
      "1 -2 +3 .5 -.25 4. 0.000001 1e5 --1 1.2.3 - . q",
      "/Name /A#20B /Bad#zz /#41 / /x/y gs",
      "(a\\(b\\)c\\\\d\\n\\101\\0\\777) (line\\\ncontinued) (a\rb\r\nc) ((nested)) Tj",
      "<48656c6c6f> <4 8 6> <> <zz> Tj",
      "true false null 5 d0",
      "% a comment\nq % another\r\nQ",
      // Arrays and dictionaries, nested and damaged.
      "[(a) 1.5 -2 [/x [true]] (b)] TJ",
      "/Span << /ActualText (x) /MCID 3 /Nested << /A [1 2] >> >> BDC EMC",
      "<< /A 1 /A 2 >> << /B >> << 1 2 /C 3 >> << /Q 1 R 7 >> BDC",
      "[1 2 ] ] >> } { [ 1 } 2 ] Tj",
      "[ ) ) ) ) ) ) ) 5 ] (x) Tj",
      "[1 2 (unterminated",
      "<< /A [1 2",
      deep,
      "12345678901234567890123 Tw",
      // Inline images, with EI-like bytes inside the data and at the end.
      "q BI /W 2 /H 1 /BPC 8 /CS /G ID \x01\x02 EI Q",
      "BI /W 4 /H 1 /BPC 8 /CS /G /F /AHx ID 00EI1122> EI Q",
      "BI /W 1 /H 1 ID \xff\xfe\x00EI",
      "BI /W 1 /H 1 ID ",
      "",
      "   \n\t ",
  };
  for (const std::string& data : kCases) EXPECT_EQ(Ours(data), ByQpdf(data)) << data;
}

}  // namespace
