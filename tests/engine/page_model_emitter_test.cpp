// The page-model emitter on page models built in twips: text runs and
// their gaps, empty lines in e-books, tables without borders, and pictures
// sized, dropped and re-encoded for the output.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "imagekit/image.h"
#include "layout/pass_sequence.h"
#include "layoutkit/fake_document.h"
#include "layoutkit/letter_page.h"
#include "layoutkit/page_builder.h"
#include "layoutkit/recording_writer.h"
#include "output/line_reading_order.h"
#include "output/page_model_emitter.h"

namespace {

using namespace pagemodel;
using engine::EncodedImage;
using engine::PageModelEmitter;
using layoutkit::PageBuilder;
using layoutkit::RecordingWriter;

std::vector<std::string> Starting(const RecordingWriter& w, const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const std::string& line : w.Lines())
    for (const std::string& name : names)
      if (line.rfind(name + " ", 0) == 0 || line == name) out.push_back(line);
  return out;
}

std::string Field(const std::string& line, const std::string& name) {
  const std::size_t at = line.find(" " + name + "=");
  if (at == std::string::npos) return "";
  const std::size_t start = at + name.size() + 2;
  return line.substr(start, line.find(' ', start) - start);
}

void Emit(RecordingWriter& w, PDFObjectDomain& domain, int output = kOutputEpub,
          engine::ImageDataSource images = nullptr) {
  engine::EmitterSettings settings;
  settings.outputType = output;
  settings.imageData = std::move(images);
  PageModelEmitter emitter(&w, settings);
  const RECT box{0, 0, 12240, 15840};
  emitter.EmitDomain(&domain, false, true, &box, false);
}

TEST(PageModelEmitterTest, TheGapOfARunLandsOnItsLastCharacter) {
  layoutkit::FakeDocument doc;
  PageBuilder b(12240, 15840, &doc);
  PDFTextRun* ab = b.AddRun(u"ab", 1440, 2000);
  PDFTextRun* c = b.AddRun(u"c", 2200, 2000);
  ab->spacingAfter = 120;
  ab->LinkNext(c);
  RecordingWriter w;
  Emit(w, b.Page());
  const std::vector<std::string> calls = Starting(w, {"BeginParagraph", "SetCharFormat", "WriteText", "EndParagraph"});
  ASSERT_EQ(calls.size(), 8u);
  EXPECT_EQ(Field(calls[1], "spacing"), "0");
  EXPECT_EQ(calls[2], "WriteText \"a\"");
  EXPECT_EQ(Field(calls[3], "spacing"), "120");
  EXPECT_EQ(calls[4], "WriteText \"b\"");
  EXPECT_EQ(calls[6], "WriteText \"c\"");
  EXPECT_EQ(calls[7], "EndParagraph 0");
}

// The glyphs of a word as the page shows them, left to right, one run each:
// a letter with the marks drawn after it.
std::vector<std::u16string> Glyphs(const std::u16string& shown) {
  std::vector<std::u16string> glyphs;
  for (char16_t c : shown) {
    const bool mark = (c >= 0x064B && c <= 0x065F) || c == 0x0670;
    if (mark && !glyphs.empty())
      glyphs.back() += c;
    else
      glyphs.emplace_back(1, c);
  }
  return glyphs;
}

