// Image records from DIBs and from the image elements of small PDFs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../support/book_checks.h"
#include "common/image_records.h"
#include "imagekit/image.h"
#include "page_walk_helper.h"
#include "pagemodel/image.h"
#include "pagemodel/shape.h"

namespace {

using engine::CreateImageRecord;
using engine::ImageRecordRequest;
using engine::ImageRecordStore;
using engine::PDF_IMAGE_DATA;

// A 24-bit DIB whose pixel (x, y from the top) comes from colour(x, y).
template <typename F>
ImageRecordRequest Dib24(int w, int h, F colour) {
  imagekit::Image image;
  image.Create(w, h, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.SetPixelColor(x, y, colour(x, y));
  ImageRecordRequest req;
  // The block is taken once the last pixel is set, so the request carries the finished picture.
  // Fields not set here keep their defaults, and tests add a transparent colour, an alpha plane or
  // an object number afterwards.
  req.dib = image.DibBlock();
  req.width = w;
  req.height = h;
  req.bitsPerPixel = 24;
  return req;
}

// Colour conversion may round a channel by one.
bool Near(imagekit::Rgb a, imagekit::Rgb b) {
  // The tolerance holds for each channel on its own: (199, 1, 0) matches (200, 0, 0), but (198, 0,
  // 0) does not.
  return std::abs(a.red - b.red) <= 1 && std::abs(a.green - b.green) <= 1 && std::abs(a.blue - b.blue) <= 1;
}
// Both values go through the engine's own conversion, so the byte order of a COLORREF is dealt
// with in one place.
bool Near(platform::COLORREF a, platform::COLORREF b) { return Near(engine::ColourToRgb(a), engine::ColourToRgb(b)); }

// The channels wrap at 256: column 40 gives 280, stored as 24. Neighbouring pixels differ, so a
// shifted, flipped or transposed picture shows up in a pixel comparison.
imagekit::Rgb Photo(int x, int y) {
  return imagekit::Rgb::Of(static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 5),
                           static_cast<std::uint8_t>(x + y));
}

// The request holds no output type, so it is set on the document that the store is built on. The
// 30 x 400 picture shows the effect: a raw DIB for RTF, but PNG for both e-book types.
TEST(ImageRecordTest, EncodingFollowsSizeAndOutput) {
  struct Case {
    int w, h, output, format;
  } cases[] = {
      {40, 40, pagemodel::kOutputEpub, engine::kImagePng},
      {30, 400, pagemodel::kOutputRtf, engine::kImageRawDib},
      // E-books take PNG or JPEG only: no raw DIB strip, no GIF for Mobi.
      {30, 400, pagemodel::kOutputEpub, engine::kImagePng},
      {40, 40, pagemodel::kOutputMobi, engine::kImagePng},
      {30, 400, pagemodel::kOutputMobi, engine::kImagePng},
  };
  for (const Case& c : cases) {
    pagemodel::PageModelDocument doc;
    doc.SetOutputType(c.output);
    ImageRecordStore store(&doc);
    PDF_IMAGE_DATA* r = CreateImageRecord(Dib24(c.w, c.h, Photo), &store);
    // Fatal, because the record is dereferenced in the lines that follow.
    ASSERT_NE(r, nullptr) << c.w << "x" << c.h;
    EXPECT_EQ(r->format, c.format) << c.w << "x" << c.h << " output " << c.output;
    EXPECT_EQ(r->width, c.w);
    EXPECT_EQ(r->height, c.h);
    imagekit::Image back;
    ASSERT_TRUE(engine::DecodeImageRecord(*r, &back));
    // The comparison is exact, so a lossy encoding would fail. Photo(3, 2) is (21, 10, 5) while
    // Photo(2, 3) is (14, 15, 5), so swapped axes fail as well.
    EXPECT_TRUE(back.GetPixelColor(3, 2).SameColour(Photo(3, 2)));
  }
}

// Only a picture an e-book always scales down gets the fast working
// encoding; its pixels are the picture's all the same.
TEST(ImageRecordTest, PicturesAnEBookScalesDownAreEncodedFast) {
  struct Case {
    int w, h, output;
    platform::COLORREF transparent;
    bool quick;
  } cases[] = {
      {801, 40, pagemodel::kOutputEpub, engine::kNoImageColour, true},
      {40, 900, pagemodel::kOutputMobi, engine::kNoImageColour, true},
      {800, 800, pagemodel::kOutputEpub, engine::kNoImageColour, false},
      {801, 40, pagemodel::kOutputWord, engine::kNoImageColour, false},
      // A transparent picture is written at its size.
      {801, 40, pagemodel::kOutputEpub, platform::Rgb(0, 0, 0), false},
  };
  // The sizes sit on both sides of the limit: 801 is quick and 800 x 800 is not. One side over it
  // is enough, whether width or height.
  for (const Case& c : cases) {
    pagemodel::PageModelDocument doc;
    doc.SetOutputType(c.output);
    ImageRecordStore store(&doc);
    ImageRecordRequest req = Dib24(c.w, c.h, Photo);
    // For the last case the key is black, which Photo really has at (0, 0). A key that no pixel
    // has would be dropped, and the picture would then count as opaque.
    req.transparent = c.transparent;
    PDF_IMAGE_DATA* r = CreateImageRecord(std::move(req), &store);
    ASSERT_NE(r, nullptr) << c.w << "x" << c.h;
    EXPECT_EQ(r->quick != 0, c.quick) << c.w << "x" << c.h << " output " << c.output;
    imagekit::Image back;
    ASSERT_TRUE(engine::DecodeImageRecord(*r, &back));
    ASSERT_EQ(back.Width(), c.w);
    // Sampling keeps the test short: 801 x 40 takes rows 0 to 35 and columns 0 to 800, which
    // includes the last column. ASSERT stops at the first wrong pixel instead of reporting
    // hundreds.
    for (int y = 0; y < c.h; y += 7)
      for (int x = 0; x < c.w; x += 5) ASSERT_TRUE(back.GetPixelColor(x, y).SameColour(Photo(x, y))) << x << "," << y;
  }
}

// A quick record keeps the picture its bytes hold, so that it is scaled
// without decoding them: that picture must be the one the bytes decode to
// (pixels, depth, palette, resolution), whatever the record reduced it to.
TEST(ImageRecordTest, AQuickRecordKeepsThePictureItsBytesDecodeTo) {
  // Three equal channels make the pixel grey, and the formula spreads the values over many levels:
  // (1, 0) gives 37, (0, 1) gives 91 and (2, 3) gives 353 % 256 = 97.
  auto grey = [](int x, int y) {
    const auto v = static_cast<std::uint8_t>((x * 37 + y * 91 + x * y) % 256);
    return imagekit::Rgb::Of(v, v, v);
  };
  // Ink falls where x / 3 + y is a multiple of five, in runs three pixels wide: columns 0 to 2 of
  // row 0 are ink, 3 to 14 are paper, and 15 starts the next run.
  auto inkOnPaper = [](int x, int y) { return (x / 3 + y) % 5 ? imagekit::Rgb::Of(255, 255, 255) : imagekit::Rgb{}; };
  struct Case {
    const char* name;
    std::function<imagekit::Rgb(int, int)> colour;
    int output, w, h;
  } cases[] = {
      {"colour", Photo, pagemodel::kOutputEpub, 820, 30},
      {"grey", grey, pagemodel::kOutputEpub, 820, 30},
      {"black and white", inkOnPaper, pagemodel::kOutputMobi, 30, 830},
      {"written at its size", grey, pagemodel::kOutputEpub, 200, 30},
  };
  for (const Case& c : cases) {
    pagemodel::PageModelDocument doc;
    doc.SetOutputType(c.output);
    ImageRecordStore store(&doc);
    ImageRecordRequest req = Dib24(c.w, c.h, c.colour);
    // Gives the record a resolution, so that the XDpi and YDpi comparisons below have something to
    // lose.
    req.dpi = 300;
    PDF_IMAGE_DATA* r = CreateImageRecord(std::move(req), &store);
    ASSERT_NE(r, nullptr) << c.name;
    // The picture is kept exactly when the record is quick. A kept picture on any other record
    // fails here, as does a quick record without one.
    ASSERT_EQ(r->pixels != nullptr, r->quick != 0) << c.name;
    // The 200 x 30 case ends here, since it is written at its size and has no kept picture to
    // compare.
    if (!r->pixels) continue;
    imagekit::Image back;
    ASSERT_TRUE(engine::DecodeImageRecord(*r, &back)) << c.name;
    const imagekit::Image& kept = *r->pixels;
    EXPECT_EQ(kept.Bpp(), back.Bpp()) << c.name;
    EXPECT_EQ(kept.DibBlock(), back.DibBlock()) << c.name;  // size, palette and rows
    EXPECT_EQ(kept.XDpi(), back.XDpi()) << c.name;
    EXPECT_EQ(kept.YDpi(), back.YDpi()) << c.name;
    EXPECT_EQ(kept.TransColor().has_value(), back.TransColor().has_value()) << c.name;
    std::vector<std::uint8_t> fromKept, fromBack;
    // Encoding both again compares them as a whole, so a difference in any property that reaches
    // the PNG is caught even if no line above names it.
    ASSERT_TRUE(kept.Encode(imagekit::ImageType::Png, fromKept) && back.Encode(imagekit::ImageType::Png, fromBack));
    EXPECT_EQ(fromKept, fromBack) << c.name;
  }
}

// A grey picture handed over in 8 bits makes the record its 24-bit DIB
// makes, byte for byte, with or without an alpha plane of its own size or
// another one, in an e-book and in a document.
TEST(ImageRecordTest, AGreyDibMakesTheRecordOfItsColourDib) {
  // The same formula as the grey pattern of the previous test, here as a bare level, so that one
  // value can fill both the 24-bit and the 8-bit picture.
  auto noise = [](int x, int y) { return std::uint8_t((x * 37 + y * 91 + x * y) % 256); };
  auto inkOnPaper = [](int x, int y) { return std::uint8_t((x / 3 + y) % 5 ? 255 : 0); };
  auto paper = [](int, int) { return std::uint8_t(250); };
  struct Case {
    const char* name;
    std::function<std::uint8_t(int, int)> grey;
    int w, h, alphaW, alphaH, output;
  } cases[] = {
      {"noise", noise, 900, 40, 0, 0, pagemodel::kOutputEpub},
      {"noise in a document", noise, 60, 50, 0, 0, pagemodel::kOutputRtf},
      {"black and white", inkOnPaper, 70, 45, 0, 0, pagemodel::kOutputEpub},
      {"one grey", paper, 40, 40, 0, 0, pagemodel::kOutputEpub},
      {"noise with alpha", noise, 50, 40, 50, 40, pagemodel::kOutputEpub},
      {"black and white with a larger plane", inkOnPaper, 40, 36, 80, 72, pagemodel::kOutputEpub},
  };
  for (const Case& c : cases) {
    imagekit::Image colour, grey;
    ASSERT_TRUE(colour.Create(c.w, c.h, 24) && grey.Create(c.w, c.h, 8));
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        // One value feeds both pictures: as three equal channels in the colour DIB and as the
        // pixel index in the grey one. The index is the grey level itself.
        const std::uint8_t v = c.grey(x, y);
        colour.SetPixelColor(x, y, imagekit::Rgb::Of(v, v, v));
        grey.SetPixelIndex(x, y, v);
      }
    // Both requests get the same size and the same alpha plane. They differ only in the DIB and
    // the greyDib flag, so a difference between the records must come from those two.
    auto request = [&](const imagekit::Image& image, bool greyDib) {
      ImageRecordRequest req;
      req.dib = image.DibBlock();
      req.width = c.w;
      req.height = c.h;
      req.greyDib = greyDib;
      // A width of 0 in the table means no alpha plane, and the request's alpha fields then stay
      // at their defaults.
      if (c.alphaW > 0) {
        // The values step by 7 and wrap, so byte 37 holds 259 % 256 = 3. The plane thus mixes
        // clear, partial and opaque pixels, and in a plane 50 wide each row starts 94 further on
        // (modulo 256).
        for (int i = 0; i < c.alphaW * c.alphaH; ++i) req.alpha.push_back(std::uint8_t(i * 7 % 256));
        req.alphaWidth = c.alphaW;
        req.alphaHeight = c.alphaH;
      }
      return req;
    };
    pagemodel::PageModelDocument doc;
    doc.SetOutputType(c.output);
    ImageRecordStore store(&doc);
    std::unique_ptr<PDF_IMAGE_DATA> fromColour, fromGrey;
    // No store is passed, and the record comes back through the third argument. A store hands out
    // one record for equal pictures, so with it both pointers could name the same record and the
    // comparisons below would prove nothing.
    CreateImageRecord(request(colour, false), nullptr, &fromColour);
    CreateImageRecord(request(grey, true), nullptr, &fromGrey);
    ASSERT_TRUE(fromColour && fromGrey) << c.name;
    EXPECT_EQ(fromGrey->data, fromColour->data) << c.name;
    EXPECT_EQ(fromGrey->format, fromColour->format) << c.name;
    EXPECT_EQ(fromGrey->grey, fromColour->grey) << c.name;
    EXPECT_EQ(fromGrey->uniformColor, fromColour->uniformColor) << c.name;
    EXPECT_EQ(fromGrey->hasTransparency, fromColour->hasTransparency) << c.name;
    EXPECT_EQ(fromGrey->quick, fromColour->quick) << c.name;
    EXPECT_EQ(fromGrey->width, fromColour->width) << c.name;
    EXPECT_EQ(fromGrey->height, fromColour->height) << c.name;
  }
}

