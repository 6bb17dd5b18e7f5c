#include "layout/pass_sequence.h"
#include "layoutkit/letter_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layoutkit/domain_dump.h"
#include "layoutkit/fake_document.h"
#include "layoutkit/page_builder.h"
#include "platform/text_codec.h"

namespace {

using namespace pagemodel;
using layoutkit::PageBuilder;

// The text of every chain of the tree, depth first, in entry order.
void CollectChains(const PDFObjectDomain& d, std::vector<std::string>* out) {
  for (int i = 0; i < d.GetCount(); ++i) {
    const PDFObject* o = d.GetAt(i);
    if (!o || o->deleted) continue;
    if (o->GetType() == kTypeDomain) {
      CollectChains(*static_cast<const PDFObjectDomain*>(o), out);
    } else if (o->GetType() == kTypeTextRun && !o->prev) {
      std::string s;
      for (auto* r = static_cast<const PDFTextRun*>(o); r; r = r->NextRun())
        s += platform::Utf16ToUtf8(r->text);
      if (!s.empty()) out->push_back(s);  // spacer lines carry no text
    }
  }
}

// One run per character, as the content walk leaves them.
void AddLineChars(PageBuilder& b, const std::u16string& text, int x, int base) {
  for (char16_t c : text) x = b.AddRun(std::u16string(1, c), x, base)->quad.p[1].x;
}

TEST(PassSequence, PrePassesCleanThePageBeforeLinesAreBuilt) {
  layoutkit::FakeDocument doc;
  doc.SetHiddenObjectOption(true);
  PageBuilder b(12240, 15840, &doc);
  // A heading drawn twice, stroke pass then fill pass.
  PDFTextRun* stroke = b.AddRun(u"Heading", 1440, 1440);
  stroke->style.filled = 0;
  stroke->style.stroked = 1;
  b.AddRun(u"Heading", 1440, 1440);
  // "Caf" then an "e" with an acute accent drawn over it.
  AddLineChars(b, u"Caf", 1440, 2000);
  PDFTextRun* e = b.AddRun(u"e", 1440 + 360, 2000);
  b.AddRun(u"\u00B4", 1440 + 360, 2000 - 40);
  // Text hidden under a white rectangle drawn after it.
  b.AddRun(u"hidden", 1440, 3000);
  b.AddRect({1400, 2700, 3000, 3100}, 0xFFFFFF);
  // Text off the page.
  b.AddRun(u"lost", -4000, 3000);

  const layout::PageLayoutResult result = layoutkit::RunLetterPagePasses(b.Page());

  EXPECT_FALSE(result.fullPageImage);
  EXPECT_FALSE(result.emptyPage);
  EXPECT_EQ(e->text, u"\u00E9");
  std::vector<std::string> chains;
  CollectChains(b.Page(), &chains);
  EXPECT_EQ(chains, (std::vector<std::string>{"Heading", "Café"}))
      << layoutkit::DumpDomain(b.Page());
}

TEST(PassSequence, DocumentStepsRunAtTheirPlace) {
  PageBuilder b;
  AddLineChars(b, u"ab", 1440, 2000);
  std::vector<std::string> seen;
  layout::PageLayoutOptions options;
  options.pageWidth = 12240;
  options.pageHeight = 15840;
  options.mergeAdjacentImages = [&seen](PDFObjectDomain& page) {
    std::vector<std::string> chains;
    CollectChains(page, &chains);
    seen.push_back("merge " + std::to_string(chains.size()));
  };
  options.rasterFallback = [&seen](PDFObjectDomain& page) {
    std::vector<std::string> chains;
    CollectChains(page, &chains);
    seen.push_back("raster " + std::to_string(chains.size()));
  };
  layout::RunPageLayoutPasses(b.Page(), options);
  // Before linking the two characters are two chains; by the fallback they
  // are one line.
  EXPECT_EQ(seen, (std::vector<std::string>{"merge 2", "raster 1"}));
}

TEST(PassSequence, CountsFullPageImagesAndEmptyPages) {
  layoutkit::FixtureImageRecord grey(false, true);
  const struct {
    const char* name;
    bool image;
    const char* counter;
  } cases[] = {{"scanned page", true, layout::kFullPageImageCounter},
               {"empty page", false, layout::kEmptyPageCounter}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    layoutkit::FakeDocument doc;
    PageBuilder b(12240, 15840, &doc);
    if (c.image) b.AddImage({0, 0, 12240, 15840})->SetRecord(&grey);
    layout::PageLayoutOptions options;
    options.pageWidth = 12240;
    options.pageHeight = 15840;
    const layout::PageLayoutResult result = layout::RunPageLayoutPasses(b.Page(), options);
    EXPECT_EQ(result.fullPageImage, c.image);
    EXPECT_EQ(result.greyImage, c.image);
    EXPECT_EQ(result.emptyPage, !c.image);
    EXPECT_EQ(doc.GetStatistic(c.counter), 1);
    EXPECT_EQ(doc.GetStatistic(layout::kGreyPageImageCounter), c.image ? 1 : 0);
  }
}

}  // namespace