std::vector<std::u16string> Join(std::initializer_list<std::vector<std::u16string>> parts) {
  std::vector<std::u16string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A right-to-left line reaches the emitter as the page shows it, left to
// right, a run for each glyph; the book holds it in reading order: words and
// letters from the right, numbers and Latin words left to right, vowel marks
// after their letter, a sign between words where it stands, the letters of
// one glyph (a lam-alef ligature) in the order its text gives them. The
// plain-text output reads the line in the same order.
TEST(PageModelEmitterTest, RightToLeftLinesAreWrittenInReadingOrder) {
  struct Case {
    const char* name;
    std::vector<std::u16string> shown;  // runs, left to right on the page
    std::u16string read;
    std::size_t wrap = 0;  // the run that starts the second printed line
  } cases[] = {
      {"Arabic words and a number",
       Join({Glyphs(u"\u0628\u062a\u0643"), {u" "}, Glyphs(u"123"), {u" "}, Glyphs(u"\u062f\u062f\u0639")}),
       u"\u0639\u062f\u062f 123 \u0643\u062a\u0628"},
      {"a vowel mark drawn after its letter",
       Glyphs(u"\u0645\u0644\u064e\u0639"),
       u"\u0639\u0644\u064e\u0645"},
      {"a vowel mark on a lone letter after a bracket",
       {u"ab (", u"\u0640\u064f", u") cd"},
       u"ab (\u0640\u064f) cd"},
      {"a shadda drawn before its letter's vowel", {u"\u0631\u0651\u064e", u"\u0628"}, u"\u0628\u0631\u064e\u0651"},
      {"a paragraph of two printed lines, each shown left to right",
       Join({Glyphs(u"\u0628\u062a\u0643"), {u" "}, Glyphs(u"\u062f\u062f\u0639"), {u" "}, Glyphs(u"\u0646\u0645")}),
       u"\u0639\u062f\u062f \u0643\u062a\u0628 \u0645\u0646", 8},
      {"a pause sign standing between two words",
       Join({Glyphs(u"\u0628\u062a\u0643"), {u" ", u"\u06d6", u" "}, Glyphs(u"\u062f\u062f\u0639")}),
       u"\u0639\u062f\u062f \u06d6 \u0643\u062a\u0628"},
      {"a lam-alef glyph whose text is lam then alef",
       Join({Glyphs(u"\u0629\u064a\u0646\u064a\u062a"), {u"\u0644\u0627"}}),
       u"\u0644\u0627\u062a\u064a\u0646\u064a\u0629"},
      {"a lam-alef glyph with its vowel in a word",
       Join({Glyphs(u"\u0631\u0637\u0633"), {u"\u0644\u0623\u064e"}, Glyphs(u"\u0627")}),
       u"\u0627\u0644\u0623\u064e\u0633\u0637\u0631"},
      {"a Latin word in Hebrew",
       Join({Glyphs(u"\u05dd\u05d5\u05dc\u05e9"), {u" ", u"PDF", u" "}, Glyphs(u"\u05d1\u05d5\u05d8")}),
       u"\u05d8\u05d5\u05d1 PDF \u05e9\u05dc\u05d5\u05dd"},
  };
  struct Text : RecordingWriter {
    void WriteText(const char16_t* text) override {
      written += text;
      RecordingWriter::WriteText(text);
    }
    std::u16string written;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    layoutkit::FakeDocument doc;
    PageBuilder b(12240, 15840, &doc);
    PDFTextRun* previous = nullptr;
    PDFTextRun* head = nullptr;
    int x = 1440;
    for (std::size_t k = 0; k < c.shown.size(); ++k) {
      const bool wraps = c.wrap != 0 && k == c.wrap;
      PDFTextRun* run = b.AddRun(c.shown[k], wraps ? 1440 : x, wraps ? 2240 : 2000);
      x = run->quad.p[1].x;
      if (previous) previous->LinkNext(run);
      if (!head) head = run;
      previous = run;
    }
    EXPECT_EQ(engine::LineText(head), c.read);
    Text w;
    Emit(w, b.Page());
    EXPECT_EQ(w.written, c.read);
  }
}

TEST(PageModelEmitterTest, EBooksKeepOneEmptyLineOfSeveral) {
  struct Case {
    int output;
    int paragraphs;
  };
  // Lines: empty, "x", empty, empty, "y".
  for (const Case& c : {Case{kOutputEpub, 3}, Case{kOutputMobi, 3}, Case{kOutputWord, 5}}) {
    layoutkit::FakeDocument doc(c.output);
    PageBuilder b(12240, 15840, &doc);
    b.AddRun(u"", 1440, 1000);
    b.AddRun(u"x", 1440, 1300);
    b.AddRun(u"", 1440, 1600);
    b.AddRun(u"", 1440, 1900);
    b.AddRun(u"y", 1440, 2200);
    RecordingWriter w;
    Emit(w, b.Page(), c.output);
    EXPECT_EQ(Starting(w, {"BeginParagraph"}).size(), static_cast<std::size_t>(c.paragraphs)) << c.output;
  }
}

// The lines of a justified paragraph, analysed by the page passes, reach the
// writer as one paragraph whose lines are joined by single blanks; the
// heading above it stays a paragraph of its own.
TEST(PageModelEmitterTest, AnAnalysedParagraphIsWrittenAsOneParagraph) {
  layoutkit::FakeDocument doc(kOutputEpub);
  PageBuilder b(12240, 15840, &doc);
  auto addLine = [&](const std::u16string& text, int baseline, int size, int spread) {
    int x = 1440;
    for (char16_t c : text) {
      PDFTextRun* r = b.AddRun(std::u16string(1, c), x, baseline, size);
      x = r->quad.p[1].x + (c == u' ' ? spread : 0);
    }
  };
  addLine(u"Heading", 1900, 400, 0);
  // 120 twips a letter, 60 a space: 70 letters and 8 spaces spread by 60
  // fill the 9360 twips between the margins.
  const std::u16string full = u"aaaaaaa bbbbbbb ccccccc ddddddd eeeeeee fffffff ggggggg hhhhhhh iiiiiiiiiiiiii";
  for (int line = 0; line < 3; ++line) addLine(full, 2600 + 288 * line, 240, 60);
  addLine(u"the end", 2600 + 288 * 3, 240, 0);

  layoutkit::RunLetterPagePasses(b.Page());
  RecordingWriter w;
  Emit(w, b.Page());

  std::vector<std::string> paragraphs;
  std::vector<std::string> alignments;
  for (const std::string& line : Starting(w, {"BeginParagraph", "WriteText"})) {
    if (line.rfind("BeginParagraph", 0) == 0) {
      paragraphs.emplace_back();
      alignments.push_back(Field(line, "alignment"));
    } else if (!paragraphs.empty()) {
      paragraphs.back() += line.substr(11, line.size() - 12);  // WriteText "x"
    }
  }
  const std::string body = "aaaaaaa bbbbbbb ccccccc ddddddd eeeeeee fffffff ggggggg hhhhhhh iiiiiiiiiiiiii";
  const std::vector<std::string> expected = {"Heading", body + " " + body + " " + body + " the end"};
  std::vector<std::string> written;
  std::vector<std::string> writtenAlignments;
  for (size_t i = 0; i < paragraphs.size(); ++i)
    if (!paragraphs[i].empty()) {
      written.push_back(paragraphs[i]);
      writtenAlignments.push_back(alignments[i]);
    }
  EXPECT_EQ(written, expected) << w.Log();
  ASSERT_EQ(writtenAlignments.size(), 2u);
  EXPECT_EQ(writtenAlignments[1], "3") << "justified";
}

// A block anchored to a line of the flow that it starts beside (a table's
// column beside the flow's first line), that stands in the white between
// that line and the flow's next (a label in a diagram's box), or that is a
// line or two reaching beside the flow's next line (a diagram's label),
// follows that line's paragraph in a book, not the whole page's text and
// its page number; a column, several lines deep, that starts far below its
// line with the flow's lines beside it, and every block in a Word document,
// stay after the flow.
TEST(PageModelEmitterTest, AnAnchoredBlockFollowsItsLineInABook) {
  struct Case {
    int output;
    std::vector<std::string> order;
  };
  const std::vector<std::string> book = {"Type of variable", "Bounds of variable", "Boxed label", "Diagram label",
                                         "Note that", "10", "Far column", "runs down", "three lines"};
  for (const Case& c : {Case{kOutputEpub, book}, Case{kOutputMobi, book},
                        Case{kOutputWord,
                             {"Type of variable", "Note that", "10", "Bounds of variable", "Boxed label",
                              "Diagram label", "Far column", "runs down", "three lines"}}}) {
    SCOPED_TRACE(c.output);
    layoutkit::FakeDocument doc(c.output);
    PageBuilder b(12240, 15840, &doc);
    PDFObjectDomain* flow = b.AddDomain({5000, 1000, 9000, 14000});
    flow->mainFlow = 1;
    PDFTextRun* first = b.AddRun(u"Type of variable", 5000, 1200, 240, flow);
    b.AddRun(u"Note that", 1440, 3000, 240, flow);
    b.AddRun(u"10", 6000, 14000, 240, flow);
    PDFObjectDomain* column = b.AddDomain({1440, 1000, 4000, 1400});
    b.AddRun(u"Bounds of variable", 1440, 1200, 240, column);
    PDFObjectDomain* label = b.AddDomain({5000, 2000, 7000, 2400});
    b.AddRun(u"Boxed label", 5000, 2200, 240, label);
    PDFObjectDomain* diagram = b.AddDomain({5000, 2600, 7000, 3100});
    b.AddRun(u"Diagram label", 5000, 2900, 240, diagram);
    PDFObjectDomain* far = b.AddDomain({1440, 8000, 4000, 9000});
    b.AddRun(u"Far column", 1440, 8200, 240, far);
    b.AddRun(u"runs down", 1440, 8500, 240, far);
    b.AddRun(u"three lines", 1440, 8800, 240, far);
    for (PDFObjectDomain* block : {column, label, diagram, far}) {
      block->consumed = 1;
      first->attached.push_back(block);
    }
    RecordingWriter w;
    Emit(w, b.Page(), c.output);
    std::vector<std::string> order;
    std::string text;
    for (const std::string& line : Starting(w, {"BeginParagraph", "WriteText"})) {
      if (line.rfind("BeginParagraph", 0) == 0) {
        if (!text.empty()) order.push_back(text);
        text.clear();
      } else {
        text += line.substr(11, line.size() - 12);  // WriteText "x"
      }
    }
    if (!text.empty()) order.push_back(text);
    EXPECT_EQ(order, c.order) << w.Log();
  }
}

TEST(PageModelEmitterTest, ATableWithoutBordersIsNotWritten) {
  layoutkit::FakeDocument doc;
  PageBuilder b(12240, 15840, &doc);
  auto* table = new PDFTable;
  table->AddCell(0, 0);
  b.Page().Add(table);
  RecordingWriter w;
  Emit(w, b.Page());
  EXPECT_TRUE(Starting(w, {"BeginTable", "BeginTextBox", "BeginCell"}).empty());
}

struct PlanCase {
  const char* name;
  int output;
  RECT box;
  int pixelWidth, pixelHeight, format;
  bool write;
  double scale;
  bool reencode;
};

TEST(PicturePlanTest, SizeCapsDropsAndReencoding) {
  const PlanCase cases[] = {
      {"1000 dpi in an EPUB", kOutputEpub, {0, 0, 2880, 1440}, 2000, 1000, kPicturePng, true, 0.2, true},
      {"tiny in an EPUB", kOutputEpub, {0, 0, 200, 200}, 10, 10, kPicturePng, false, 1.0, false},
      {"tiny in Word", kOutputWord, {0, 0, 200, 200}, 10, 10, kPicturePng, true, 1.0, false},
      {"no width on the page", kOutputWord, {100, 100, 100, 900}, 400, 400, kPicturePng, false, 1.0, false},
      {"no pixels", kOutputWord, {0, 0, 1440, 1440}, 0, 400, kPicturePng, false, 1.0, false},
      {"PNG in a Mobi", kOutputMobi, {0, 0, 14400, 14400}, 100, 100, kPicturePng, true, 1.0, true},
      {"JPEG at 72 dpi", kOutputEpub, {0, 0, 1440, 1440}, 72, 72, kPictureJpeg, true, 1.0, false},
  };
  for (const PlanCase& c : cases) {
    PDFImage image;
    image.quad = RectToQuad(c.box);
    EncodedImage data;
    data.pixelWidth = c.pixelWidth;
    data.pixelHeight = c.pixelHeight;
    data.format = c.format;
    const engine::PicturePlan plan = engine::PlanPicture(image, data, c.output, 0);
    EXPECT_EQ(plan.write, c.write) << c.name;
    if (!plan.write) continue;
    EXPECT_DOUBLE_EQ(plan.scale, c.scale) << c.name;
    EXPECT_EQ(plan.reencode, c.reencode) << c.name;
  }
}

TEST(PageModelEmitterTest, EBookPicturesArePngOrJpeg) {
  imagekit::Image pixels;
  ASSERT_TRUE(pixels.Create(40, 30, 24));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) pixels.SetPixelColor(x, y, imagekit::Rgb::Of(x * 6, y * 8, 90));
  const std::vector<std::uint8_t> dib = pixels.DibBlock();
  std::vector<std::uint8_t> gif;
  imagekit::Image palette = pixels;
  ASSERT_TRUE(palette.QuantizeOctree(256) && palette.Encode(imagekit::ImageType::Gif, gif));
  struct Case {
    int output, format;
    const std::vector<std::uint8_t>* bytes;
    int expected;
  };
  const Case cases[] = {
      {kOutputEpub, kPictureDib, &dib, kPicturePng},
      {kOutputMobi, kPictureDib, &dib, kPictureJpeg},
      {kOutputEpub, kPictureGif, &gif, kPicturePng},
  };
  for (const Case& c : cases) {
    layoutkit::FakeDocument doc(c.output);
    PageBuilder b(12240, 15840, &doc);
    b.AddImage(RECT{1440, 1440, 1440 + 40 * 15, 1440 + 30 * 15});
    RecordingWriter w;
    Emit(w, b.Page(), c.output, [&](const PDFImage&, EncodedImage* out) {
      out->pixelWidth = 40;
      out->pixelHeight = 30;
      out->format = c.format;
      out->data = c.bytes->data();
      out->length = static_cast<int>(c.bytes->size());
      return true;
    });
    const std::vector<std::string> pictures = Starting(w, {"InsertPicture"});
    ASSERT_EQ(pictures.size(), 1u) << c.format;
    EXPECT_EQ(Field(pictures[0], "format"), std::to_string(c.expected)) << c.format;
  }
}