// Goes from one colour to two: a single pixel, a block of one colour with a key that matches
// nothing, and a black and white chequer.
TEST(ImageRecordTest, OneColourAndGreyImages) {
  pagemodel::PageModelDocument doc;
  ImageRecordStore store(&doc);
  auto red = [](int, int) { return imagekit::Rgb::Of(200, 0, 0); };
  PDF_IMAGE_DATA* uniform = CreateImageRecord(Dib24(1, 1, red), &store);
  ASSERT_NE(uniform, nullptr);
  EXPECT_EQ(uniform->uniformColor, platform::Rgb(200, 0, 0));

  // A transparent colour no pixel has is dropped.
  ImageRecordRequest keyed = Dib24(2, 2, red);
  // Magenta has the same value in RGB and BGR byte order. All four pixels are (200, 0, 0), so none
  // matches it.
  keyed.transparent = 0xFF00FF;
  PDF_IMAGE_DATA* opaque = CreateImageRecord(std::move(keyed), &store);
  ASSERT_NE(opaque, nullptr);
  EXPECT_FALSE(opaque->HasMask());
  EXPECT_EQ(opaque->transparentColor, engine::kNoImageColour);

  // Pixels with an odd x + y are white, the others black. So (1, 0) must decode to white, and a
  // palette in the wrong order would show black there.
  auto chequer = [](int x, int y) {
    const std::uint8_t v = (x + y) % 2 ? 255 : 0;
    return imagekit::Rgb::Of(v, v, v);
  };
  PDF_IMAGE_DATA* grey = CreateImageRecord(Dib24(40, 40, chequer), &store);
  ASSERT_NE(grey, nullptr);
  EXPECT_TRUE(grey->IsGreyscale());
  // Two levels of grey are greyscale but not one colour, so no uniform colour may be recorded.
  EXPECT_EQ(grey->uniformColor, engine::kNoImageColour);
  imagekit::Image back;
  ASSERT_TRUE(engine::DecodeImageRecord(*grey, &back));
  EXPECT_TRUE(back.GetPixelColor(1, 0).SameColour(imagekit::Rgb::Of(255, 255, 255)));
}

