#include "pagemodel/domain.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <new>
#include <unordered_set>

#include "pagemodel/page_model_document.h"
#include "pagemodel/shape.h"
#include "pagemodel/table.h"
#include "pagemodel/text_run.h"

namespace pagemodel {

namespace {

std::atomic<unsigned> g_debugColourCounter{0};

bool IsNestedDomain(const PDFObject* o) { return o && o->GetType() == kTypeDomain; }
bool IsDomainOrTable(const PDFObject* o) { return o && (o->GetType() == kTypeDomain || o->GetType() == kTypeTable); }
PDFTextRun* AsRun(PDFObject* o) { return o && o->GetType() == kTypeTextRun ? static_cast<PDFTextRun*>(o) : nullptr; }
const PDFTextRun* AsRun(const PDFObject* o) {
  return o && o->GetType() == kTypeTextRun ? static_cast<const PDFTextRun*>(o) : nullptr;
}

void WidenRect(RECT* acc, int l, int t, int r, int b) {
  acc->left = std::min(acc->left, l);
  acc->top = std::min(acc->top, t);
  acc->right = std::max(acc->right, r);
  acc->bottom = std::max(acc->bottom, b);
}

// A run's glyph box widened by its line box, as the bounds of lines that
// do not flow take it.
RECT RunQuadAndLineBox(const PDFTextRun& r) {
  RECT q = QuadBounds(r.quad);
  if (r.lineBoxValid) {
    const RECT lb = QuadBounds(r.lineBox);
    q = RECT{std::min(q.left, lb.left), std::min(q.top, lb.top), std::max(q.right, lb.right),
             std::max(q.bottom, lb.bottom)};
  }
  return q;
}

// Zero-width or zero-height boxes count as one twip wide or high.
RECT OneTwipBox(RECT r) {
  if (r.right == r.left) r.right += 1;
  if (r.bottom == r.top) r.bottom += 1;
  return r;
}

}  // namespace

PDFObjectDomain::PDFObjectDomain(PageObjectType type) : PDFObject(type) {
  static const COLORREF kDebugColours[] = {0x000000, 0xFF0000, 0x00FF00, 0xFFFF00,
                                           0x0000FF, 0xFF00FF, 0x00FFFF, 0xC0C0C0};
  fillColor = kDebugColours[g_debugColourCounter++ % 8];
  rootDomain = this;
}

PDFObjectDomain::~PDFObjectDomain() { Clear(true); }

bool PDFObjectDomain::Add(PDFObject* obj) {
  try {
    if (entries_.size() == entries_.capacity()) entries_.reserve(entries_.empty() ? 1 : entries_.capacity() * 2);
    entries_.push_back(obj);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (obj) {
    obj->owner = this;
    if (obj->GetType() != kTypeTextRun) NoteShapeChange();
  }
  return true;
}

bool PDFObjectDomain::Reserve(int n) {
  size_t cap = entries_.capacity() == 0 ? 1 : entries_.capacity();
  if (n <= static_cast<int>(entries_.capacity())) return true;
  while (cap < static_cast<size_t>(n)) cap *= 2;
  try {
    entries_.reserve(cap);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

int PDFObjectDomain::SetAt(int index, PDFObject* obj) {
  if (index < 0 || index >= GetCount()) return -1;
  entries_[index] = obj;
  if (obj && obj->GetType() != kTypeTextRun) NoteShapeChange();
  return index;
}

int PDFObjectDomain::Compact() {
  const int before = GetCount();
  // Most calls find nothing to drop: the entries up to the first that goes
  // stay where they are.
  auto stays = [](const PDFObject* o) {
    if (!o || o->deleted) return false;
    if (!IsNestedDomain(o)) return true;
    const auto* d = static_cast<const PDFObjectDomain*>(o);
    return d->GetCount() != 0 || d->IsTextBox();
  };
  size_t out = 0;
  while (out < entries_.size() && stays(entries_[out])) ++out;
  for (size_t i = out; i < entries_.size(); ++i) {
    PDFObject* o = entries_[i];
    if (!o) continue;
    if (!o->deleted && IsNestedDomain(o)) {
      auto* d = static_cast<PDFObjectDomain*>(o);
      if (d->GetCount() == 0 && !d->IsTextBox()) d->MarkDeleted();
    }
    if (o->deleted) {
      DeletePageObject(o);
      continue;
    }
    entries_[out++] = o;
  }
  entries_.resize(out);
  return before;
}

void PDFObjectDomain::DeleteAll() {
  // Unlink everything first, so that no destructor follows a link into an
  // object already freed.
  for (PDFObject* o : entries_)
    if (o) o->Unlink();
  for (PDFObject* o : entries_) DeletePageObject(o);
  entries_.clear();
}

void PDFObjectDomain::Clear(bool alsoLinks) {
  DeleteAll();
  entries_.shrink_to_fit();
  if (alsoLinks) {
    links_.clear();
    links_.shrink_to_fit();
  }
}

void PDFObjectDomain::SetLayoutFlags(bool isPageRoot, bool shapes) {
  pageRoot = isPageRoot ? 1 : 0;
  chainShapes = shapes ? 1 : 0;
  if (!isPageRoot) return;
  std::vector<PDFObjectDomain*> stack{this};
  while (!stack.empty()) {
    PDFObjectDomain* d = stack.back();
    stack.pop_back();
    d->rootDomain = this;
    for (PDFObject* o : d->entries_)
      if (IsNestedDomain(o) && !o->deleted) stack.push_back(static_cast<PDFObjectDomain*>(o));
  }
}

int PDFObjectDomain::SetPageBox(const RECT* box, int width, int height, double s) {
  scale = s;
  if (box) quad = RectToQuad(*box);
  const int result = CheckPageBounds(width, height) ? 1 : 0;
  pageWidth = width;
  pageHeight = height;
  synthetic = 1;
  return result;
}

void PDFObjectDomain::Transform(const ASFixedMatrix* m, double) {
  if (IsTextBox()) TransformObjects(m);
}

int PDFObjectDomain::TransformObjects(const ASFixedMatrix* matrix) {
  for (int i = 0; i < GetCount(); ++i) {
    PDFObject* o = entries_[i];
    if (!o) continue;
    o->zOrder = i;
    if (matrix) o->Transform(matrix, scale);
    if (!o->deleted) o->CheckPageBounds(pageWidth, pageHeight);
  }
  return Compact();
}

bool PDFObjectDomain::IsSingleLine(int* firstTextIndex) const {
  if (firstTextIndex) {
    *firstTextIndex = -1;
    for (int i = 0; i < GetCount(); ++i) {
      const PDFTextRun* r = AsRun(entries_[i]);
      if (r && !r->prev && !r->deleted) {
        *firstTextIndex = i;
        break;
      }
    }
  }
  return ChainsOnSeparateLines(entries_.data(), GetCount(), false);
}

namespace {

struct Extent {
  int top = INT_MAX, bottom = INT_MIN;
  bool Empty() const { return bottom < top; }
};

// What the line test needs of one chain, worked out once per chain and only
// when a pair asks for it: the lists are compared pair by pair, and walking
// both chains for every pair made the test quadratic in the chain lengths.
class ChainLineFacts {
 public:
  explicit ChainLineFacts(const PDFTextRun* head) : head_(head) {}
  const PDFTextRun* Head() const { return head_; }

  const Extent& LineBox() {
    FillBoxes();
    return lineBox_;
  }
  bool ReachesOut() {
    FillBoxes();
    return reaches_;
  }
  void Baseline(int* baseline, int* size) {
    if (!baselineKnown_) {
      head_->GetDominantBaseline(&baseline_, &size_);
      baselineKnown_ = true;
    }
    *baseline = baseline_;
    *size = size_;
  }

 private:
  // The chain's line box extent (as GetChainBounds finds it: the runs
  // neither raised, lowered nor made up, else all) and its glyphs' extent,
  // in one walk of the chain.
  void FillBoxes() {
    if (boxesKnown_) return;
    Extent selected, all, glyphs;
    for (const PDFTextRun* r = head_; r; r = r->NextRun()) {
      int top, bottom;
      GetQuadBounds(r->lineBoxValid ? r->lineBox : r->quad, nullptr, &top, nullptr, &bottom);
      Widen(&all, top, bottom);
      if (!r->style.subscript && !r->style.superscript && !r->synthetic) Widen(&selected, top, bottom);
      GetQuadBounds(r->quad, nullptr, &top, nullptr, &bottom);
      Widen(&glyphs, top, bottom);
    }
    lineBox_ = selected.Empty() ? all : selected;
    reaches_ = glyphs.top < lineBox_.top || glyphs.bottom > lineBox_.bottom;
    boxesKnown_ = true;
  }

  static void Widen(Extent* e, int top, int bottom) {
    e->top = std::min(e->top, top);
    e->bottom = std::max(e->bottom, bottom);
  }

  const PDFTextRun* head_;
  bool boxesKnown_ = false, baselineKnown_ = false, reaches_ = false;
  Extent lineBox_;
  int baseline_ = 0, size_ = 0;
};

// Whether two chains share a line by their boxes or baselines; the same
// baseline is handled by the callers.
bool ShareLineByBoxes(ChainLineFacts& fa, ChainLineFacts& fb) {
  const PDFTextRun* a = fa.Head();
  const PDFTextRun* b = fb.Head();
  if (a->lineExtents && b->lineExtents)
    return std::max(a->lineExtents->top, b->lineExtents->top) <
           std::min(a->lineExtents->bottom, b->lineExtents->bottom);
  if (a->lineBoxValid && b->lineBoxValid) {
    const Extent la = fa.LineBox(), lb = fb.LineBox();
    if (!la.Empty() && !lb.Empty() && fa.ReachesOut() && fb.ReachesOut())
      return la.top < lb.bottom && lb.top < la.bottom;
  }
  int b1 = 0, s1 = 0, b2 = 0, s2 = 0;
  fa.Baseline(&b1, &s1);
  fb.Baseline(&b2, &s2);
  return (b2 - 7 * s2 / 10 <= b1 && b1 <= b2) || (b1 - 7 * s1 / 10 <= b2 && b2 <= b1) || b1 == b2;
}

bool IsPlainHorizontalText(const PDFTextRun* r) {
  return !r->IsGraphicText() && r->direction == kLeftToRight && r->font;
}

}  // namespace

namespace {

// The chain heads of the list that the line test compares; false when a
// chain is not horizontal plain text.
bool LineTestHeads(PDFObject* const* objects, int count, bool nonEmptyOnly, std::vector<ChainLineFacts>* heads) {
  for (int i = 0; i < count; ++i) {
    const PDFObject* o = objects[i];
    if (!o || o->prev) continue;
    const PDFTextRun* r = AsRun(o);
    if (!r) continue;
    if (!IsPlainHorizontalText(r)) return false;
    if (r->deleted) continue;
    if (nonEmptyOnly && !r->next && r->text.empty()) continue;
    heads->emplace_back(r);
  }
  return true;
}

}  // namespace

bool ChainsOnSeparateLines(PDFObject* const* objects, int count, bool nonEmptyOnly) {
  std::vector<ChainLineFacts> heads;
  if (!LineTestHeads(objects, count, nonEmptyOnly, &heads)) return false;
  for (size_t i = 0; i < heads.size(); ++i)
    for (size_t j = i + 1; j < heads.size(); ++j) {
      if (heads[i].Head()->originY == heads[j].Head()->originY) return false;
      if (ShareLineByBoxes(heads[i], heads[j])) return false;
    }
  return true;
}

bool ChainListsOnSeparateLines(PDFObject* const* a, int countA, PDFObject* const* b, int countB) {
  std::vector<ChainLineFacts> ha, hb;
  if (!LineTestHeads(a, countA, false, &ha) || !LineTestHeads(b, countB, false, &hb)) return false;
  for (ChainLineFacts& x : ha)
    for (ChainLineFacts& y : hb) {
      if (x.Head()->originY == y.Head()->originY) return false;
      if (ShareLineByBoxes(x, y)) return false;
    }
  return true;
}

bool ChainsMeasurable(PDFObject* const* list, int count) {
  for (int i = 0; i < count; ++i) {
    const PDFObject* o = list[i];
    if (!o || o->prev || o->deleted) continue;
    const PDFTextRun* r = AsRun(o);
    if (r && r->MeasureChain(nullptr, nullptr, nullptr, nullptr) < 0) return false;
  }
  return true;
}

bool ListsStackableMeasured(PDFObject* const* a, int countA, PDFObject* const* b, int countB) {
  if (!a || !b || countA <= 0 || countB <= 0) return false;
  auto headsOf = [](PDFObject* const* list, int n, std::vector<ChainLineFacts>* out) {
    for (int i = 0; i < n; ++i) {
      const PDFObject* o = list[i];
      if (!o || o->prev || o->deleted) continue;
      const PDFTextRun* r = AsRun(o);
      if (!r) continue;
      if (r->IsGraphicText() || r->direction != kLeftToRight) return false;
      out->emplace_back(r);
    }
    return true;
  };
  std::vector<ChainLineFacts> ha, hb;
  if (!headsOf(a, countA, &ha) || !headsOf(b, countB, &hb)) return false;
  for (ChainLineFacts& x : ha)
    for (ChainLineFacts& y : hb) {
      if (x.Head()->originY == y.Head()->originY) continue;
      if (ShareLineByBoxes(x, y)) return false;
    }
  return true;
}

bool ListsStackable(PDFObject* const* a, int countA, PDFObject* const* b, int countB) {
  if (!a || !b || countA <= 0 || countB <= 0) return false;
  // A chain that cannot be measured refuses the pair more often than two
  // chains sharing a line do: it is looked for first.
  return ChainsMeasurable(a, countA) && ChainsMeasurable(b, countB) && ListsStackableMeasured(a, countA, b, countB);
}

int PDFObjectDomain::CountPlainTextChars() const {
  int n = 0;
  for (const PDFObject* o : entries_) {
    const PDFTextRun* r = AsRun(o);
    if (!r || r->prev || r->deleted || r->IsGraphicText()) continue;
    for (const PDFTextRun* x = r; x; x = x->NextRun()) n += static_cast<int>(x->text.size());
  }
  return n;
}

int PDFObjectDomain::CountSubdomains(int* singleLineCount) const {
  int n = 0, single = 0;
  for (const PDFObject* o : entries_) {
    if (!IsNestedDomain(o) || o->deleted) continue;
    ++n;
    if (static_cast<const PDFObjectDomain*>(o)->IsSingleLine(nullptr)) ++single;
  }
  if (singleLineCount) *singleLineCount = single;
  return n;
}

void PDFObjectDomain::AddLink(const tLink& link) {
  try {
    links_.push_back(link);
  } catch (const std::bad_alloc&) {
  }
}

void PDFObjectDomain::AssignLinks() {
  for (const tLink& link : links_) {
    const RECT lr{link.left, link.top, link.right, link.bottom};
    for (PDFObject* o : entries_) {
      if (!o || o->deleted) continue;
      RECT inter;
      if (!RectsOverlap(lr, o->box, &inter)) continue;
      if (RectArea(inter) * 2 >= RectArea(OneTwipBox(o->box)))
        o->linkTarget = link.target ? link.target->c_str() : nullptr;
    }
  }
}

int PDFObjectDomain::RemoveObjectsOutsideRect(int left, int top, int right, int bottom) {
  for (PDFObject* o : entries_) {
    if (!o) continue;
    for (const POINT& p : o->quad.p)
      if (p.x < left || p.x > right || p.y < top || p.y > bottom) {
        o->MarkDeleted();
        break;
      }
  }
  return Compact();
}

int PDFObjectDomain::KeepTextOnly() {
  for (PDFObject* o : entries_) {
    if (!o || o->deleted) continue;
    if (IsNestedDomain(o))
      static_cast<PDFObjectDomain*>(o)->KeepTextOnly();
    else if (o->GetType() != kTypeTextRun && o->GetType() != kTypeTable)
      o->MarkDeleted();
  }
  return Compact();
}

int PDFObjectDomain::RemoveEmptyShapes() {
  // The passes ask this of the whole page after every small step; when no
  // shape changed and nothing but text came in since the last walk found
  // none, there is none to find.
  const std::uint64_t changes = ShapeChangeCount();
  if (emptyShapesCheckedAt_ == changes) return 0;
  int removed = 0;
  for (PDFObject* o : entries_) {
    if (!o || o->deleted) continue;
    if (IsNestedDomain(o)) {
      removed += static_cast<PDFObjectDomain*>(o)->RemoveEmptyShapes();
    } else if (o->GetType() == kTypeShape && static_cast<PDFShape*>(o)->HasNoDrawingSegments()) {
      o->MarkDeleted();
      ++removed;
    }
  }
  emptyShapesCheckedAt_ = changes;
  return removed;
}

static int CountKind(const std::vector<PDFObject*>& entries, int type, bool visibleOnly) {
  int n = 0;
  for (const PDFObject* o : entries)
    if (o && !o->deleted && o->GetType() == type && !(visibleOnly && o->consumed)) ++n;
  return n;
}

int PDFObjectDomain::CountImages() const { return CountKind(entries_, kTypeImage, false); }
int PDFObjectDomain::CountShapes() const { return CountKind(entries_, kTypeShape, false); }
int PDFObjectDomain::CountVisibleImages() const { return CountKind(entries_, kTypeImage, true); }
int PDFObjectDomain::CountVisibleShapes() const { return CountKind(entries_, kTypeShape, true); }

int PDFObjectDomain::GetContentMargins(const RECT* box, RECT* margins, const RECT* insets) {
  if (!box) return Compact();
  RECT c{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  const bool wide = document && document->GetOutputType() == kOutputSpreadsheet;
  AccumulateContentBounds(true, &c, wide);
  if (c.bottom != INT_MIN) c.bottom += 20;
  if (insets) {
    c.left = std::min(c.left, box->left + insets->left);
    c.top = std::min(c.top, box->top + insets->top);
    c.right = std::max(c.right, box->right - insets->right);
    c.bottom = std::max(c.bottom, box->bottom - insets->bottom);
  }
  c.left = std::clamp(c.left, box->left, std::max(box->left, box->right));
  c.right = std::clamp(c.right, box->left, std::max(box->left, box->right));
  c.top = std::clamp(c.top, box->top, std::max(box->top, box->bottom));
  c.bottom = std::clamp(c.bottom, box->top, std::max(box->top, box->bottom));
  if (c.left > c.right) {
    c.left = box->left;
    c.right = box->right;
  }
  if (c.top > c.bottom) {
    c.top = box->top;
    c.bottom = box->bottom;
  }
  if (margins) *margins = RECT{c.left - box->left, c.top - box->top, box->right - c.right, box->bottom - c.bottom};
  return Compact();
}

std::vector<PDFTextRun*> PDFObjectDomain::CollectRuns(int direction, bool excludeGraphic) const {
  std::vector<PDFTextRun*> runs;
  try {
    for (size_t i = 0; i < entries_.size(); ++i) {
      PDFTextRun* r = AsRun(entries_[i]);
      if (!r || r->deleted || (excludeGraphic && r->IsGraphicText())) continue;
      if (direction != 4 && r->direction != direction) continue;
      // One allocation, and none for a direction the domain does not hold.
      if (runs.empty()) runs.reserve(entries_.size() - i);
      runs.push_back(r);
    }
  } catch (const std::bad_alloc&) {
    runs.clear();
  }
  return runs;
}

namespace {

// A run's place in the orders of GetSortedRuns as three numbers compared in
// turn, read once per run instead of once per comparison; a descending
// component is stored inverted (~x orders ints the other way round). The
// numbers are packed into two words, biased to order as unsigned.
struct RunOrderKey {
  std::uint64_t high;
  std::uint32_t low;
  PDFTextRun* run;
};

bool RunOrderLess(const RunOrderKey& a, const RunOrderKey& b) {
  return a.high != b.high ? a.high < b.high : a.low < b.low;
}

std::uint32_t Biased(int v) { return static_cast<std::uint32_t>(v) ^ 0x80000000u; }

RunOrderKey MakeRunOrderKey(int kind, PDFTextRun* r) {
  const int x = r->originX, y = r->originY, z = r->zOrder;
  int first = 0, second = 0, third = z;
  switch (kind) {
    case kRunsByLine:
    case kRunsDownByRow:
      first = y, second = x, third = ~z;
      break;
    case kRunsByColumn:
    case kRunsDownByColumn:
      first = x, second = y, third = ~z;
      break;
    case kRunsUpByColumn:
      first = x, second = ~y, third = ~z;
      break;
    case kRunsUpByRow:
      first = ~y, second = x, third = ~z;
      break;
    default:
      break;
  }
  return RunOrderKey{std::uint64_t{Biased(first)} << 32 | Biased(second), Biased(third), r};
}

}  // namespace

std::vector<PDFTextRun*> PDFObjectDomain::GetSortedRuns(int kind) const {
  int direction = 4;
  switch (kind) {
    case kRunsByLine:
    case kRunsByColumn:
      direction = kLeftToRight;
      break;
    case kRunsDownByColumn:
    case kRunsDownByRow:
      direction = kTopToBottom;
      break;
    case kRunsUpByColumn:
    case kRunsUpByRow:
      direction = kBottomToTop;
      break;
    case kRunsByContentOrder:
      break;
    case kRunsByText: {
      std::vector<PDFTextRun*> runs = CollectRuns(4, false);
      std::stable_sort(runs.begin(), runs.end(), [](const PDFTextRun* a, const PDFTextRun* b) {
        if (a->text != b->text) return a->text < b->text;
        return a->zOrder < b->zOrder;
      });
      return runs;
    }
    default:
      return {};
  }
  // The runs are scattered in memory: each is read once, in the pass that
  // collects it (as CollectRuns would), into a compact key kept between calls.
  static thread_local std::vector<RunOrderKey> keys;
  keys.clear();
  std::vector<PDFTextRun*> runs;
  try {
    for (PDFObject* o : entries_) {
      PDFTextRun* r = AsRun(o);
      if (!r || r->deleted || r->IsGraphicText()) continue;
      if (direction != 4 && r->direction != direction) continue;
      keys.push_back(MakeRunOrderKey(kind, r));
    }
    runs.reserve(keys.size());
  } catch (const std::bad_alloc&) {
    return {};
  }
  // The keys order strictly and weakly, so a list already in order (the
  // usual case: the passes ask again after small changes) stays as it is.
  if (std::is_sorted(keys.begin(), keys.end(), RunOrderLess)) {
    for (const RunOrderKey& k : keys) runs.push_back(k.run);
    return runs;
  }
  // Short lists (a line's runs) are sorted by insertion, without the merge
  // buffer; any stable sort gives the one stable order.
  constexpr size_t kShortList = 32;
  if (keys.size() <= kShortList) {
    for (size_t i = 1; i < keys.size(); ++i) {
      const RunOrderKey key = keys[i];
      size_t j = i;
      for (; j > 0 && RunOrderLess(key, keys[j - 1]); --j) keys[j] = keys[j - 1];
      keys[j] = key;
    }
  } else {
    std::stable_sort(keys.begin(), keys.end(), RunOrderLess);
  }
  for (const RunOrderKey& k : keys) runs.push_back(k.run);
  return runs;
}

namespace {

bool IsGraphicObject(const PDFObject* o, bool graphicTextIsGraphic) {
  const int t = o->GetType();
  if (t == kTypeShape || t == kTypeImage || t == kTypeClipContainer) return true;
  if (t == kTypeTextRun && graphicTextIsGraphic) return static_cast<const PDFTextRun*>(o)->IsGraphicText();
  return false;
}

// -1, 0 or 1 for two text runs by direction, then line extents or baseline.
int CompareTextRuns(const PDFTextRun* a, const PDFTextRun* b) {
  if (a->direction != b->direction) return a->direction < b->direction ? -1 : 1;
  if (a->lineExtents && b->lineExtents) {
    if (a->lineExtents->top != b->lineExtents->top) return a->lineExtents->top < b->lineExtents->top ? -1 : 1;
    if (a->lineExtents->left != b->lineExtents->left) return a->lineExtents->left < b->lineExtents->left ? -1 : 1;
  } else {
    if (a->originY != b->originY) return a->originY < b->originY ? -1 : 1;
    if (a->originX != b->originX) return a->originX < b->originX ? -1 : 1;
  }
  return 0;
}

// Graphics first, then domains and tables (the main flow first), then the
// rest (text runs by position); ties by z-order. Whether graphic text counts
// as a graphic is what the two orders below differ in.
bool RankedLess(const PDFObject* a, const PDFObject* b, bool graphicTextIsGraphic) {
  auto rank = [graphicTextIsGraphic](const PDFObject* o) {
    if (IsGraphicObject(o, graphicTextIsGraphic)) return 0;
    if (IsDomainOrTable(o)) return 1;
    return 2;
  };
  const int ra = rank(a), rb = rank(b);
  if (ra != rb) return ra < rb;
  if (ra == 1) {
    const bool ma = static_cast<const PDFObjectDomain*>(a)->IsMainFlow();
    const bool mb = static_cast<const PDFObjectDomain*>(b)->IsMainFlow();
    if (ma != mb) return ma;
  } else if (ra == 2 && a->GetType() == kTypeTextRun && b->GetType() == kTypeTextRun) {
    const int c = CompareTextRuns(static_cast<const PDFTextRun*>(a), static_cast<const PDFTextRun*>(b));
    if (c != 0) return c < 0;
  }
  return a->zOrder < b->zOrder;
}

bool LayoutLess(const PDFObject* a, const PDFObject* b) {
  if (a->background != b->background) return a->background < b->background;
  return RankedLess(a, b, true);
}

// LayoutLess on fields read once per object: the sort compares each object
// many times, and every comparison went through the object's virtual type
// and its line extents, missing the cache.
struct LayoutKey {
  PDFObject* object;
  int zOrder;
  int direction;
  int top, left;  // line extents, when hasExtents
  int originY, originX;
  std::uint8_t background;
  std::uint8_t rank;      // 0 graphic, 1 domain or table, 2 other
  std::uint8_t mainFlow;  // rank 1
  std::uint8_t isRun;
  std::uint8_t hasExtents;
};

LayoutKey MakeLayoutKey(PDFObject* o) {
  LayoutKey k{};
  k.object = o;
  k.zOrder = o->zOrder;
  k.background = o->background;
  const int type = o->GetType();
  if (type == kTypeShape || type == kTypeImage || type == kTypeClipContainer ||
      (type == kTypeTextRun && static_cast<const PDFTextRun*>(o)->IsGraphicText())) {
    k.rank = 0;
  } else if (type == kTypeDomain || type == kTypeTable) {
    k.rank = 1;
    k.mainFlow = static_cast<const PDFObjectDomain*>(o)->IsMainFlow() ? 1 : 0;
  } else {
    k.rank = 2;
  }
  if (type == kTypeTextRun) {
    const auto* r = static_cast<const PDFTextRun*>(o);
    k.isRun = 1;
    k.direction = r->direction;
    k.originY = r->originY;
    k.originX = r->originX;
    if (r->lineExtents) {
      k.hasExtents = 1;
      k.top = r->lineExtents->top;
      k.left = r->lineExtents->left;
    }
  }
  return k;
}

// The same answers as LayoutLess gives for the keys' objects.
bool LayoutKeyLess(const LayoutKey& a, const LayoutKey& b) {
  if (a.background != b.background) return a.background < b.background;
  if (a.rank != b.rank) return a.rank < b.rank;
  if (a.rank == 1) {
    if (a.mainFlow != b.mainFlow) return a.mainFlow != 0;
  } else if (a.rank == 2 && a.isRun && b.isRun) {
    if (a.direction != b.direction) return a.direction < b.direction;
    if (a.hasExtents && b.hasExtents) {
      if (a.top != b.top) return a.top < b.top;
      if (a.left != b.left) return a.left < b.left;
    } else {
      if (a.originY != b.originY) return a.originY < b.originY;
      if (a.originX != b.originX) return a.originX < b.originX;
    }
  }
  return a.zOrder < b.zOrder;
}

// Sorts the entries by LayoutLess, stably.
void SortByLayoutOrder(std::vector<PDFObject*>& entries) {
  if (entries.size() < 2) return;
  // Runs with line extents next to runs without can make the order cyclic;
  // only a strict weak order lets a list already in order stand as it is
  // (stable_sort would leave it so too). Most lists are in order already, so
  // that is found out first, without a list of keys.
  bool withExtents = false, withoutExtents = false, strictWeak = true, inOrder = true;
  LayoutKey previous{};
  for (size_t i = 0; i < entries.size(); ++i) {
    const LayoutKey k = MakeLayoutKey(entries[i]);
    if (k.rank == 2) {
      if (!k.isRun) strictWeak = false;
      (k.hasExtents ? withExtents : withoutExtents) = true;
    }
    if (i > 0 && inOrder && LayoutKeyLess(k, previous)) inOrder = false;
    previous = k;
  }
  if (withExtents && withoutExtents) strictWeak = false;
  if (strictWeak && inOrder) return;
  std::vector<LayoutKey> keys;
  try {
    keys.reserve(entries.size());
  } catch (const std::bad_alloc&) {
    std::stable_sort(entries.begin(), entries.end(), LayoutLess);
    return;
  }
  for (PDFObject* o : entries) keys.push_back(MakeLayoutKey(o));
  std::stable_sort(keys.begin(), keys.end(), LayoutKeyLess);
  for (size_t i = 0; i < keys.size(); ++i) entries[i] = keys[i].object;
}

bool SpreadsheetLess(const PDFObject* a, const PDFObject* b) {
  const bool ta = a->GetType() == kTypeTable, tb = b->GetType() == kTypeTable;
  if (ta != tb) return ta;
  if (ta) {
    int ax, ay, bx, by;
    if (static_cast<const PDFTable*>(a)->GetOrigin(&ax, &ay) && static_cast<const PDFTable*>(b)->GetOrigin(&bx, &by)) {
      if (ay != by) return ay < by;
      if (ax != bx) return ax < bx;
    }
    return a->zOrder < b->zOrder;
  }
  return RankedLess(a, b, false);
}

}  // namespace

void PDFObjectDomain::SortByZOrder() {
  Compact();
  const auto byZ = [](const PDFObject* a, const PDFObject* b) { return a->zOrder < b->zOrder; };
  if (!std::is_sorted(entries_.begin(), entries_.end(), byZ)) std::stable_sort(entries_.begin(), entries_.end(), byZ);
  FlattenChains();
}

void PDFObjectDomain::SortObjects() {
  Compact();
  for (PDFObject* o : entries_)
    if (IsNestedDomain(o)) static_cast<PDFObjectDomain*>(o)->SortObjects();
  const bool spreadsheet = document && document->GetOutputType() == kOutputSpreadsheet;
  if (spreadsheet)
    std::stable_sort(entries_.begin(), entries_.end(), SpreadsheetLess);
  else
    SortByLayoutOrder(entries_);
  FlattenChains();
}

bool PDFObjectDomain::GatherObjectsInRect(GatherRequest req) {
  const GatherStats options = req.stats ? *req.stats : GatherStats{};
  return GatherObjectsInRects(options, &req, 1);
}

namespace {

bool IsInverted(const RECT& r) { return r.left > r.right || r.top > r.bottom; }

// The requests whose rectangles may overlap a box, found by horizontal bands
// of the rectangles' span: on a page of many regions each object is tested
// against the few regions beside it instead of all of them.
class RequestBands {
 public:
  static constexpr int kBands = 64;

  // Throws std::bad_alloc.
  RequestBands(const GatherRequest* requests, int count) {
    for (int k = 0; k < count; ++k) {
      if (IsInverted(requests[k].rect)) continue;
      const RECT wide = OneTwipBox(requests[k].rect);
      top_ = std::min(top_, wide.top);
      bottom_ = std::max(bottom_, wide.bottom);
    }
    for (int k = 0; k < count; ++k) {
      if (IsInverted(requests[k].rect)) continue;
      // Two boxes overlap only on a row above both bottoms.
      const RECT wide = OneTwipBox(requests[k].rect);
      for (int b = Band(wide.top); b <= Band(wide.bottom - 1); ++b) bands_[b].push_back(k);
    }
    found_.reserve(count);
  }

  // The requests, in order, whose rectangles may overlap rows top..bottom-1.
  const std::vector<int>& Candidates(int top, int bottom) {
    found_.clear();
    if (bottom <= top_ || top >= bottom_) return found_;
    const int first = Band(top), last = Band(bottom - 1);
    if (first == last) return bands_[first];
    for (int b = first; b <= last; ++b)
      for (int k : bands_[b])
        if (std::find(found_.begin(), found_.end(), k) == found_.end()) found_.push_back(k);
    std::sort(found_.begin(), found_.end());
    return found_;
  }

 private:
  int Band(int y) const {
    const long long span = static_cast<long long>(bottom_) - top_;
    const long long at = std::clamp<long long>(static_cast<long long>(y) - top_, 0, span - 1);
    return static_cast<int>(at * kBands / span);
  }

  int top_ = INT_MAX, bottom_ = INT_MIN;
  std::vector<int> bands_[kBands];
  std::vector<int> found_;
};

void ZeroCounts(GatherStats* st) {
  st->taken = st->whollyInside = st->overlapping = st->characters = 0;
  st->shapes = st->images = st->tables = st->textBoxes = st->otherDomains = 0;
}

}  // namespace

bool PDFObjectDomain::GatherObjectsInRects(const GatherStats& optionsIn, GatherRequest* requests, int count) {
  const GatherStats options = optionsIn;  // a request's stats may be optionsIn
  for (int k = 0; k < count; ++k) {
    if (requests[k].stats) ZeroCounts(requests[k].stats);
    if (!options.countOnly && !requests[k].target) return false;
  }
  // Gathering into a domain of this one may change its box before a later
  // request meets it as an object: such requests are made one by one.
  if (count > 1 && !options.countOnly)
    for (int k = 0; k < count; ++k)
      if (requests[k].target->owner == this) {
        for (int j = 0; j < count; ++j) GatherObjectsInRects(options, &requests[j], 1);
        return true;
      }
  int validCount = 0;
  for (int k = 0; k < count; ++k) {
    if (!options.countOnly) {
      requests[k].target->SetLayoutFlags(false, chainShapes != 0);
      requests[k].target->SetPageBox(&requests[k].rect, pageWidth, pageHeight, scale);
    }
    if (!IsInverted(requests[k].rect)) ++validCount;
  }
  if (validCount == 0) return true;
  // Without the bands (one request, or no memory for them) every request is
  // a candidate.
  std::unique_ptr<RequestBands> bands;
  if (count > 1) {
    try {
      bands.reset(new RequestBands(requests, count));
    } catch (const std::bad_alloc&) {
      bands.reset();
    }
  }
  GatherStats unused;
  // Counted once at the end: every request passes over the whole page.
  int belowZThreshold = 0, textOnlySkipped = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    PDFObject* o = entries_[i];
    if (!o || o->deleted) continue;
    // The requests that pass over o: a request does not meet its own target.
    auto requestsMeeting = [&]() {
      int n = validCount;
      if (IsDomainOrTable(o))
        for (int k = 0; k < count; ++k)
          if (!IsInverted(requests[k].rect) && requests[k].target == o) --n;
      return n;
    };
    if (o->zOrder <= options.zThreshold) {
      belowZThreshold += requestsMeeting();
      continue;
    }
    RECT box;
    double ratio;
    if (const PDFTextRun* r = AsRun(o)) {
      if (options.textOnly && (r->direction != kLeftToRight || r->IsGraphicText())) {
        textOnlySkipped += requestsMeeting();
        continue;
      }
      box = QuadBounds(r->fontBoxValid ? r->fontBoxTwips : r->quad);
      ratio = 0.5;
    } else {
      if (options.textOnly) continue;
      box = QuadBounds(o->quad);
      ratio = 0.99;
    }
    if (options.excluded && std::find(options.excluded, options.excluded + options.excludedCount, o) !=
                                options.excluded + options.excludedCount)
      continue;
    if (IsInverted(box)) continue;
    const RECT wide = OneTwipBox(box);
    const double threshold = options.wholeOnly ? 1.0 : ratio;
    const std::vector<int>* candidates = bands ? &bands->Candidates(wide.top, wide.bottom) : nullptr;
    const int candidateCount = candidates ? static_cast<int>(candidates->size()) : count;
    for (int c = 0; c < candidateCount; ++c) {
      GatherRequest& req = requests[candidates ? (*candidates)[c] : c];
      if (o == req.target || IsInverted(req.rect)) continue;
      const RECT wideRect = OneTwipBox(req.rect);
      const RECT inter{std::max(wide.left, wideRect.left), std::max(wide.top, wideRect.top),
                       std::min(wide.right, wideRect.right), std::min(wide.bottom, wideRect.bottom)};
      if (inter.left >= inter.right || inter.top >= inter.bottom) continue;
      GatherStats& st = req.stats ? *req.stats : unused;
      ++st.overlapping;
      const double share = RectArea(inter) / RectArea(wide);
      if (share >= 1.0) ++st.whollyInside;
      if (share < threshold) continue;
      if (!options.countOnly && !req.target->Add(o)) continue;
      ++st.taken;
      switch (o->GetType()) {
        case kTypeTextRun:
          st.characters += static_cast<int>(AsRun(o)->text.size());
          break;
        case kTypeShape:
          ++st.shapes;
          break;
        case kTypeImage:
          ++st.images;
          break;
        case kTypeTable:
          ++st.tables;
          break;
        case kTypeDomain:
          if (static_cast<PDFObjectDomain*>(o)->IsTextBox())
            ++st.textBoxes;
          else
            ++st.otherDomains;
          break;
        default:
          break;
      }
      // Taken: the later requests no longer find it here.
      if (!options.countOnly) {
        entries_[i] = nullptr;
        break;
      }
    }
  }
  if (belowZThreshold) CountStatistic(document, "gather.belowZThreshold", belowZThreshold);
  if (textOnlySkipped) CountStatistic(document, "gather.textOnlySkipped", textOnlySkipped);
  if (!options.countOnly)
    for (int k = 0; k < count; ++k) {
      if (IsInverted(requests[k].rect)) continue;
      requests[k].target->SetOwners();
      requests[k].target->CutCrossDomainLinks();
    }
  return true;
}

PDFObject* PDFObjectDomain::Clone() const {
  auto* d = new (std::nothrow) PDFObjectDomain;
  if (!d) return nullptr;
  if (!d->Reserve(GetCount()) || !d->CopyFrom(this)) {
    delete d;
    return nullptr;
  }
  return d;
}

void PDFObjectDomain::CopyDomainPart(const PDFObjectDomain* s) {
  s->CopyBaseTo(this);
  scale = s->scale;
  pageWidth = s->pageWidth;
  pageHeight = s->pageHeight;
  SetLayoutFlags(s->pageRoot != 0, s->chainShapes != 0);
  mainFlow = s->mainFlow;
  initialPiece = s->initialPiece;
  document = s->document;
  isTextBox = s->isTextBox;
  textBox = s->textBox;
  backgroundColour = s->backgroundColour;
  textAlignment = s->textAlignment;
}

bool PDFObjectDomain::CloneEntriesFrom(const PDFObjectDomain* s) {
  for (const PDFObject* head : s->entries_) {
    if (!head || head->deleted || head->prev) continue;
    PDFObject* last = nullptr;
    for (const PDFObject* o = head; o; o = o->next) {
      PDFObject* c = o->Clone();
      if (!c || !Add(c)) {
        delete c;
        DeleteAll();
        return false;
      }
      if (last) last->LinkNext(c);
      last = c;
    }
  }
  return true;
}

bool PDFObjectDomain::CopyFrom(const PDFObjectDomain* source) {
  Clear(true);
  if (!source || source == this) return false;
  CopyDomainPart(source);
  if (!CloneEntriesFrom(source)) return false;
  SetLayoutFlags(pageRoot != 0, chainShapes != 0);
  return true;
}

int PDFObjectDomain::SetOwners() {
  for (PDFObject* o : entries_) {
    if (!o) continue;
    o->owner = this;
    if (IsDomainOrTable(o)) static_cast<PDFObjectDomain*>(o)->SetOwners();
  }
  return GetCount();
}

int PDFObjectDomain::CutCrossDomainLinks() {
  int cuts = 0;
  for (PDFObject* o : entries_) {
    if (!o) continue;
    if (o->prev && o->prev->owner != this) {
      o->UnlinkPrev();
      ++cuts;
      CountStatistic(document, "domain.crossLinkCut");
    }
    if (o->next && o->next->owner != this) {
      o->UnlinkNext();
      ++cuts;
      CountStatistic(document, "domain.crossLinkCut");
    }
    if (IsDomainOrTable(o)) cuts += static_cast<PDFObjectDomain*>(o)->CutCrossDomainLinks();
  }
  return cuts;
}

bool PDFObjectDomain::HasFlowingLines() const {
  for (const PDFObject* o : entries_) {
    const PDFTextRun* r = AsRun(o);
    if (r && !r->deleted && !r->prev && !r->lineExtents) return false;
  }
  return true;
}

void PDFObjectDomain::AccumulateContentBounds(bool useChains, RECT* acc, bool wide) const {
  if (deleted || !acc) return;
  // Only the chains' bounds depend on whether the lines flow.
  const bool flowing = useChains && HasFlowingLines();
  auto widen = [acc](int l, int t, int r, int b) { WidenRect(acc, l, t, r + 5, b); };
  for (const PDFObject* o : entries_) {
    if (!o || o->deleted) continue;
    const int type = o->GetType();
    if (type == kTypeDomain) {
      static_cast<const PDFObjectDomain*>(o)->AccumulateContentBounds(useChains, acc, wide);
    } else if (type == kTypeTextRun) {
      const PDFTextRun* r = static_cast<const PDFTextRun*>(o);
      if (wide && flowing && useChains) {
        if (r->prev) continue;
        int l, t, rr, b;
        r->GetChainBounds(&l, &t, &rr, &b, false);
        int g = 0, n = 0;
        const int w = r->MeasureChain(&g, &n, nullptr, nullptr);
        if (w >= 0) rr = l + (w + g - n) * 105 / 100;
        widen(l, t, rr, b);
      } else if (flowing && useChains) {
        if (r->prev || !r->lineExtents) continue;
        const FLOWING_LINE_DESC* d = r->lineExtents.get();
        widen(d->left, d->top, d->right, d->bottom);
      } else if (useChains) {
        const RECT q = RunQuadAndLineBox(*r);
        widen(q.left, q.top, q.right, q.bottom);
      } else {
        RECT q = QuadBounds(r->fontBoxValid ? r->fontBoxTwips : r->quad);
        widen(q.left, q.top, q.right, q.bottom);
      }
    } else if (type == kTypeTable) {
      int l = INT_MAX, t = INT_MAX, rr = INT_MIN, b = INT_MIN;
      if (static_cast<const PDFTable*>(o)->GetBorderBounds(&l, &t, &rr, &b)) widen(l, t, rr, b);
    } else if (wide) {
      RECT q = QuadBounds(o->quad);
      widen(q.left, q.top, q.right, q.bottom);
    }
  }
}

bool PDFObjectDomain::GetTextRunBounds(RECT* acc) const {
  if (!acc) return false;
  RECT r{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  if (deleted) {
    *acc = r;  // a deleted domain adds nothing to its bounds
    return true;
  }
  for (const PDFObject* o : entries_) {
    if (!o || o->deleted) continue;
    const PDFTextRun* run = AsRun(o);
    if (!run) return false;
    const RECT q = RunQuadAndLineBox(*run);
    WidenRect(&r, q.left, q.top, q.right + 5, q.bottom);
  }
  *acc = r;
  return true;
}

bool PDFObjectDomain::SetTextRunBounds(const RECT& runBounds) {
  if (IsTextBox()) return true;
  if (HasFlowingLines()) return UpdateBounds(false);
  if (runBounds.left < runBounds.right) quad = RectToQuad(runBounds);
  return CheckPageBounds(pageWidth, pageHeight);
}

bool PDFObjectDomain::UpdateBounds(bool spreadsheetPad) {
  if (IsTextBox()) return true;
  RECT acc{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  AccumulateContentBounds(true, &acc, false);
  if (spreadsheetPad && document && document->GetOutputType() == kOutputSpreadsheet) {
    AccumulateContentBounds(true, &acc, true);
    if (acc.top <= acc.bottom) acc.bottom = acc.top + (acc.bottom - acc.top) * 105 / 100;
  }
  if (acc.left < acc.right) quad = RectToQuad(acc);
  return CheckPageBounds(pageWidth, pageHeight);
}

void PDFObjectDomain::MoveObjectsTo(PDFObjectDomain* target, int count) {
  if (!target || target == this) return;
  const int n = count < 0 ? GetCount() : std::min(count, GetCount());
  for (int i = 0; i < n; ++i) {
    PDFObject* o = entries_[i];
    if (!o) continue;
    if (!target->Add(o)) {
      o->Unlink();
      DeletePageObject(o);
    }
    entries_[i] = nullptr;
  }
  Compact();
  target->SetOwners();
}

int PDFObjectDomain::MoveNonTextTo(PDFObjectDomain* target) {
  if (!target || target == this) return Compact();
  target->Reserve(target->GetCount() + GetCount());
  for (PDFObject*& o : entries_) {
    if (!o) continue;
    const PDFTextRun* r = AsRun(o);
    if (r && !r->IsGraphicText()) continue;
    if (target->Add(o)) o = nullptr;
  }
  return Compact();
}

namespace {

// Whether the entries are already flat: every entry lies in a chain whose
// head is an entry and whose members follow it in the entries, one after
// the other. Flattening such a list leaves it as it is (a domain holds an
// object once), so the lookups below are spared.
bool ChainsAlreadyFlat(const std::vector<PDFObject*>& entries) {
  const size_t n = entries.size();
  size_t i = 0;
  while (i < n) {
    if (entries[i]->prev) return false;
    for (const PDFObject* x = entries[i]; x; x = x->next, ++i)
      if (i >= n || entries[i] != x) return false;
  }
  return true;
}

}  // namespace

void PDFObjectDomain::FlattenChains() {
  Compact();
  if (ChainsAlreadyFlat(entries_)) return;
  // Membership is looked up in a sorted copy of the entries, and whether a
  // member is placed is kept beside it: hash sets here cost an allocation
  // per entry on every sort of every domain.
  std::vector<PDFObject*> members;
  std::vector<char> placed;
  std::vector<PDFObject*> flat;
  int chained = 0;
  try {
    members.assign(entries_.begin(), entries_.end());
    std::sort(members.begin(), members.end(), std::less<PDFObject*>());
    members.erase(std::unique(members.begin(), members.end()), members.end());
    placed.assign(members.size(), 0);
    auto indexOf = [&members](const PDFObject* x) -> std::ptrdiff_t {
      auto it = std::lower_bound(members.begin(), members.end(), x, std::less<const PDFObject*>());
      return it != members.end() && *it == x ? it - members.begin() : -1;
    };
    flat.reserve(entries_.size());
    for (PDFObject* o : entries_) {
      if (o->prev) continue;
      for (PDFObject* x = o; x; x = x->next) {
        ++chained;
        // Only objects this domain owns are placed, each once.
        const std::ptrdiff_t k = indexOf(x);
        if (k < 0 || placed[k]) continue;
        placed[k] = 1;
        flat.push_back(x);
      }
    }
    if (chained != GetCount()) CountStatistic(document, "domain.chainCountMismatch");
    // Runs whose chain head lies in another domain keep their place at the end.
    for (PDFObject* o : entries_)
      if (!placed[indexOf(o)]) flat.push_back(o);
  } catch (const std::bad_alloc&) {
    return;
  }
  if (!flat.empty()) entries_.swap(flat);
}

PDFObjectDomain* PDFObjectDomain::NewLineDomain(PDFObject* head, const RECT& box) {
  auto* d = new (std::nothrow) PDFObjectDomain;
  if (!d) return nullptr;
  d->SetDocument(document);
  if (!Add(d)) {
    delete d;
    return nullptr;
  }
  for (PDFObject* x = head; x; x = x->next) d->Add(x);
  d->SetRootDomain(this);
  d->SetOwners();
  d->SetLayoutFlags(false, chainShapes != 0);
  d->SetPageBox(&box, pageWidth, pageHeight, scale);
  d->SortObjects();
  d->UpdateBounds(false);
  return d;
}

}  // namespace pagemodel