// Keeps the last picture a writer is given.
struct PictureCapture : RecordingWriter {
  int InsertPicture(const MSWordPicture* p, const char* link) override {
    if (p && p->data) {
      format = p->format;
      const auto* bytes = static_cast<const std::uint8_t*>(p->data);
      data.assign(bytes, bytes + p->dataLength);
    }
    return RecordingWriter::InsertPicture(p, link);
  }
  int format = -1;
  std::vector<std::uint8_t> data;
};

// Emits a page holding one 40 x 30 picture whose record is the PNG `png`.
void EmitOnePicture(RecordingWriter& w, int outputType, const std::vector<std::uint8_t>& png, bool quick) {
  layoutkit::FakeDocument doc(outputType);
  PageBuilder b(12240, 15840, &doc);
  b.AddImage(RECT{1440, 1440, 1440 + 40 * 15, 1440 + 30 * 15});
  Emit(w, b.Page(), outputType, [&](const PDFImage&, EncodedImage* out) {
    out->pixelWidth = 40;
    out->pixelHeight = 30;
    out->format = kPicturePng;
    out->data = png.data();
    out->length = static_cast<int>(png.size());
    out->quick = quick;
    return true;
  });
}

// A Mobi book takes a PNG picture as JPEG, which has no transparency: the
// transparent part must come out as the white page, not as the black that
// lies under it, or a dark drawing on it vanishes.
TEST(PageModelEmitterTest, TransparentPicturesTurnedJpegLieOnWhite) {
  imagekit::Image pixels;
  ASSERT_TRUE(pixels.Create(40, 30, 24) && pixels.AlphaCreate());
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      pixels.SetPixelColor(x, y, x < 20 ? imagekit::Rgb::Of(0, 0, 0) : imagekit::Rgb::Of(40, 40, 40));
      pixels.AlphaSet(x, y, x < 20 ? 0 : 255);
    }
  std::vector<std::uint8_t> png;
  ASSERT_TRUE(pixels.Encode(imagekit::ImageType::Png, png));

  PictureCapture w;
  EmitOnePicture(w, kOutputMobi, png, false);
  ASSERT_EQ(w.format, kPictureJpeg);
  imagekit::Image jpeg;
  ASSERT_TRUE(jpeg.Decode(w.data.data(), w.data.size(), imagekit::ImageType::Jpeg));
  EXPECT_GT(jpeg.GetPixelColor(5, 15).red, 235);   // was transparent
  EXPECT_LT(jpeg.GetPixelColor(35, 15).red, 70);   // the drawing stays dark
}

}  // namespace