// Covers the two ways a store finds an existing record: by equal content and by object number.
TEST(ImageRecordTest, EqualImagesShareOneRecordAndIdsRun) {
  pagemodel::PageModelDocument doc;
  ImageRecordStore store(&doc);
  PDF_IMAGE_DATA* a = CreateImageRecord(Dib24(40, 40, Photo), &store);
  PDF_IMAGE_DATA* b = CreateImageRecord(Dib24(40, 40, Photo), &store);
  // Each call builds its own DIB, so the match rests on the content and not on the address of the
  // bytes.
  EXPECT_EQ(a, b);
  // One more row makes this a different picture, so it needs a record and an id of its own.
  ImageRecordRequest withId = Dib24(40, 41, Photo);
  withId.cosId = 12;
  PDF_IMAGE_DATA* c = CreateImageRecord(std::move(withId), &store);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c->imageId, a->imageId);
  // A second request with the same object number gets the record back
  // without decoding anything.
  ImageRecordRequest again;
  // The request has no DIB and no size. It succeeds only because the object number is looked up
  // before the picture data is needed.
  again.cosId = 12;
  EXPECT_EQ(CreateImageRecord(std::move(again), &store), c);
  // Four requests leave two records: the 40 x 40 picture asked for twice, and the 40 x 41 one
  // found again by its number.
  EXPECT_EQ(store.GetCount(), 2);
}

