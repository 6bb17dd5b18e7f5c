// The image pass and the crop to a clip rectangle.
#include <gtest/gtest.h>

#include <memory>

#include "images/image_passes.h"
#include "output/page_model_emitter.h"
#include "pagemodel/domain.h"
#include "pagemodel/image.h"

namespace {

using engine::PDF_IMAGE_DATA;

constexpr int kOne = 0x10000;

class ImagePassTest : public ::testing::Test {
 protected:
  ImagePassTest() : store_(&doc_) { domain_.SetDocument(&doc_); }

  // A w x h picture whose left half is red and right half blue, with a
  // green top-left pixel.
  PDF_IMAGE_DATA* Record(int w, int h) {
    imagekit::Image image;
    image.Create(w, h, 24);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        image.SetPixelColor(x, y, x < w / 2 ? imagekit::Rgb::Of(255, 0, 0) : imagekit::Rgb::Of(0, 0, 255));
    image.SetPixelColor(0, 0, imagekit::Rgb::Of(0, 255, 0));  // no symmetry to hide a flip
    engine::ImageRecordRequest req;
    req.dib = image.DibBlock();
    req.width = w;
    req.height = h;
    return engine::CreateImageRecord(std::move(req), &store_);
  }
  // Placed with a 16.16 matrix; twips are points x 20 (scale 1).
  pagemodel::PDFImage* Place(PDF_IMAGE_DATA* r, pagemodel::ASFixedMatrix m) {
    auto* image = new pagemodel::PDFImage;
    image->SetImageMatrix(&m);
    image->SetRecord(r);
    image->Transform(nullptr, 1.0);
    image->UpdateBBoxFromQuad();
    EXPECT_TRUE(domain_.Add(image));
    return image;
  }
  PDF_IMAGE_DATA* RecordOf(pagemodel::PDFImage* image) { return static_cast<PDF_IMAGE_DATA*>(image->GetRecord()); }
  imagekit::Rgb Pixel(pagemodel::PDFImage* image, int x, int y) {
    imagekit::Image pixels;
    EXPECT_TRUE(engine::DecodeImageRecord(*RecordOf(image), &pixels));
    return pixels.GetPixelColor(x, y);
  }
  // Crops a 1000 x 40 picture placed 100 x 50 points to its left half;
  // returns the clip.
  pagemodel::RECT CropToLeftHalf(pagemodel::PDFImage** image) {
    *image = Place(Record(1000, 40), {100 * kOne, 0, 0, 50 * kOne, 0, 0});
    const pagemodel::RECT box = pagemodel::QuadBounds((*image)->quad);
    pagemodel::RECT clip = box;
    clip.right = box.left + (box.right - box.left) / 2;
    engine::CropImageToRect(*image, box, clip, store_);
    return clip;
  }

