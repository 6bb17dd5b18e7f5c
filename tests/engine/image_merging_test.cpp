// Strips of one picture joined into one image.
#include <gtest/gtest.h>

#include <vector>

#include "images/image_merging.h"
#include "pagemodel/domain.h"
#include "pagemodel/image.h"

namespace {

using engine::PDF_IMAGE_DATA;

constexpr int kOne = 0x10000;

class MergeTest : public ::testing::Test {
 protected:
  MergeTest() : store_(&doc_) { domain_.SetDocument(&doc_); }

  // A 40 x 10 pixel strip of one shade per row band, so no two strips are
  // equal records.
  PDF_IMAGE_DATA* Strip(std::uint8_t shade) {
    imagekit::Image image;
    image.Create(40, 10, 24);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 40; ++x) image.SetPixelColor(x, y, imagekit::Rgb::Of(shade, static_cast<std::uint8_t>(x), 0));
    engine::ImageRecordRequest req;
    req.dib = image.DibBlock();
    req.width = 40;
    req.height = 10;
    req.forcePng = true;
    return engine::CreateImageRecord(std::move(req), &store_);
  }
  // Placed y up in points at (x, y), w x h points; twips y down.
  pagemodel::PDFImage* Place(PDF_IMAGE_DATA* r, int x, int y, int w, int h) {
    auto* image = new pagemodel::PDFImage;
    const pagemodel::ASFixedMatrix m{w * kOne, 0, 0, h * kOne, x * kOne, y * kOne};
    image->SetImageMatrix(&m);
    image->SetRecord(r);
    const pagemodel::ASFixedMatrix flip{kOne, 0, 0, -kOne, 0, 1000 * kOne};
    image->Transform(&flip, 1.0);
    image->UpdateBBoxFromQuad();
    EXPECT_TRUE(domain_.Add(image));
    return image;
  }
  PDF_IMAGE_DATA* RecordOf(pagemodel::PDFImage* image) { return static_cast<PDF_IMAGE_DATA*>(image->GetRecord()); }

  pagemodel::PageModelDocument doc_;
  engine::ImageRecordStore store_;
  pagemodel::PDFObjectDomain domain_;
};

TEST_F(MergeTest, StripsEdgeToEdgeBecomeOnePicture) {
  // Three strips from the top of the page down.
  pagemodel::PDFImage* top = Place(Strip(10), 0, 100, 40, 10);
  pagemodel::PDFImage* middle = Place(Strip(20), 0, 90, 40, 10);
  pagemodel::PDFImage* bottom = Place(Strip(30), 0, 80, 40, 10);
  ASSERT_TRUE(engine::MergeAdjacentImages(domain_, store_));
  EXPECT_FALSE(top->deleted);
  EXPECT_TRUE(middle->deleted);
  EXPECT_TRUE(bottom->deleted);
  EXPECT_EQ(RecordOf(top)->width, 40);
  EXPECT_EQ(RecordOf(top)->height, 30);
  const pagemodel::RECT box = pagemodel::QuadBounds(top->quad);
  EXPECT_EQ(box.bottom - box.top, 600);
  imagekit::Image joined;
  ASSERT_TRUE(engine::DecodeImageRecord(*RecordOf(top), &joined));
  EXPECT_EQ(joined.GetPixelColor(5, 0).red, 10);
  EXPECT_EQ(joined.GetPixelColor(5, 29).red, 30);
}

TEST_F(MergeTest, StripsThatDoNotFitStayApart) {
  struct Case {
    const char* name;
    int secondHeightPoints;  // the first strip is 10 points high
    bool breakSecond;
  } cases[] = {
      {"scale 20 % off", 12, false},
      // A strip that does not decode: the group is not joined and every
      // strip stays on the page.
      {"undecodable strip", 10, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    domain_.DeleteAll();
    domain_.Compact();
    pagemodel::PDFImage* first = Place(Strip(40), 0, 100, 40, 10);
    PDF_IMAGE_DATA* second = Strip(50);
    if (c.breakSecond) second->data.assign(16, 0x42);
    pagemodel::PDFImage* next = Place(second, 0, 100 - c.secondHeightPoints, 40, c.secondHeightPoints);
    engine::MergeAdjacentImages(domain_, store_);
    EXPECT_FALSE(first->deleted);
    EXPECT_FALSE(next->deleted);
    EXPECT_EQ(RecordOf(first)->height, 10);
  }
}

}  // namespace