TEST(ImageRecordTest, AlphaPlanes) {
  pagemodel::PageModelDocument doc;
  ImageRecordStore store(&doc);
  // A plane of the image's size becomes the PNG's alpha.
  ImageRecordRequest half = Dib24(40, 40, Photo);
  // 127 is neither clear nor opaque, so alpha reduced to on or off would fail the check below, as
  // would one rounded on its way through the PNG.
  half.alpha.assign(40 * 40, 127);
  half.alphaWidth = half.alphaHeight = 40;
  PDF_IMAGE_DATA* r = CreateImageRecord(std::move(half), &store);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->HasMask());
  imagekit::Image back;
  ASSERT_TRUE(engine::DecodeImageRecord(*r, &back));
  EXPECT_EQ(back.AlphaGet(5, 5), 127);

  // A plane whose size would make the picture exceed the pixel cap is
  // dropped instead of blowing the image up.
  ImageRecordRequest huge = Dib24(40, 40, Photo);
  // The buffer really holds the 36,000,000 bytes its size claims, so the plane is refused for its
  // size and not for missing data.
  huge.alpha.assign(std::size_t(6000) * 6000, 0);
  huge.alphaWidth = huge.alphaHeight = 6000;
  PDF_IMAGE_DATA* capped = CreateImageRecord(std::move(huge), &store);
  ASSERT_NE(capped, nullptr);
  EXPECT_EQ(capped->width, 40);
  EXPECT_EQ(capped->height, 40);
  // The refusal is counted in the document's statistics. The test asks for at least one, not for
  // an exact number.
  EXPECT_GE(doc.GetStatistic("image.planeTooLarge"), 1);

  // A plane that claims a size its bytes do not hold is not read.
  ImageRecordRequest shortPlane = Dib24(40, 40, Photo);
  // Ten bytes stand against a claimed 80 x 80 = 6400. The claim is twice the picture's size on
  // each side, so a width still at 40 shows that the plane did not enlarge the picture.
  shortPlane.alpha.assign(10, 0);
  shortPlane.alphaWidth = shortPlane.alphaHeight = 80;
  PDF_IMAGE_DATA* kept = CreateImageRecord(std::move(shortPlane), &store);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->width, 40);
}

