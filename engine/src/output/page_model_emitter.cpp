/*
 * Replays an analysed page model as calls on an MSWordWriter. EmitDomain walks a domain's objects
 * in their stored order and hands each to a function for its kind; nested domains and the contents
 * of table cells lead back to EmitDomain. Blocks anchored to text are written after it: in e-books
 * at the end of the paragraph if they stand near their line, otherwise once the enclosing domain
 * is closed. Pictures pass through PlanPicture and PreparePicture, which need no writer, so
 * PreparePictures can make them ahead and EmitImage finds them by image object.
 */
#include "output/page_model_emitter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <utility>
#include <vector>


#include "common/document_support.h"
#include "common/image_records.h"
#include "document/pdf_document.h"
#include "imagekit/image.h"
#include "layout/anchoring.h"
#include "layout/reading_order.h"
#include "layout/text_box_style.h"
#include "output/blank_squeeze.h"
#include "output/line_reading_order.h"
#include "pagemodel/page_model_document.h"

namespace engine {

using pagemodel::CTableCell;
using pagemodel::FLOWING_LINE_DESC;
using pagemodel::PDFGraphicState;
using pagemodel::PDFImage;
using pagemodel::PDFObject;
using pagemodel::PDFObjectDomain;
using pagemodel::PDFShape;
using pagemodel::PDFTable;
using pagemodel::PDFTextRun;
using pagemodel::POINT;
using pagemodel::PageImageRecord;
using pagemodel::PathSegment;
using pagemodel::PointDistance;
using pagemodel::RECT;
using pagemodel::kClosePath;
using pagemodel::kCurveTo;
using pagemodel::kLeftToRight;
using pagemodel::kLineTo;
using pagemodel::kMoveTo;
using pagemodel::kNoColour;
using pagemodel::kOutputEpub;
using pagemodel::kOutputMobi;
using pagemodel::kOutputRtf;
using pagemodel::kOutputSpreadsheet;
using pagemodel::kOutputWord;
using pagemodel::kRectSegment;
using pagemodel::kTypeDomain;
using pagemodel::kTypeImage;
using pagemodel::kTypeShape;
using pagemodel::kTypeTable;
using pagemodel::kTypeTextRun;

// Lends the record's bytes rather than copying them: data and pixels point into the record, so
// they hold only while it lives and its data stays unchanged. False means that there are no bytes
// or no pixel size, and out is then untouched.
bool GetEncodedImage(const pagemodel::PDFImage& image, EncodedImage* out) {
  const auto* r = static_cast<const PDF_IMAGE_DATA*>(image.GetRecord());
  if (!r || r->data.empty() || r->width <= 0 || r->height <= 0) return false;
  out->pixelWidth = r->width;
  out->pixelHeight = r->height;
  out->transparentColour = r->transparentColor;
  out->data = r->data.data();
  out->length = static_cast<int>(r->data.size());
  out->format = r->format;  // the record formats are the writers' picture formats
  out->hasMask = r->HasMask();
  out->quick = r->quick != 0;
  out->pixels = r->quick ? r->pixels.get() : nullptr;
  return true;
}

namespace {

// One degree in 16.16 fixed point, the unit of ASFixed angles.
constexpr ASFixed kDegree = 0x10000;

// [45, 135) or [225, 315) degrees: the object stands on its side.
bool OnItsSide(ASFixed angle) {
  return (angle >= 45 * kDegree && angle < 135 * kDegree) || (angle >= 225 * kDegree && angle < 315 * kDegree);
}

// Translates PDF's join codes (0 miter, 1 round, 2 bevel) into the writer's numbering. An unknown
// code is treated as round.
int WriterJoin(int pdfJoin) {
  switch (pdfJoin) {
    case 0:
      return 1;
    case 1:
      return 2;
    case 2:
      return 0;
    default:
      return 2;
  }
}

// Translates PDF's cap codes (0 butt, 1 round, 2 square) into the writer's numbering. An unknown
// code is treated as butt.
int WriterCap(int pdfCap) {
  switch (pdfCap) {
    case 0:
      return 2;
    case 1:
      return 0;
    case 2:
      return 1;
    default:
      return 2;
  }
}

imagekit::ImageType PictureKitType(int format) {
  switch (format) {
    case kPictureJpeg:
      return imagekit::ImageType::Jpeg;
    case kPicturePng:
      return imagekit::ImageType::Png;
    case kPictureGif:
      return imagekit::ImageType::Gif;
    default:
      return imagekit::ImageType::Bmp;
  }
}

bool IsEBook(int outputType) { return outputType == kOutputEpub || outputType == kOutputMobi; }

}  // namespace

// Decides how a picture is to be written without touching its pixels. Only the last lines set
// write, so every early return means that the picture is left out, and callers must test it before
// using the rest.
PicturePlan PlanPicture(const PDFImage& image, const EncodedImage& data, int outputType, int optionBits) {
  PicturePlan plan;
  ASFixed angle = 0;
  int lengthA = 0, lengthB = 0, mirrored = 0;
  DecomposeMatrix(FromPageMatrix(image.matrix), &angle, &lengthA, &lengthB, &mirrored);
  // Whole degrees: the decomposition's rounding must not turn 90 into 89.99.
  const int degrees = static_cast<int>(std::lround(angle / 65536.0)) % 360;
  plan.mirrored = mirrored != 0;
  if (degrees == 180 && plan.mirrored) {
    plan.mirrored = false;
    plan.angle = 0;
  } else if (degrees % 90 == 0) {
    // The angle has two units: whole degrees for quarter turns, 16.16 fixed point for anything
    // else. They cannot be confused, because an angle that gets to the other branch is at least
    // half a degree from a quarter turn, far above 270 as a raw number. Code that reads plan.angle
    // must tell the two apart, as rightAngle does.
    plan.angle = degrees;
  } else {
    plan.angle = angle;
  }
  const bool rightAngle = plan.angle == 0 || plan.angle == 90 || plan.angle == 180 || plan.angle == 270;
  const bool upright = plan.angle == 0 || plan.angle == 180;
  const bool eBook = IsEBook(outputType);
  if (data.pixelWidth <= 0 || data.pixelHeight <= 0) return plan;
  // In e-books a picture at most 16 pixels wide as shown is left out. After a quarter turn the
  // shown width is the stored height.
  if (eBook && rightAngle && (upright ? data.pixelWidth <= 16 : data.pixelHeight <= 16)) return plan;

  const POINT* p = image.quad.p;
  // The sums are made in 64 bits, since two large coordinates could overflow an int before the
  // halving.
  const int cx = static_cast<int>((static_cast<long long>(p[0].x) + p[2].x) / 2);
  const int cy = static_cast<int>((static_cast<long long>(p[0].y) + p[2].y) / 2);
  // a is the length of the picture's own horizontal side and b that of its vertical one, whatever
  // way it is turned.
  const int a = PointDistance(p[3].x, p[3].y, p[2].x, p[2].y);
  const int b = PointDistance(p[0].x, p[0].y, p[3].x, p[3].y);
  // An image drawn with no width or height shows nothing and has no
  // resolution.
  if (a <= 0 || b <= 0) return plan;
  // Brought back to fixed point, which OnItsSide expects. A picture with a = 2880 and b = 1440 at
  // 90 degrees gets a box 1440 wide and 2880 high about the same centre.
  const bool side = OnItsSide(rightAngle ? plan.angle * kDegree : plan.angle);
  if (side)
    plan.box = RECT{cx - b / 2, cy - a / 2, cx - b / 2 + b, cy - a / 2 + a};
  else
    plan.box = RECT{cx - a / 2, cy - b / 2, cx - a / 2 + a, cy - b / 2 + b};

  // Pixels per inch along each side, with 1440 twips to the inch: 3000 pixels over 7200 twips give
  // 600.
  const double rx = data.pixelWidth * 1440.0 / a;
  const double ry = data.pixelHeight * 1440.0 / b;
  const double r = std::max(rx, ry);
  const double cap = (eBook || outputType == kOutputSpreadsheet) ? 200.0 : 1200.0;
  // A picture with a transparent colour is not scaled down: resampling mixes neighbouring pixels,
  // and the mixed ones would no longer match that colour.
  if (data.transparentColour == kNoColor) {
    // Scales only when both sides are above the cap, and brings the lower one down to it. With a
    // cap of 200, rx = 600 and ry = 400 give 0.5, so 300 and 200 remain.
    if (rx > cap && ry > cap) plan.scale = cap / std::min(rx, ry);
    if (eBook) {
      // The limits are for the picture as shown, while the scale is applied to the stored pixels
      // before they are turned, so a quarter turn swaps them. An upright picture 1200 pixels wide
      // gets a scale of 0.5 at most.
      const bool turned = plan.angle == 90 || plan.angle == 270;
      const double maxW = turned ? kEBookPictureSide : 600.0;
      const double maxH = turned ? 600.0 : kEBookPictureSide;
      plan.scale = std::min({plan.scale, maxW / data.pixelWidth, maxH / data.pixelHeight});
    }
  }
  plan.grey = (optionBits & kOptionGreyscale) != 0 && !data.imageFlag;
  // Marks pictures that may become JPEG. PreparePicture makes that change only for 24-bit pixels,
  // so a palette picture keeps its format unless another rule changes it.
  plan.reencode = data.format != kPictureJpeg && r >= 150 && !data.imageFlag && !plan.grey && !data.hasMask;
  if (outputType == kOutputMobi && data.format == kPicturePng) plan.reencode = true;
  plan.write = true;
  return plan;
}

// Blends an image's alpha plane, and its transparent colour (the kit's or
// the record's), onto white; true when a pixel changed.
static bool FlattenOntoWhite(imagekit::Image& kit, COLORREF recordKey) {
  // The kit's own transparent colour goes before the record's. With neither a colour nor an alpha
  // plane there is nothing to blend.
  std::optional<imagekit::Rgb> key = kit.TransColor();
  if (!key && recordKey != kNoColor)
    key = imagekit::Rgb::Of(recordKey & 0xFF, (recordKey >> 8) & 0xFF, (recordKey >> 16) & 0xFF);
  if (!kit.HasAlpha() && !key) return false;
  // Blended colours need true colour, because a palette might not hold them.
  if (kit.Bpp() != 24 && !kit.IncreaseBpp(24)) return false;
  bool changed = false;
  for (int y = 0; y < kit.Height(); ++y)
    for (int x = 0; x < kit.Width(); ++x) {
      const imagekit::Rgb c = kit.GetPixelColor(x, y);
      int alpha = kit.AlphaGet(x, y);
      // A pixel in the transparent colour counts as fully transparent, whatever its alpha says,
      // and so ends up white.
      if (key && c.SameColour(*key)) alpha = 0;
      if (alpha == 255) continue;
      // Mixes with white in proportion to alpha; the 127 rounds the division. Black at alpha 128
      // gives (255 * 127 + 127) / 255 = 127.
      auto blend = [alpha](std::uint8_t v) {
        return static_cast<std::uint8_t>((v * alpha + 255 * (255 - alpha) + 127) / 255);
      };
      kit.SetPixelColor(x, y, imagekit::Rgb::Of(blend(c.red), blend(c.green), blend(c.blue)));
      changed = true;
    }
  // Removed only after the loop, which reads the alpha. Left in place, they would apply
  // transparency a second time to pixels that already carry it.
  kit.AlphaDelete();
  kit.ClearTransColor();
  return changed;
}

// The first and the last text line of a flow when each is a paragraph of
// one line set apart from the rest by at least a blank line: a running head
// ("46 CHAPTER 3. ...") or foot (a page number with its title). Lines of one
// character are left out, since a framed letter becomes a drop capital.
static std::pair<PDFTextRun*, PDFTextRun*> RunningLines(const PDFObjectDomain& domain) {
  // Holds the heads that EmitDomain would write as lines, by the same tests, so that neighbours
  // here are neighbours in the output.
  std::vector<PDFTextRun*> lines;
  for (int i = 0; i < domain.GetCount(); ++i) {
    PDFObject* object = domain.GetAt(i);
    if (!object || object->deleted || object->prev || object->consumed || object->GetType() != kTypeTextRun)
      continue;
    auto* head = static_cast<PDFTextRun*>(object);
    if (!head->IsGraphicText()) lines.push_back(head);
  }
  auto blank = [](const PDFTextRun* h) { return !h->next && h->text.empty(); };
  auto lone = [](const PDFTextRun* h) {
    const FLOWING_LINE_DESC* d = h->lineExtents.get();
    std::size_t letters = 0;
    for (const PDFTextRun* r = h; r; r = r->NextRun())
      for (char16_t c : r->text) letters += c != u' ' ? 1 : 0;
    // flag1 marks a line that begins a paragraph and flag2 one that ends it; both together make a
    // paragraph of a single line.
    return d && d->flag1 && d->flag2 && letters >= 2;
  };
  std::pair<PDFTextRun*, PDFTextRun*> out{nullptr, nullptr};
  std::size_t first = 0, last = lines.size();
  while (first < lines.size() && blank(lines[first])) ++first;
  while (last > first && blank(lines[last - 1])) --last;
  // Three entries are the least that hold a line, a blank and other text. The test also keeps
  // first + 1 and last - 2 inside the list.
  if (last - first < 3) return out;
  if (lone(lines[first]) && blank(lines[first + 1])) out.first = lines[first];
  if (lone(lines[last - 1]) && blank(lines[last - 2])) out.second = lines[last - 1];
  return out;
}

PageModelEmitter::PageModelEmitter(MSWordWriter* writer, EmitterSettings settings)
    : writer_(writer), settings_(std::move(settings)) {}

bool PageModelEmitter::EBook() const { return IsEBook(settings_.outputType); }

bool PageModelEmitter::WordLike() const {
  return settings_.outputType == kOutputWord || settings_.outputType == kOutputRtf;
}

// Whether the domain holds text lines of its own (besides graphic text,
// which is written in any case).
static bool HoldsOwnLines(const PDFObjectDomain& domain) {
  for (int i = 0; i < domain.GetCount(); ++i) {
    const PDFObject* object = domain.GetAt(i);
    if (!object || object->deleted || object->prev || object->consumed || object->GetType() != kTypeTextRun) continue;
    if (!static_cast<const PDFTextRun*>(object)->IsGraphicText()) return true;
  }
  return false;
}

// Blanks, no-break spaces and tabs are not counted. The count of letters written and CountLetters
// both use this, so the two can be compared.
static std::size_t ChainLetters(const PDFTextRun* head) {
  std::size_t letters = 0;
  for (const PDFTextRun* run = head; run; run = run->NextRun())
    for (char16_t c : run->text) letters += c != u' ' && c != 0xA0 && c != u'\t' ? 1 : 0;
  return letters;
}

// Counts the letters below a domain, including those in nested domains, in table cells and in
// domains anchored to a run. The tests that skip objects are the ones EmitDomain uses.
std::size_t PageModelEmitter::CountLetters(const PDFObjectDomain& domain) {
  std::size_t letters = 0;
  for (int i = 0; i < domain.GetCount(); ++i) {
    const PDFObject* object = domain.GetAt(i);
    if (!object || object->deleted || object->prev || object->consumed) continue;
    if (object->GetType() == kTypeTextRun) {
      const auto* head = static_cast<const PDFTextRun*>(object);
      letters += ChainLetters(head);
      for (const PDFTextRun* run = head; run; run = run->NextRun())
        for (const PDFObject* attached : run->attached)
          if (attached && !attached->deleted && attached->GetType() == kTypeDomain)
            letters += CountLetters(*static_cast<const PDFObjectDomain*>(attached));
    } else if (object->GetType() == kTypeDomain) {
      letters += CountLetters(*static_cast<const PDFObjectDomain*>(object));
    } else if (object->GetType() == kTypeTable) {
      const auto* table = static_cast<const PDFTable*>(object);
      for (int c = 0; c < table->GetCellCount(); ++c)
        if (const CTableCell* cell = table->GetCell(c)) letters += CountLetters(*cell->GetContentDomain());
    }
  }
  return letters;
}

// Chooses how a domain found inside another is opened: as a group, as a text box or as neither. In
// the last case its pictures, shapes, tables, graphic text and nested domains are still written.
void PageModelEmitter::EmitNested(PDFObjectDomain* domain, const RECT* box) {
  // A domain written without the group flag writes no lines of its own, as
  // its lines are expected in nested domains. One whose lines stand side by
  // side (a heading beside a column of descriptions) still holds them itself:
  // it goes out as a text box rather than losing them.
  if (domain->IsMainFlow() && !domain->IsTextBox())
    EmitDomain(domain, false, true, box, false);
  else if (domain->IsSingleLine(nullptr) || HoldsOwnLines(*domain))
    EmitDomain(domain, true, true, box, false);
  else
    EmitDomain(domain, false, false, box, false);
}

namespace {

// The top of the first text line after the domain's i-th object, INT_MIN
// when none follows: nothing lies between the last line and the next one.
int NextLineTop(const PDFObjectDomain& domain, int i) {
  for (int k = i + 1; k < domain.GetCount(); ++k) {
    const PDFObject* o = domain.GetAt(k);
    if (!o || o->deleted || o->prev || o->consumed || o->GetType() != kTypeTextRun) continue;
    const auto* r = static_cast<const PDFTextRun*>(o);
    // Empty paragraphs and graphic text are passed over, so the white space is measured to the
    // next line that shows text.
    if (r->IsGraphicText() || (!r->next && r->text.empty())) continue;
    return r->box.top;
  }
  return INT_MIN;
}

}  // namespace

// Opens the container, writes the objects, then the waiting blocks, closes the container and
// writes the remaining anchored domains behind it. asTextBox decides the container when both flags
// are set, while asGroup alone decides whether text lines are written. The same box is passed on
// to every nested domain.
void PageModelEmitter::EmitDomain(PDFObjectDomain* domain, bool asTextBox, bool asGroup, const RECT* box,
                                  bool cellContent) {
  if (!writer_ || !domain || !box) return;
  if (asTextBox) {
    MSWordTextBox record;
    layout::GetTextBoxInfo(*domain, &record);
    writer_->BeginTextBox(&record);
  } else if (asGroup) {
    writer_->BeginGroup(box->left, box->top, box->right, box->bottom);
  }

  bool previousEmpty = false;
  bool firstChain = true;
  const std::pair<PDFTextRun*, PDFTextRun*> apart = EBook() && asGroup && !asTextBox
                                                         ? RunningLines(*domain)
                                                         : std::pair<PDFTextRun*, PDFTextRun*>{};
  // Each text head is kept, even one whose line is not written here, so that the last loop finds
  // all anchored domains.
  std::vector<PDFTextRun*> heads;
  // A book reads on without pages: its anchored blocks go after the
  // paragraph of their line, not after the whole page's text.
  std::vector<PDFObjectDomain*> pending;
  // Anchored domains already written near their line; the last loop leaves them out, or they would
  // appear twice.
  std::set<const PDFObject*> placed;
  for (int i = 0; i < domain->GetCount(); ++i) {
    PDFObject* object = domain->GetAt(i);
    if (!object || object->deleted || object->prev || object->consumed) continue;
    switch (object->GetType()) {
      case kTypeShape:
        EmitShape(static_cast<PDFShape*>(object));
        break;
      case kTypeImage:
        EmitImage(static_cast<PDFImage*>(object));
        break;
      case kTypeTextRun: {
        auto* head = static_cast<PDFTextRun*>(object);
        heads.push_back(head);
        // Graphic text is positioned on its own, so it is written even where the domain's lines
        // are not.
        if (head->IsGraphicText()) {
          EmitTextShape(head);
          break;
        }
        if (!asGroup) break;
        if (EBook()) {
          const bool empty = !head->next && head->text.empty();
          // Thins out blank lines in books: an empty chain is dropped when it is the flow's first
          // or follows an empty one that was written. One with attached objects stays, since they
          // are written along with it.
          if (empty && head->attached.empty() && (previousEmpty || firstChain)) {
            firstChain = false;
            break;
          }
          previousEmpty = empty;
        }
        firstChain = false;
        if (head == apart.first || head == apart.second) {
          // Framed, so that a book that joins the paragraph running on from
          // one page to the next never glues the running line into it.
          MSWordTextBox frame;
          frame.left = frame.innerLeft = head->box.left;
          frame.top = frame.innerTop = head->box.top;
          frame.right = frame.innerRight = head->LastRun()->box.right;
          frame.bottom = frame.innerBottom = head->box.bottom;
          writer_->BeginTextBox(&frame);
          EmitTextLine(domain, head, cellContent);
          writer_->EndTextBox();
          break;
        }
        EmitTextLine(domain, head, cellContent);
        if (EBook() && asGroup) PlaceAttachedBlocks(head, NextLineTop(*domain, i), box, &pending, &placed);
        break;
      }
      case kTypeTable:
        EmitTable(static_cast<PDFTable*>(object), domain);
        break;
      case kTypeDomain:
        EmitNested(static_cast<PDFObjectDomain*>(object), box);
        break;
      default:
        break;
    }
  }

  // Blocks are still waiting here when no line after them ended its paragraph. They are written
  // before the container closes and marked, so that the last loop skips them.
  for (PDFObjectDomain* block : pending) {
    EmitNested(block, box);
    placed.insert(block);
  }

  if (asTextBox)
    writer_->EndTextBox();
  else if (asGroup)
    writer_->EndGroup();

  // Domains anchored to the text follow the domain they are anchored in.
  for (PDFTextRun* head : heads)
    for (PDFTextRun* run = head; run; run = run->NextRun())
      for (PDFObject* attached : run->attached)
        if (attached && !attached->deleted && attached->GetType() == kTypeDomain && !placed.count(attached))
          EmitNested(static_cast<PDFObjectDomain*>(attached), box);
}

// Adds the blocks anchored to this line to those waiting and, if the line ends its paragraph,
// writes them all. A block passed over here is not marked as placed, so EmitDomain writes it after
// the flow.
void PageModelEmitter::PlaceAttachedBlocks(PDFTextRun* head, int nextLineTop, const RECT* box,
                                           std::vector<PDFObjectDomain*>* pending, std::set<const PDFObject*>* placed) {
  // Only a block that starts beside its line or just under it (a table's
  // next row), or that stands wholly in the white between its line and the
  // flow's next one (a label in a diagram's box): one anchored to a line far
  // above it with the flow's lines beside it stays after the flow, as the
  // columns of a page are read.
  const int height = std::max(1, head->box.bottom - head->box.top);
  for (PDFTextRun* run = head; run; run = run->NextRun())
    for (PDFObject* attached : run->attached) {
      if (!attached || attached->deleted || attached->GetType() != kTypeDomain) continue;
      RECT r;
      attached->GetQuadRect(&r);
      // After the last line nextLineTop is INT_MIN, which no bottom edge gets under, so between is
      // then false.
      const bool between = r.top >= head->box.bottom && r.bottom <= nextLineTop;
      // A label or two of a diagram beside the flow's next lines is no
      // column: it is read where it starts.
      const bool column = layout::TextLines(*static_cast<const PDFObjectDomain*>(attached)) >= layout::kColumnLines;
      // A line from 1000 to 1240 has a height of 240 and takes a column whose top lies from 760 to
      // 1480.
      if (!between && column && (r.top < head->box.top - height || r.top > head->box.bottom + height)) continue;
      pending->push_back(static_cast<PDFObjectDomain*>(attached));
    }
  // Within a paragraph they wait for its end.
  const FLOWING_LINE_DESC* line = head->lineExtents.get();
  // A line without extents counts as the end of its paragraph, as it does in EmitTextLine, so
  // blocks do not wait behind it.
  if (line && !line->flag2) return;
  for (PDFObjectDomain* block : *pending) {
    EmitNested(block, box);
    placed->insert(block);
  }
  // Emptied so that the next line, or the end of EmitDomain, does not write these blocks again.
  pending->clear();
}

// Writes a chain as one free-standing text shape with a single format, the head's, and a rotation.
void PageModelEmitter::EmitTextShape(PDFTextRun* head) {
  int left = 0, top = 0, right = 0, bottom = 0;
  if (head->direction == kLeftToRight && head->angle == 0) {
    head->GetChainBounds(&left, &top, &right, &bottom, true);
  } else {
    // For turned text the writer gets the box and the angle separately. The box is built about the
    // chain's centre with its sides swapped when the text stands on its side: a length of 2000 and
    // a height of 300 at 90 degrees give 300 by 2000.
    int length = 0, height = 0;
    POINT centre{};
    head->GetChainGeometry(&length, &height, &centre, true);
    const int w = OnItsSide(head->angle) ? height : length;
    const int h = OnItsSide(head->angle) ? length : height;
    left = centre.x - w / 2;
    top = centre.y - h / 2;
    right = left + w;
    bottom = top + h;
  }
  std::u16string text;
  if (head->CountRtlChars() > 0) {
    // Right-to-left words are inserted at a fixed point, which reverses
    // them; blanks move the point to the end.
    std::size_t insertAt = 0;
    // Shown letters c, b, a are each inserted at the same point and give "abc". After a blank the
    // point moves behind it, so the next word is turned round on its own and the words keep their
    // order.
    for (PDFTextRun* run = head; run; run = run->NextRun()) {
      if (run->IsWhiteSpace(false)) {
        text += run->text;
        insertAt = text.size();
      } else {
        for (char16_t c : run->text) text.insert(insertAt, 1, c);
      }
    }
  } else {
    for (PDFTextRun* run = head; run; run = run->NextRun()) text += run->text;
  }
  ApplyObjectStyle(head, settings_.pageScale);
  MSWordCharFormat format;
  head->GetCharFormat(&format, head->originY);
  lettersWritten_ += ChainLetters(head);
  writer_->InsertTextShape(left, top, right, bottom, &format, head->angle, head->zOrder, text.c_str(),
                           head->linkTarget);
}

// Writes one chain as a paragraph or as one line of it. The line's flags say whether it begins and
// ends the paragraph, so successive calls may share one, and the lines must come in reading order.
// Attached objects are written inside the paragraph, before the text of their run.
void PageModelEmitter::EmitTextLine(PDFObjectDomain* domain, PDFTextRun* head, bool cellContent) {
  const FLOWING_LINE_DESC* line = head->lineExtents.get();
  MSWordParagraphFormat paragraph;
  bool begins = true, ends = true;
  // The baseline that run formats are measured against: the line's own if it has extents, else the
  // head's.
  int reference = head->originY;
  if (line) {
    paragraph.left = line->left;
    paragraph.top = line->top;
    paragraph.right = line->right + 10;
    paragraph.bottom = line->bottom;
    paragraph.firstIndent = line->firstIndent;
    paragraph.leftIndent = line->leftIndent;
    paragraph.rightIndent = line->rightIndent;
    paragraph.spaceBefore = line->spaceBefore;
    paragraph.spaceAfter = line->gapAfter;
    paragraph.lineSpacing = line->height;
    begins = line->flag1 != 0;
    ends = line->flag2 != 0;
    reference = line->baseline;
  }
  paragraph.lineSpacingBase = 0;
  paragraph.direction = head->direction;
  // The domain's alignment goes before the line's; when neither is set, the result is 0.
  paragraph.alignment = domain->textAlignment >= 0 ? domain->textAlignment : (line ? line->alignment : -1);
  if (paragraph.alignment < 0) paragraph.alignment = 0;

  if (begins) {
    if (!writer_->BeginParagraph(&paragraph)) return;
  } else {
    // The paragraph is still open from the line before, and this blank keeps the last word there
    // apart from the first one here.
    writer_->WriteText(u" ");
  }
  // Counted only once the paragraph is open, so that text the writer refused is not taken as
  // written.
  lettersWritten_ += ChainLetters(head);

  const COLORREF background = domain->backgroundColour;
  auto formatOf = [&](PDFTextRun* run, MSWordCharFormat* format) {
    ApplyObjectStyle(run, settings_.pageScale);
    run->GetCharFormat(format, reference);
    // White text in a spreadsheet cell turns black when the domain has no background or a white
    // one, where it could not be seen.
    if (settings_.outputType == kOutputSpreadsheet && cellContent && format->color == 0xFFFFFF &&
        (background == kNoColour || background == 0xFFFFFF))
      format->color = 0;
  };
  if (head->CountRtlChars() > 0) {
    // Right-to-left text: the characters of the line as the page shows
    // them, left to right, put back in reading order one by one.
    for (PDFTextRun* run = head; run; run = run->NextRun())
      for (PDFObject* attached : run->attached) EmitAttachedObject(attached);
    const std::vector<LineChar> order = LineInReadingOrder(head);
    PDFTextRun* current = nullptr;
    MSWordCharFormat format;
    for (std::size_t i = 0; i < order.size(); ++i) {
      PDFTextRun* run = order[i].first;
      // The format is fetched again only when the run changes; reordering may return to an earlier
      // run, which then gets its own format back.
      if (run != current) formatOf(current = run, &format);
      // A run's gap belongs after its last character only.
      MSWordCharFormat written = format;
      if (order[i].second + 1 != run->text.size()) written.spacing = 0;
      // Works on the copy, so the run's format stays as it was for its other characters. A blank
      // that is not the run's last has a spacing of 0 by now and is left alone.
      if (WordLike()) SqueezeBlankByScale(run->text[order[i].second], &written);
      writer_->SetCharFormat(&written);
      const char16_t one[2] = {run->text[order[i].second], 0};
      writer_->WriteText(one);
    }
    if (ends) writer_->EndParagraph(false);
    return;
  }

  for (PDFTextRun* run = head; run; run = run->NextRun()) {
    for (PDFObject* attached : run->attached) EmitAttachedObject(attached);
    MSWordCharFormat format;
    formatOf(run, &format);
    const std::u16string& text = run->text;
    if (text.size() > 1) {
      // The run's gap belongs after its last character only.
      MSWordCharFormat inner = format;
      // A run "fi" with a gap of 20 is written as f with 0 and i with 20; otherwise the gap would
      // open inside the run too.
      inner.spacing = 0;
      writer_->SetCharFormat(&inner);
      for (std::size_t k = 0; k + 1 < text.size(); ++k) {
        const char16_t one[2] = {text[k], 0};
        writer_->WriteText(one);
      }
    }
    // Only the last character carries a gap, so it is the only one that may need squeezing.
    if (WordLike() && !text.empty()) SqueezeBlankByScale(text.back(), &format);
    writer_->SetCharFormat(&format);
    if (!text.empty()) {
      const char16_t last[2] = {text.back(), 0};
      writer_->WriteText(last);
    }
  }
  if (ends) writer_->EndParagraph(false);
}

// Writes a table row by row, inside a text box except in spreadsheets. SelectCell sets the cell
// that the following getters read, so their order matters throughout. A table without border
// bounds is not written.
void PageModelEmitter::EmitTable(PDFTable* table, const PDFObjectDomain* enclosing) {
  const int rows = table->GetRowCount();
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  if (!table->GetBorderBounds(&left, &top, &right, &bottom)) return;
  // Half the widest border, rounded up (15 gives 8), so that the box also takes in the outer half
  // of the lines drawn on its edge.
  const int w = (table->GetMaxBorderWidth() + 1) / 2;
  MSWordTextBox box;
  box.left = box.innerLeft = left - w;
  box.top = box.innerTop = top - w;
  box.right = box.innerRight = right + w;
  box.bottom = box.innerBottom = bottom + w;
  box.insetLeft = box.insetTop = box.insetRight = box.insetBottom = w;
  box.id = enclosing ? enclosing->textBoxId : -1;
  box.fitToText = true;
  const bool wordLike = WordLike();
  const bool spreadsheet = settings_.outputType == kOutputSpreadsheet;
  // Has to run before the loop below reads any cell's data.
  if (wordLike) table->PropagateRowSpans();
  if (!spreadsheet) writer_->BeginTextBox(&box);
  int x = 0, y = 0;
  table->GetOrigin(&x, &y);
  writer_->BeginTable(x, y);
  for (int row = 0; row < rows; ++row) {
    writer_->BeginRow();
    const int columns = table->GetCellCountInRow(row);
    for (int c = 0; c < columns; ++c) {
      if (table->SelectCell(row, c) < 0) continue;
      MSWordTableCell cell;
      table->GetCellInfo(&cell);
      const int span = cell.colSpan;
      // The rectangle and the content are fetched while the first cell of a span is selected; the
      // next step selects the last one.
      RECT rect{};
      const bool hasRect = table->GetCellRect(&rect);
      PDFObjectDomain* content = table->GetCurrentCellDomain();
      // Joins a span into one wide cell that ends with the last cell's right edge and border,
      // entry 2 of the border arrays. A span of 3 at column 1 reads column 3 and sets c to 3, so
      // the loop goes on at column 4.
      if (wordLike && span > 1 && table->SelectCell(row, c + span - 1) >= 0) {
        MSWordTableCell last;
        table->GetCellInfo(&last);
        cell.right = last.right;
        cell.borderPresent[2] = last.borderPresent[2];
        cell.borderWidth[2] = last.borderWidth[2];
        cell.borderColor[2] = last.borderColor[2];
        c += span - 1;
      }
      // Cell edges are given relative to the table's origin, which BeginTable received.
      cell.left -= x;
      cell.right -= x;
      writer_->BeginCell();
      // The content goes out as a group, so its lines are written. A cell without content is still
      // opened and closed, which keeps the columns in step.
      if (content && hasRect) EmitDomain(content, false, true, &rect, true);
      writer_->EndCell(&cell);
    }
    writer_->EndRow(table->GetRowHeight(row), row == rows - 1);
  }
  writer_->EndTable();
  if (!spreadsheet) writer_->EndTextBox();
}

// Writes a chain of shapes as one path in the head's style, so that all its parts are filled and
// stroked together.
void PageModelEmitter::EmitShape(PDFShape* shape) {
  if (!shape->IsFilled() && !shape->IsStroked()) return;
  ApplyObjectStyle(shape, settings_.pageScale);
  writer_->BeginPath();
  for (PDFObject* o = shape; o; o = o->next) {
    if (o->GetType() != kTypeShape) break;
    int count = 0;
    const PathSegment* segments = static_cast<PDFShape*>(o)->GetSegments(&count);
    for (int i = 0; i < count; ++i) {
      const PathSegment& s = segments[i];
      switch (s.kind) {
        case kMoveTo:
          writer_->MoveTo(s.twips[0].x, s.twips[0].y);
          break;
        case kLineTo:
          writer_->LineTo(s.twips[0].x, s.twips[0].y);
          break;
        case kCurveTo:
          // Passes points 1 to 3 only, as the curve starts from the writer's current point.
          writer_->CurveTo(s.twips[1].x, s.twips[1].y, s.twips[2].x, s.twips[2].y, s.twips[3].x, s.twips[3].y);
          break;
        case kRectSegment:
          writer_->MoveTo(s.twips[0].x, s.twips[0].y);
          for (int k = 1; k < 4; ++k) writer_->LineTo(s.twips[k].x, s.twips[k].y);
          writer_->ClosePath();
          break;
        case kClosePath:
          writer_->ClosePath();
          break;
        default:
          break;
      }
    }
  }
  writer_->EndPath(true, shape->linkTarget);
}

// Carries out the plan: builds the picture record and, where needed, new bytes with scaling,
// turning and colour changes worked in. It uses no writer and leaves the model unchanged, so it
// can run before emission. The result has write set only if there are bytes to show.
PreparedPicture PreparePicture(const PDFImage& image, const EmitterSettings& settings) {
  PreparedPicture out;
  EncodedImage data;
  if (!image.GetRecord() || !settings.imageData || !settings.imageData(image, &data)) return out;
  const PicturePlan plan = PlanPicture(image, data, settings.outputType, settings.optionBits);
  if (!plan.write) return out;
  const bool eBook = IsEBook(settings.outputType);

  MSWordPicture& picture = out.picture;
  picture.left = plan.box.left;
  picture.top = plan.box.top;
  picture.right = plan.box.right;
  picture.bottom = plan.box.bottom;
  picture.pixelWidth = data.pixelWidth;
  picture.pixelHeight = data.pixelHeight;
  picture.format = data.format;
  // Borrowed from the image record, so it must outlive the result unless new bytes are encoded
  // below.
  picture.data = data.data;
  picture.dataLength = data.length;
  picture.flipVertical = plan.mirrored ? 1 : 0;
  // The writer wants fixed point: quarter turns are converted from degrees, while other angles
  // already have that unit.
  picture.rotation = plan.angle == 90 || plan.angle == 180 || plan.angle == 270 ? plan.angle * kDegree : plan.angle;
  picture.transparentColor = data.transparentColour;
  picture.zOrder = image.zOrder;
  // Pictures of table cells are marked by the layout to stand with the text.
  picture.inFront = image.background != 0;

  const bool turned = plan.angle == 90 || plan.angle == 180 || plan.angle == 270;
  // E-book readers take PNG and JPEG pictures only.
  const bool foreign = eBook && data.format != kPictureJpeg && data.format != kPicturePng;
  std::vector<std::uint8_t>& encoded = out.encoded;
  // Without one of these reasons the source bytes go out as they are, which saves decoding and a
  // second loss in a JPEG.
  if (data.data && data.length > 0 &&
      (plan.scale < 1.0 || plan.mirrored || turned || plan.grey || data.format == kPictureDib || plan.reencode ||
       foreign || data.quick)) {
    int w = 0, h = 0;
    if (plan.scale < 1.0) {
      // At least one pixel each way, since a narrow picture could round down to 0.
      w = std::max(1, static_cast<int>(std::lround(data.pixelWidth * plan.scale)));
      h = std::max(1, static_cast<int>(std::lround(data.pixelHeight * plan.scale)));
    }
    imagekit::Image kit;
    bool loaded = false, changed = false, ok = true;
    if (data.pixels) {
      // Scaled straight from the decoded picture, which is not copied.
      const imagekit::Image& from = *data.pixels;
      if (plan.scale < 1.0 && (w != from.Width() || h != from.Height())) {
        ok = from.ResampleTo(w, h, imagekit::ResampleFilter::Lanczos, &kit);
        if (!ok) kit = from;  // as a failed Resample leaves it
        loaded = kit.IsValid();
        changed = true;
      } else {
        loaded = (kit = from).IsValid();
      }
    } else if (data.format == kPictureDib) {
      loaded = kit.CreateFromDib(data.data, static_cast<std::size_t>(data.length));
    } else {
      loaded = kit.Decode(data.data, static_cast<std::size_t>(data.length), PictureKitType(data.format));
    }
    if (loaded) {
      if (plan.scale < 1.0 && (w != kit.Width() || h != kit.Height())) {
        ok = ok && kit.Resample(w, h, imagekit::ResampleFilter::Lanczos);
        changed = true;
      }
      // After the first failure the remaining steps are skipped and nothing is encoded. The source
      // bytes are then sent with the flip and rotation set above, which leaves those to the
      // writer.
      if (plan.mirrored) ok = ok && kit.Flip(), changed = true;
      if (plan.angle == 90) ok = ok && kit.RotateLeft(), changed = true;
      if (plan.angle == 180) ok = ok && kit.Rotate180(), changed = true;
      if (plan.angle == 270) ok = ok && kit.RotateRight(), changed = true;
      if (plan.grey) ok = ok && kit.GrayScale(), changed = true;
      int target = data.format;
      if (plan.reencode && kit.Bpp() == 24) target = kPictureJpeg;
      // A DIB is not passed on as such: it becomes a PNG, or a JPEG for Mobi, unless the step
      // above already chose JPEG.
      if (target == kPictureDib) target = settings.outputType == kOutputMobi ? kPictureJpeg : kPicturePng;
      if (eBook && target == kPictureGif) target = kPicturePng;
      // JPEG has no transparency: what lies under the transparent pixels
      // (often black) would show and hide dark drawing on it, so the picture
      // is laid onto the white of the page first.
      if (target == kPictureJpeg) changed = FlattenOntoWhite(kit, data.transparentColour) || changed;
      if (ok && (changed || data.format == kPictureDib || plan.reencode || data.quick || target != data.format) &&
          kit.Encode(PictureKitType(target), encoded) && !encoded.empty()) {
        picture.data = nullptr;  // the bytes are encoded's, wherever it moves
        picture.dataLength = static_cast<int>(encoded.size());
        picture.format = target;
        picture.pixelWidth = kit.Width();
        picture.pixelHeight = kit.Height();
        // The flip and the quarter turns are now in the pixels, and the writer would apply them
        // twice. An angle such as 30 degrees is not worked in and stays in rotation.
        picture.flipVertical = 0;
        picture.rotation = turned ? 0 : picture.rotation;
      } else {
        encoded.clear();
      }
    }
  }
  // Catches pictures whose conversion failed and that still have a format outside the two.
  if (eBook && picture.format != kPictureJpeg && picture.format != kPicturePng) return out;
  if (!out.Data() || picture.dataLength <= 0) return out;
  out.write = true;
  return out;
}

// Declared ahead because the two functions call each other.
static void CollectPictures(const PDFObjectDomain& domain, const EmitterSettings& settings, PreparedPictures* out);

// An object the emitter reaches from a domain or from a run it anchors to.
static void CollectPicturesOf(const PDFObject* object, const EmitterSettings& settings, PreparedPictures* out) {
  switch (object->GetType()) {
    case kTypeImage: {
      const auto* image = static_cast<const PDFImage*>(object);
      // An image object reached twice, in a domain and as an attachment for instance, is prepared
      // once.
      if (!out->count(image)) out->emplace(image, PreparePicture(*image, settings));
      break;
    }
    case kTypeTextRun:
      for (const PDFTextRun* run = static_cast<const PDFTextRun*>(object); run; run = run->NextRun())
        for (const PDFObject* attached : run->attached)
          if (attached && !attached->deleted) CollectPicturesOf(attached, settings, out);
      break;
    case kTypeDomain:
      CollectPictures(*static_cast<const PDFObjectDomain*>(object), settings, out);
      break;
    case kTypeTable: {
      const auto* table = static_cast<const PDFTable*>(object);
      for (int c = 0; c < table->GetCellCount(); ++c)
        if (const CTableCell* cell = table->GetCell(c)) CollectPictures(*cell->GetContentDomain(), settings, out);
      break;
    }
    default:
      break;
  }
}

static void CollectPictures(const PDFObjectDomain& domain, const EmitterSettings& settings, PreparedPictures* out) {
  for (int i = 0; i < domain.GetCount(); ++i) {
    const PDFObject* object = domain.GetAt(i);
    // The same tests as in EmitDomain, so that no work goes into pictures that would not be
    // written.
    if (!object || object->deleted || object->prev || object->consumed) continue;
    CollectPicturesOf(object, settings, out);
  }
}

// The result is keyed by the address of the image object, so it serves only an emitter that walks
// this same model. Its settings must match too, since EmitImage uses what it finds without
// preparing it again.
PreparedPictures PreparePictures(const PDFObjectDomain& domain, const EmitterSettings& settings) {
  PreparedPictures out;
  CollectPictures(domain, settings, &out);
  return out;
}

void PageModelEmitter::EmitImage(PDFImage* image) {
  // A picture made ahead (by the helper that analysed the page) is the one
  // made here.
  PreparedPicture own;
  const PreparedPicture* ready = nullptr;
  if (settings_.prepared) {
    const auto found = settings_.prepared->find(image);
    if (found != settings_.prepared->end()) ready = &found->second;
  }
  if (!ready) {
    own = PreparePicture(*image, settings_);
    ready = &own;
  }
  if (!ready->write) return;
  MSWordPicture picture = ready->picture;
  // Asked for only here, because the record's data is null when the bytes are in encoded.
  picture.data = ready->Data();
  // A scale of 1.0 is passed, so the page scale does not alter a picture's line width.
  ApplyObjectStyle(image, 1.0);
  writer_->InsertPicture(&picture, image->linkTarget);
}

// Writes an object at the point in the text where it is anchored. Anchored domains are only
// announced here; their contents come later.
void PageModelEmitter::EmitAttachedObject(PDFObject* object) {
  if (!object || object->deleted) return;
  switch (object->GetType()) {
    case kTypeShape:
      EmitShape(static_cast<PDFShape*>(object));
      break;
    case kTypeImage:
      EmitImage(static_cast<PDFImage*>(object));
      break;
    case kTypeTable:
      EmitTable(static_cast<PDFTable*>(object), nullptr);
      break;
    case kTypeDomain: {
      auto* domain = static_cast<PDFObjectDomain*>(object);
      MSWordTextBox record;
      layout::GetTextBoxInfo(*domain, &record);
      // The id is kept in the domain, where EmitTable reads it for a table that stands inside.
      // EmitNested writes the contents later.
      domain->textBoxId = writer_->BeginTextBox(&record);
      break;
    }
    default:
      break;
  }
}

// Sets the writer's line and fill for the object written next. Both are set for each handled kind,
// even when switched off, so that nothing carries over from the object before.
void PageModelEmitter::ApplyObjectStyle(PDFObject* object, double widthScale) {
  // Used when the object has no stroke or no graphic state. Join 1 and cap 2 are what WriterJoin
  // and WriterCap give for PDF's code 0.
  int width = 0, dash = 0, join = 1, cap = 2;
  int miter = 8 * 0x10000;
  bool line = false, fill = false;
  PageImageRecord* fillPicture = nullptr;
  switch (object->GetType()) {
    case kTypeShape:
      fill = object->IsFilled();
      line = object->IsStroked();
      fillPicture = static_cast<PDFShape*>(object)->GetFillImage();
      break;
    case kTypeImage:
      line = object->strokeColor != kNoColour;
      width = object->lineWidth;
      break;
    case kTypeTextRun:
      line = object->IsStroked();
      fill = object->IsFilled();
      break;
    default:
      return;
  }
  (void)fillPicture;  // fill pictures arrive with the image records
  const COLORREF lineColour = object->strokeColor;
  const COLORREF fillColour = object->fillColor;
  // An object may be marked as filled or stroked and still have no colour; it is then written
  // without that part.
  if (fillColour == kNoColour) fill = false;
  if (lineColour == kNoColour) line = false;
  const int fillOpacity = fill ? object->GetFillAlpha() : 0;
  const int lineOpacity = object->GetStrokeAlpha();
  if (line && object->GetGraphicState()) {
    PDFGraphicState state = *object->GetGraphicState();
    width = static_cast<int>(object->lineWidth * widthScale);
    dash = state.GetDashStyle();
    join = WriterJoin(state.lineJoin);
    miter = state.miterLimit;
    cap = WriterCap(state.lineCap);
  }
  writer_->SetLineStyle(width, dash, join, cap, miter, line, lineColour, lineOpacity);
  writer_->SetFillStyle(fill, fillColour, fillOpacity, 0, 0, kPicturePng, nullptr, 0);
}

}  // namespace engine