  pagemodel::PageModelDocument doc_;
  engine::ImageRecordStore store_;
  pagemodel::PDFObjectDomain domain_;
};

TEST_F(ImagePassTest, SmallPicturesAreUpscaledWithinTheCap) {
  struct Case {
    int shownPoints, factor;
  } cases[] = {{200, 16}, {30, 3}, {10, 1}};
  for (const Case& c : cases) {
    PDF_IMAGE_DATA* r = Record(40, 40);
    pagemodel::PDFImage* image = Place(r, {c.shownPoints * 4 * kOne, 0, 0, 40 * kOne, 0, 0});
    engine::NormalizePageImages(domain_, store_, 1.0);
    EXPECT_EQ(RecordOf(image)->width, 40 * c.factor) << c.shownPoints;
    EXPECT_EQ(RecordOf(image)->height, 40);
    image->MarkDeleted();
    domain_.Compact();
  }
}

TEST_F(ImagePassTest, UpscaleBeyondTheSideLimitLeavesThePixels) {
  PDF_IMAGE_DATA* r = Record(400, 40);
  pagemodel::PDFImage* image = Place(r, {4000 * kOne, 0, 0, 40 * kOne, 0, 0});
  engine::NormalizePageImages(domain_, store_, 1.0);
  EXPECT_EQ(RecordOf(image)->width, 400);
  EXPECT_EQ(doc_.GetStatistic("imagePass.upscaleTooLarge"), 1);
}

TEST_F(ImagePassTest, TurnedPictureBecomesUpright) {
  PDF_IMAGE_DATA* r = Record(40, 20);
  // A quarter turn anticlockwise: the image's x axis runs up the page.
  pagemodel::PDFImage* image = Place(r, {0, 40 * kOne, -20 * kOne, 0, 100 * kOne, 0});
  image->interpolate = 1;
  engine::NormalizePageImages(domain_, store_, 1.0);
  EXPECT_EQ(RecordOf(image)->width, 20);
  EXPECT_EQ(RecordOf(image)->height, 40);
  EXPECT_EQ(image->matrix.b, 0);
  EXPECT_EQ(image->matrix.c, 0);
  const pagemodel::Quad& q = image->quad;
  EXPECT_EQ(q.p[0].y, q.p[1].y);
  EXPECT_EQ(q.p[0].x, q.p[3].x);
  EXPECT_LT(q.p[0].x, q.p[1].x);
  // Turned left, the red left half is now at the bottom.
  EXPECT_TRUE(Pixel(image, 10, 39).SameColour(imagekit::Rgb::Of(255, 0, 0)));
  EXPECT_TRUE(Pixel(image, 10, 0).SameColour(imagekit::Rgb::Of(0, 0, 255)));
}

TEST_F(ImagePassTest, SharedRecordIsCopiedNotChanged) {
  PDF_IMAGE_DATA* r = Record(40, 40);
  pagemodel::PDFImage* first = Place(r, {40 * kOne, 0, 0, -40 * kOne, 0, 40 * kOne});  // mirrored
  pagemodel::PDFImage* second = Place(r, {40 * kOne, 0, 0, 40 * kOne, 100 * kOne, 0});
  engine::NormalizePageImages(domain_, store_, 1.0);
  EXPECT_NE(RecordOf(first), r);
  EXPECT_EQ(RecordOf(second), r);
  EXPECT_EQ(r->refCount, 1);
  EXPECT_EQ(RecordOf(first)->refCount, 1);
  EXPECT_EQ(RecordOf(first)->cosId, -1);
}

TEST_F(ImagePassTest, CropKeepsTheClippedHalf) {
  pagemodel::PDFImage* image = nullptr;
  const pagemodel::RECT clip = CropToLeftHalf(&image);
  EXPECT_EQ(RecordOf(image)->width, 500);
  EXPECT_EQ(RecordOf(image)->height, 40);
  EXPECT_TRUE(Pixel(image, 499, 5).SameColour(imagekit::Rgb::Of(255, 0, 0)));
  const pagemodel::RECT after = pagemodel::QuadBounds(image->quad);
  EXPECT_EQ(after.right, clip.right);
  EXPECT_EQ(after.left, clip.left);
}

TEST_F(ImagePassTest, CropResamplesWhenPixelsAreTooCoarse) {
  // Two pixels over 1000 twips: a clip edge at 30 % needs a finer grid.
  PDF_IMAGE_DATA* r = Record(2, 40);
  pagemodel::PDFImage* image = Place(r, {50 * kOne, 0, 0, 50 * kOne, 0, 0});
  const pagemodel::RECT box = pagemodel::QuadBounds(image->quad);
  pagemodel::RECT clip = box;
  clip.left = box.left + 300;
  engine::CropImageToRect(image, box, clip, store_);
  // Five times as fine, the edge at pixel 3 of 10 maps back to 300 twips.
  EXPECT_EQ(RecordOf(image)->width, 7);
  EXPECT_EQ(pagemodel::QuadBounds(image->quad).left, clip.left);
}

// A record an e-book always scales down keeps the picture its bytes hold;
// a pass that changes the bytes (a crop, a turn, a copy of a shared record)
// must not leave the old picture to be written in place of the new one.
TEST_F(ImagePassTest, ChangedRecordsKeepNoPictureOfTheirOldBytes) {
  auto check = [&](pagemodel::PDFImage* image, const char* name) {
    engine::EncodedImage e;
    ASSERT_TRUE(engine::GetEncodedImage(*image, &e)) << name;
    if (!e.pixels) return;
    imagekit::Image back;
    ASSERT_TRUE(engine::DecodeImageRecord(*RecordOf(image), &back)) << name;
    EXPECT_EQ(e.pixels->DibBlock(), back.DibBlock()) << name;
  };
  // A record this size is a quick one that keeps its picture.
  PDF_IMAGE_DATA* r = Record(1000, 40);
  ASSERT_TRUE(r->quick && r->pixels);
  pagemodel::PDFImage* cropped = nullptr;
  CropToLeftHalf(&cropped);
  ASSERT_EQ(RecordOf(cropped)->width, 500);
  check(cropped, "cropped");

  pagemodel::PDFImage* turned = Place(Record(1000, 40), {0, 100 * kOne, -4 * kOne, 0, 100 * kOne, 0});
  r = Record(1000, 40);
  pagemodel::PDFImage* mirrored = Place(r, {100 * kOne, 0, 0, -4 * kOne, 0, 4 * kOne});
  Place(r, {100 * kOne, 0, 0, 4 * kOne, 0, 300 * kOne});
  engine::NormalizePageImages(domain_, store_, 1.0);
  ASSERT_EQ(RecordOf(turned)->height, 1000);
  ASSERT_NE(RecordOf(mirrored), r);
  check(turned, "turned");
  check(mirrored, "mirrored copy of a shared record");
}

}  // namespace