// Colours that differ by one in a channel count as the same: (10, 10, 10) and (11, 9, 10) make one
// colour. Adding (90, 10, 10) makes two. With (50, 10, 10) there are three far apart, and the
// result is -1 instead of 3.
TEST(ImageRecordTest, CountDistinctColours) {
  imagekit::Image image;
  // An image that was never created has no pixels, and the count is 0 and not the -1 of too many
  // colours.
  EXPECT_EQ(engine::CountDistinctColours(image), 0);
  image.Create(3, 1, 24);
  image.SetPixelColor(0, 0, imagekit::Rgb::Of(10, 10, 10));
  image.SetPixelColor(1, 0, imagekit::Rgb::Of(11, 9, 10));
  image.SetPixelColor(2, 0, imagekit::Rgb::Of(10, 10, 10));
  EXPECT_EQ(engine::CountDistinctColours(image), 1);
  image.SetPixelColor(2, 0, imagekit::Rgb::Of(90, 10, 10));
  EXPECT_EQ(engine::CountDistinctColours(image), 2);
  image.SetPixelColor(1, 0, imagekit::Rgb::Of(50, 10, 10));
  EXPECT_EQ(engine::CountDistinctColours(image), -1);
}

// ---- image elements of a page ------------------------------------------

class ImageElementTest : public ::testing::Test {
 protected:
  // Walks the single page of a PDF whose image XObject /Im is object 5.
  void Walk(const std::string& content, const std::string& imageDict, const std::string& data,
            const std::vector<pdfl_test::PdfObject>& more = {}) {
    // The image stream must stay first, because the resources name it as object 5. The entries of
    // more follow as objects 6, 7 and so on, which is how a test refers to a soft mask.
    std::vector<pdfl_test::PdfObject> extra{pdfl_test::Stream(imageDict, data)};
    extra.insert(extra.end(), more.begin(), more.end());
    const std::string pdf = pdfl_test::SinglePagePdf(content, "<< /XObject << /Im 5 0 R >> >>", extra);
    ASSERT_TRUE(walk_test::OpenBytes(document_, dir_, "image.pdf", pdf));
    walk_test::WalkPage(document_, 0);
  }
  // Returns the live objects of one type in domain order, leaving out empty slots and deleted
  // objects. The domain keeps the objects, so the pointers must not be used after the page data is
  // cleared.
  std::vector<pagemodel::PDFObject*> Objects(int type) {
    std::vector<pagemodel::PDFObject*> out;
    auto& domain = document_.GetPageDomain();
    for (int i = 0; i < domain.GetCount(); ++i)
      if (auto* o = domain.GetAt(i); o && !o->deleted && o->GetType() == type) out.push_back(o);
    return out;
  }
  PDF_IMAGE_DATA* RecordOf(pagemodel::PDFObject* o) {
    // The casts are not checked at run time, so callers pass only objects whose type is
    // kTypeImage.
    return static_cast<PDF_IMAGE_DATA*>(static_cast<pagemodel::PDFImage*>(o)->GetRecord());
  }
  // Decodes the record anew on each call, so the checks see what the stored bytes hold.
  imagekit::Rgb Pixel(PDF_IMAGE_DATA* r, int x, int y) {
    imagekit::Image image;
    EXPECT_TRUE(engine::DecodeImageRecord(*r, &image));
    return image.GetPixelColor(x, y);
  }