// A record's fast working encoding never reaches a document as it is: a
// picture written at its size is encoded again with the default settings.
TEST(PageModelEmitterTest, AFastWorkingEncodingIsEncodedAgainBeforeItIsWritten) {
  imagekit::Image pixels;
  ASSERT_TRUE(pixels.Create(40, 30, 24));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) pixels.SetPixelColor(x, y, imagekit::Rgb::Of(x * 6, y * 8, (x * y) % 256));
  std::vector<std::uint8_t> standard, fast;
  ASSERT_TRUE(pixels.Encode(imagekit::ImageType::Png, standard));
  imagekit::Image quick = pixels;
  quick.SetPngCompressionLevel(0);
  ASSERT_TRUE(quick.Encode(imagekit::ImageType::Png, fast));
  ASSERT_NE(fast, standard);

  for (const bool flagged : {false, true}) {
    PictureCapture w;
    EmitOnePicture(w, kOutputEpub, fast, flagged);
    EXPECT_EQ(w.data, flagged ? standard : fast) << flagged;
  }
}

// Pictures made ahead of the emitter (by the helper that analysed the page)
// are written as they were made; a picture nobody made ahead is made when it
// is written, the same way. Either way the writer gets the same calls.
TEST(PageModelEmitterTest, APictureMadeAheadIsTheOneWritten) {
  imagekit::Image pixels;
  ASSERT_TRUE(pixels.Create(40, 30, 24));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) pixels.SetPixelColor(x, y, imagekit::Rgb::Of(x * 6, y * 8, (x * y) % 256));
  std::vector<std::uint8_t> png;
  ASSERT_TRUE(pixels.Encode(imagekit::ImageType::Png, png));

  layoutkit::FakeDocument doc(kOutputEpub);
  PageBuilder b(12240, 15840, &doc);
  // Drawn small (288 dpi): resampled and encoded again for the book.
  PDFImage* small = b.AddImage(RECT{1440, 1440, 1440 + 40 * 5, 1440 + 30 * 5});
  // Drawn turned in a nested domain.
  PDFObjectDomain* nested = b.AddDomain(RECT{1440, 6000, 9000, 9000});
  PDFImage* turned = b.AddImage(RECT{1440, 6000, 1440 + 30 * 15, 6000 + 40 * 15}, false, nested);
  turned->matrix = pagemodel::ASFixedMatrix{0, 0x10000, -0x10000, 0, 0, 0};
  int made = 0;
  engine::EmitterSettings settings;
  settings.outputType = kOutputEpub;
  settings.imageData = [&](const PDFImage&, EncodedImage* out) {
    ++made;
    out->pixelWidth = 40;
    out->pixelHeight = 30;
    out->format = kPicturePng;
    out->data = png.data();
    out->length = static_cast<int>(png.size());
    return true;
  };
  const RECT box{0, 0, 12240, 15840};
  auto emit = [&](RecordingWriter& w) {
    PageModelEmitter emitter(&w, settings);
    emitter.EmitDomain(&b.Page(), false, true, &box, false);
  };
  RecordingWriter plain;
  emit(plain);
  const std::vector<std::string> written = Starting(plain, {"InsertPicture"});
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(made, 2);

  engine::PreparedPictures ahead = engine::PreparePictures(b.Page(), settings);
  ASSERT_EQ(ahead.size(), 2u);
  EXPECT_TRUE(ahead.at(small).write && !ahead.at(small).encoded.empty());
  for (const bool both : {true, false}) {
    SCOPED_TRACE(both);
    if (!both) ahead.erase(turned);
    settings.prepared = std::make_shared<const engine::PreparedPictures>(ahead);
    made = 0;
    RecordingWriter w;
    emit(w);
    EXPECT_EQ(w.Lines(), plain.Lines());
    EXPECT_EQ(made, both ? 0 : 1);
  }
}
