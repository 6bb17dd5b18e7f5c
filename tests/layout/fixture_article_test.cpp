// A three-page article built with the page kit and run through the whole
// pass sequence: a heading drawn twice, two columns, a hyphenated line end,
// an underlined word, a superscript, an accent drawn over its letter, a
// picture beside a paragraph and text hidden under a white rectangle. A
// small walk over the analysed tree drives a recording writer the way the
// page emitter does: one paragraph per line chain, pictures after the text
// they are anchored to.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "layout/pass_sequence.h"
#include "layoutkit/domain_dump.h"
#include "layoutkit/fake_document.h"
#include "layoutkit/letter_page.h"
#include "layoutkit/page_builder.h"
#include "layoutkit/recording_writer.h"
#include "platform/text_codec.h"

namespace {

using namespace pagemodel;
using layoutkit::PageBuilder;

constexpr int kArticlePitch = 300;

// One run per character, as the content walk leaves them.
int AddChars(PageBuilder& b, const std::u16string& text, int x, int baseline, int size = 240) {
  for (char16_t c : text) x = b.AddRun(std::u16string(1, c), x, baseline, size)->quad.p[1].x;
  return x;
}

int AddLines(PageBuilder& b, const std::vector<std::u16string>& lines, int x, int baseline) {
  for (const std::u16string& l : lines) {
    AddChars(b, l, x, baseline);
    baseline += kArticlePitch;
  }
  return baseline;
}

void WritePicture(layoutkit::RecordingWriter& w, const PDFObject& o) {
  MSWordPicture picture;
  const RECT r = QuadBounds(o.quad);
  picture.left = r.left;
  picture.top = r.top;
  picture.right = r.right;
  picture.bottom = r.bottom;
  w.InsertPicture(&picture, nullptr);
}

// What the page emitter does with an analysed tree, reduced to what the
// article shows: text chains as paragraphs, the pictures and blocks
// anchored to them after them, other pictures where they stand.
void Emit(layoutkit::RecordingWriter& w, const PDFObjectDomain& d) {
  for (int i = 0; i < d.GetCount(); ++i) {
    const PDFObject* o = d.GetAt(i);
    if (!o || o->deleted || o->consumed) continue;
    if (o->GetType() == kTypeDomain) {
      Emit(w, *static_cast<const PDFObjectDomain*>(o));
    } else if (o->GetType() == kTypeImage) {
      WritePicture(w, *o);
    } else if (o->GetType() == kTypeTextRun && !o->prev) {
      auto* head = static_cast<const PDFTextRun*>(o);
      if (head->text.empty() && !head->next) continue;  // spacer line
      MSWordParagraphFormat format;
      if (head->lineExtents) format.alignment = std::max(0, head->lineExtents->alignment);
      w.BeginParagraph(&format);
      std::vector<const PDFObject*> anchored;
      const int baseline = head->lineExtents ? head->lineExtents->baseline : head->originY;
      for (const PDFTextRun* r = head; r; r = r->NextRun()) {
        MSWordCharFormat cf;
        r->GetCharFormat(&cf, baseline);
        w.SetCharFormat(&cf);
        if (!r->text.empty()) w.WriteText(r->text.c_str());
        anchored.insert(anchored.end(), r->attached.begin(), r->attached.end());
      }
      w.EndParagraph(false);
      for (const PDFObject* a : anchored) {
        if (a->GetType() == kTypeImage) WritePicture(w, *a);
        if (a->GetType() == kTypeDomain) Emit(w, *static_cast<const PDFObjectDomain*>(a));
      }
    }
  }
}

std::string Unquote(const std::string& line) {
  const size_t a = line.find('"'), b = line.rfind('"');
  return a == std::string::npos || b <= a ? "" : line.substr(a + 1, b - a - 1);
}

// Paragraph texts in writing order; "[picture]" for pictures, and the
// underlined, raised text marked as _word_ and ^text^.
std::vector<std::string> Summary(const layoutkit::RecordingWriter& w) {
  std::vector<std::string> out;
  std::string paragraph, mark, open;
  auto switchMark = [&](const std::string& next) {
    if (next == open) return;
    paragraph += open + next;
    open = next;
  };
  for (const std::string& line : w.Lines()) {
    if (line.rfind("BeginParagraph", 0) == 0) {
      paragraph.clear();
      open.clear();
    } else if (line.rfind("SetCharFormat", 0) == 0) {
      mark = line.find(" underline=1 ") != std::string::npos     ? "_"
             : line.find(" superscript=1 ") != std::string::npos ? "^"
                                                                  : "";
    } else if (line.rfind("WriteText", 0) == 0) {
      switchMark(mark);
      paragraph += Unquote(line);
    } else if (line.rfind("EndParagraph", 0) == 0) {
      switchMark("");
      out.push_back(paragraph);
    } else if (line.rfind("InsertPicture", 0) == 0) {
      out.push_back("[picture]");
    }
  }
  return out;
}

std::unique_ptr<PageBuilder> PageOne(PageModelDocument* doc) {
  auto b = std::make_unique<PageBuilder>(12240, 15840, doc);
  // The heading, stroked and then filled.
  PDFTextRun* outline = b->AddRun(u"Layout Notes", 1440, 1900, 360);
  outline->style.filled = 0;
  outline->style.stroked = 1;
  b->AddRun(u"Layout Notes", 1440, 1900, 360);
  AddLines(*b,
           {u"reading order matters when pages hold", u"two columns of text and the converter",
            u"must follow every column from its top", u"down to its bottom before moving over",
            u"to the next column so that these exam-", u"ples read well"},
           1440, 2600);
  // The second column's lines sit half a line lower than the first's.
  const int top2 = 2600 + kArticlePitch / 2;
  AddLines(*b,
           {u"the second column continues with a", u"picture-free paragraph whose lines",
            u"end where the column ends and whose"},
           6600, top2);
  // "column" in the first line of the second column is underlined.
  b->AddRule(7800, top2 + 40, 8520, top2 + 40, 15);
  // The last line ends with a raised, smaller figure.
  const int end = AddChars(*b, u"last line is short", 6600, top2 + 3 * kArticlePitch);
  AddChars(*b, u"2", end, top2 + 3 * kArticlePitch - 100, 140);
  return b;
}

std::unique_ptr<PageBuilder> PageTwo(PageModelDocument* doc) {
  auto b = std::make_unique<PageBuilder>(12240, 15840, doc);
  AddLines(*b,
           {u"a picture stands to the right of this", u"paragraph and has to travel with it",
            u"wherever the reader's screen puts it"},
           1440, 2600);
  b->AddImage(RECT{7000, 2500, 10000, 3600});
  return b;
}

std::unique_ptr<PageBuilder> PageThree(PageModelDocument* doc) {
  auto b = std::make_unique<PageBuilder>(12240, 15840, doc);
  // "Caf" and an "e" with an acute accent drawn over it.
  int x = AddChars(*b, u"at the Caf", 1440, 2600);
  b->AddRun(u"e", x, 2600);
  b->AddRun(u"\u00B4", x, 2600 - 40);
  AddChars(*b, u" we met", x + 120, 2600);
  // A line hidden under a white rectangle drawn after it.
  AddChars(*b, u"secret words", 1440, 4000);
  b->AddRect(RECT{1400, 3700, 3500, 4100}, 0xFFFFFF);
  AddChars(*b, u"the end", 1440, 5000);
  return b;
}

TEST(FixtureArticle, ParagraphsComeOutInReadingOrder) {
  layoutkit::FakeDocument doc(kOutputEpub);
  doc.SetHiddenObjectOption(true);
  std::vector<std::unique_ptr<PageBuilder>> pages;
  pages.push_back(PageOne(&doc));
  pages.push_back(PageTwo(&doc));
  pages.push_back(PageThree(&doc));

  layoutkit::RecordingWriter writer;
  std::string dumps;
  for (auto& page : pages) {
    RECT margins{};
    layoutkit::RunLetterPagePasses(page->Page(), &margins);
    writer.BeginPage(12240, 15840, margins.left, margins.top, margins.right, margins.bottom);
    Emit(writer, page->Page());
    writer.EndPage(&page == &pages.back());
    dumps += layoutkit::DumpDomain(page->Page());
  }

  const std::vector<std::string> expected = {
      "Layout Notes",
      "reading order matters when pages hold two columns of text and the converter must "
      "follow every column from its top down to its bottom before moving over to the next "
      "column so that these exam\u00ADples read well",
      "the second _column_ continues with a picture-free paragraph whose lines end where the "
      "column ends and whose last line is short^2^",
      "a picture stands to the right of this paragraph and has to travel with it wherever "
      "the reader's screen puts it",
      "[picture]",
      "at the Caf\u00E9 we met",
      "the end",
  };
  EXPECT_EQ(Summary(writer), expected) << writer.Log() << dumps;
}

}  // namespace