  // Members are built in this order and destroyed in reverse. The session therefore exists before
  // the document and outlives it, and so does the directory that holds the opened PDF.
  walk_test::Session session_;
  pdfl_test::TempDir dir_;
  engine::PDFDocument document_;
};

// The dictionary is left open on purpose: each test appends its own keys, such as /Mask or /SMask,
// and then the closing brackets.
const char* kRgbDict =
    "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB "
    "/BitsPerComponent 8";

TEST_F(ImageElementTest, ObjectDrawnTwiceSharesOneRecord) {
  // The data are two RGB pixels, (5, 5, 5) and (200, 0, 0). The length 6 is needed because the
  // bytes contain zeros: without it the string would end after the fourth byte.
  Walk("q 20 0 0 10 0 0 cm /Im Do Q q 20 0 0 10 50 50 cm /Im Do Q", std::string(kRgbDict) + " >>",
       std::string("\x05\x05\x05\xC8\x00\x00", 6));
  auto images = Objects(pagemodel::kTypeImage);
  ASSERT_EQ(images.size(), 2u);
  PDF_IMAGE_DATA* r = RecordOf(images[0]);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r, RecordOf(images[1]));
  // Each placement on the page holds one reference, so two Do operators on one object give 2.
  EXPECT_EQ(r->refCount, 2);
  EXPECT_EQ(r->cosId, 5);
  EXPECT_TRUE(Near(Pixel(r, 1, 0), imagekit::Rgb::Of(200, 0, 0)));
  // The records go with the page.
  document_.ClearPageData();
  EXPECT_EQ(document_.GetImageRecords().GetCount(), 0);
}

TEST_F(ImageElementTest, OneColourImageBecomesFilledRectangle) {
  // The picture is a single pixel, so it is of one colour whatever its bytes are. The page should
  // then hold a shape in place of the picture, not beside it.
  Walk("q 20 0 0 10 0 0 cm /Im Do Q",
       "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 >>",
       std::string("\x10\x20\x30", 3));
  EXPECT_TRUE(Objects(pagemodel::kTypeImage).empty());
  auto shapes = Objects(pagemodel::kTypeShape);
  ASSERT_EQ(shapes.size(), 1u);
  EXPECT_TRUE(Near(shapes[0]->fillColor, platform::Rgb(0x10, 0x20, 0x30)));
  EXPECT_TRUE(shapes[0]->IsFilled());
}

TEST_F(ImageElementTest, ColourKeyMarksTransparentPixels) {
  // The mask gives a range of 0 to 10 for each channel. Pixel (5, 5, 5) lies inside all three and
  // becomes transparent, while (200, 0, 0) is outside in red and stays.
  Walk("q 20 0 0 10 0 0 cm /Im Do Q", std::string(kRgbDict) + " /Mask [0 10 0 10 0 10] >>",
       std::string("\x05\x05\x05\xC8\x00\x00", 6));
  auto images = Objects(pagemodel::kTypeImage);
  ASSERT_EQ(images.size(), 1u);
  PDF_IMAGE_DATA* r = RecordOf(images[0]);
  EXPECT_EQ(r->transparentColor, 0xFF00FFu);
  EXPECT_TRUE(r->HasMask());
  // The masked pixel's own colour is replaced by the key colour. That marker must match exactly,
  // whereas the visible pixel below has gone through colour conversion and may be off by one.
  EXPECT_TRUE(Pixel(r, 0, 0).SameColour(imagekit::Rgb::Of(255, 0, 255)));
  EXPECT_TRUE(Near(Pixel(r, 1, 0), imagekit::Rgb::Of(200, 0, 0)));
}

TEST_F(ImageElementTest, SoftMaskBecomesTheAlphaPlane) {
  // The soft mask is object 6, the first entry of the extra objects. Its samples 00 and FF make
  // the first pixel clear and the second opaque.
  Walk("q 20 0 0 10 0 0 cm /Im Do Q", std::string(kRgbDict) + " /SMask 6 0 R >>",
       std::string("\x05\x05\x05\xC8\x00\x00", 6),
       {pdfl_test::Stream("<< /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 >>",
                          std::string("\x00\xFF", 2))});
  auto images = Objects(pagemodel::kTypeImage);
  ASSERT_EQ(images.size(), 1u);
  PDF_IMAGE_DATA* r = RecordOf(images[0]);
  EXPECT_TRUE(r->HasMask());
  EXPECT_EQ(r->format, engine::kImagePng);
  imagekit::Image pixels;
  ASSERT_TRUE(engine::DecodeImageRecord(*r, &pixels));
  EXPECT_EQ(pixels.AlphaGet(0, 0), 0);
  EXPECT_EQ(pixels.AlphaGet(1, 0), 255);
}

// The same two samples, 0 and 1, are read as grey and as a stencil. Decode [1 0] turns the grey
// sample 0 into white. In a stencil, sample 0 paints the fill colour and sample 1 leaves the page
// showing, so the key must differ from the fill: white for red paint, black for white paint.
TEST_F(ImageElementTest, OneBitImagesAndStencils) {
  struct Case {
    const char* name;
    const char* content;
    const char* dict;
    platform::COLORREF transparent;
    imagekit::Rgb firstPixel;
  } cases[] = {
      {"gray decode reversed", "q 20 0 0 10 0 0 cm /Im Do Q",
       "<< /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0] >>",
       engine::kNoImageColour, imagekit::Rgb::Of(255, 255, 255)},
      {"stencil in red", "1 0 0 rg q 20 0 0 10 0 0 cm /Im Do Q",
       "<< /Subtype /Image /Width 2 /Height 1 /ImageMask true >>", 0xFFFFFF, imagekit::Rgb::Of(255, 0, 0)},
      {"stencil in white", "1 1 1 rg q 20 0 0 10 0 0 cm /Im Do Q",
       "<< /Subtype /Image /Width 2 /Height 1 /ImageMask true >>", 0x000000, imagekit::Rgb::Of(255, 255, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case walks a document of its own, so no objects or records are left over from the case
    // before.
    engine::PDFDocument document;
    // The data byte 0x40 is 01000000 in binary. The picture is two pixels wide at one bit each, so
    // only the leading 0 and 1 are used and the rest is padding.
    const std::string pdf = pdfl_test::SinglePagePdf(c.content, "<< /XObject << /Im 5 0 R >> >>",
                                                     {pdfl_test::Stream(c.dict, std::string("\x40", 1))});
    ASSERT_TRUE(walk_test::OpenBytes(document, dir_, "bits.pdf", pdf));
    walk_test::WalkPage(document, 0);
    PDF_IMAGE_DATA* r = nullptr;
    auto& domain = document.GetPageDomain();
    for (int i = 0; i < domain.GetCount(); ++i)
      if (auto* o = domain.GetAt(i); o && o->GetType() == pagemodel::kTypeImage) r = RecordOf(o);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->transparentColor, c.transparent);
    // Sample bits 0 then 1: the first pixel shows the sample 0.
    EXPECT_TRUE(Pixel(r, 0, 0).SameColour(c.firstPixel));
  }
}

TEST_F(ImageElementTest, BrokenImagesAreSkipped) {
  // Three bits per component is not a depth PDF allows. The data is long enough for it, as 2
  // pixels x 3 channels x 3 bits make 18 bits, which fit in 3 bytes, so the depth alone makes the
  // image unusable.
  Walk("q 20 0 0 10 0 0 cm /Im Do Q",
       "<< /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 3 >>",
       std::string("\x05\x05\x05", 3));
  EXPECT_TRUE(Objects(pagemodel::kTypeImage).empty());
  // A skipped image must not turn into a filled rectangle either.
  EXPECT_TRUE(Objects(pagemodel::kTypeShape).empty());
}

}  // namespace

// ---- pictures in a book --------------------------------------------------

#include "conversion/conversion_driver.h"

namespace {

using book_checks::Capture;

TEST(ImageBookTest, PicturesReachTheEpubAsPng) {
  walk_test::Session session;
  pdfl_test::TempDir dir;
  // A 40 x 40 picture and a 30 x 8 strip (a raw bitmap for office output).
  std::string photo, strip;
  // The braces build a string of exactly three characters, so zero bytes are kept. The largest
  // value is 39 * 6 = 234, so the ramps do not wrap, and the many colours keep the picture from
  // becoming a filled rectangle.
  for (int i = 0; i < 40 * 40; ++i) photo += std::string{char(i % 40 * 6), char(i / 40 * 6), char(90)};
  for (int i = 0; i < 30 * 8; ++i) strip += std::string{char(i % 30 * 8), char(40), char(i / 30 * 30)};
  // The order of the list fixes the object numbers used in the resources: photo 5, strip 6, font
  // 7.
  const std::string pdf = pdfl_test::SinglePagePdf(
      "BT /F1 12 Tf 10 80 Td (A page with pictures) Tj ET q 80 0 0 40 10 20 cm /Im Do Q "
      "q 60 0 0 16 100 20 cm /St Do Q",
      "<< /XObject << /Im 5 0 R /St 6 0 R >> /Font << /F1 7 0 R >> >>",
      {pdfl_test::Stream("<< /Subtype /Image /Width 40 /Height 40 /ColorSpace /DeviceRGB /BitsPerComponent 8 >>",
                         photo),
       pdfl_test::Stream("<< /Subtype /Image /Width 30 /Height 8 /ColorSpace /DeviceRGB /BitsPerComponent 8 >>", strip),
       pdfl_test::Obj("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")});
  engine::PDFDocument document;
  ASSERT_TRUE(walk_test::OpenBytes(document, dir, "pictures.pdf", pdf));
  engine::DocumentConverter converter(document);
  const std::string epub = dir.path() + "/pictures.epub";
  const engine::PageRange all{1, 0};
  ASSERT_TRUE(converter.ConvertToEpub(platform::Utf8ToUtf16(epub), 1, &all));

  // Error output is merged into the listing, so if unzip fails, its message appears in the failure
  // text of the checks below.
  const std::string listing = Capture("unzip -l '" + epub + "' 2>&1");
  int pngs = 0;
  // Searching on from at + 1 finds each occurrence once. The archive listing names each entry
  // once, so this counts the PNG files.
  for (std::size_t at = listing.find(".png"); at != std::string::npos; at = listing.find(".png", at + 1)) ++pngs;
  EXPECT_EQ(pngs, 2) << listing;
  EXPECT_EQ(listing.find(".dib"), std::string::npos) << listing;
  EXPECT_EQ(listing.find(".bmp"), std::string::npos) << listing;
  EXPECT_EQ(listing.find(".gif"), std::string::npos) << listing;
  // Needs Java and the epubcheck jar at this path. The two JVM options shorten the start of a
  // short run, and the result is judged by the English success message.
  const std::string check =
      Capture("java -XX:TieredStopAtLevel=1 -XX:+UseSerialGC -jar /usr/share/java/epubcheck.jar '" + epub + "' 2>&1");
  EXPECT_NE(check.find("No errors or warnings detected"), std::string::npos) << check;
}

}  // namespace
