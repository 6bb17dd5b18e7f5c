// The second recognition pass over one region. A first sweep re-examines
// recognised characters whose match is doubtful for their letter and
// re-segments the unresolved ones with the glyphs of the page; a second
// sweep gives every character still unresolved one split re-reading; then
// the region is judged as a whole.
#include "ocr/recognize/second_pass.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "ocr/model/document.h"
#include "ocr/model/image.h"
#include "ocr/model/image_view.h"
#include "ocr/model/tasks.h"
#include "ocr/model/threading.h"
#include "ocr/recognize/best_reading.h"
#include "ocr/recognize/char_assignment.h"
#include "ocr/recognize/classifier_terms.h"
#include "ocr/recognize/confusable_readings.h"
#include "ocr/recognize/fit_checks.h"
#include "ocr/recognize/glyph_view_recognition.h"
#include "ocr/recognize/models.h"
#include "ocr/recognize/page_glyph_cache.h"
#include "ocr/recognize/recognition_context.h"
#include "ocr/recognize/recognition_task.h"
#include "ocr/recognize/recognize_glyph.h"
#include "ocr/recognize/second_pass_rules.h"
#include "ocr/recognize/segment_search.h"
#include "ocr/recognize/split_search.h"
#include "ocr/recognize/word_reading_task.h"
#include "lock_ids.h"

namespace ocr {
namespace {

using recognize_locks::kFinishLock;
using recognize_locks::kPageStatusLock;
constexpr int32_t kBudgetLock = 8;
constexpr int32_t kSplitSettledCheaply = 6;
constexpr double kWidestResegmentedGlyph = 200.0;  // pixels at 300 dpi

// Only the give-up's stand-in is left: not one glyph of any hypothesis has
// a reading (a mark-only reading has no shape fit of its own, so the glyphs
// are asked).
bool GivenUp(const CharRecord& c) {
  if (c.kind != kCharUnrecognised || c.hypotheses.empty()) return false;
  for (const CharHypothesis& h : c.hypotheses)
    for (const GlyphMatch& g : h.glyphMatches)
      if (g.shapeDistance < kUnusableScore) return false;
  return true;
}

class SecondPass {
 public:
  SecondPass(OSingleThreadedTask* subTask, ORecognitionTask* task, PageRegion* region,
             const SecondPassServices& services)
      : subTask_(subTask),
        task_(task),
        region_(region),
        services_(services),
        document_(task->page ? task->page->document : nullptr),
        firstSweep_(document_),
        runContext_(document_),
        secondSweep_(document_) {
    auto own = task->jobBudgets.find(region);
    if (own != task->jobBudgets.end()) share_ = &own->second;
  }

  int32_t Run();

 private:
  void ReleaseLineViews();
  bool KeepReadableLines();
  void FinishAsJob();
  int32_t CancelExit();
  bool Cancelled() const { return task_->CancelRequested(); }
  ImageView GlyphViewOf(const CharRecord& c, const TextLine& line) const;
  // A job with a share of the page's budget spends only its own, so what it
  // may re-read never hangs on how far the other jobs have got; without a
  // share it draws on the page's budget as it stands.
  bool BudgetLeft(bool firstSweep) const {
    if (share_) return firstSweep ? share_->spent <= share_->share : share_->spent < share_->share;
    return BudgetAllows(task_->secondPassItemsDone.load(), task_->secondPassItemsExpected);
  }

  // First sweep: 0 on, -5 cancelled.
  void JoinSharedInk();
  int32_t FirstSweep();
  int32_t ResegmentInFirstSweep(size_t lineIndex, size_t& index, bool& removed);
  void ReChooseRun(size_t lineIndex, size_t index);
  int32_t SecondSweep();
  int32_t ReReadUnresolved(size_t lineIndex, size_t index, bool& removed);
  bool AcceptResegmented(CharRecord& c, const TextLine& line, bool noPoorGlyph);
  void TakeMarkOnBaseLine(TextLine& line, size_t index, const ImageView& view);

  OSingleThreadedTask* subTask_;
  ORecognitionTask* task_;
  PageRegion* region_;
  const SecondPassServices& services_;
  ODocument* document_;
  RecognitionContext firstSweep_, runContext_, secondSweep_;
  ImageView regionView_;
  double scaleFactor_ = 1.0;  // views are judged as at 300 dpi at most
  ORecognitionTask::JobBudget* share_ = nullptr;
  int32_t runLine_ = -1, runIndex_ = -1;
  bool runHasUnresolved_ = false;
};

// The lines' own images served this pass only; the job lets them go before
// it reports its end, after which the page's later steps read the lines.
// A region the gate refuses keeps the lines that read well as text; each
// run of the other lines becomes a picture of its own, so that a line or two
// of unread ink no longer takes a whole paragraph into the book as a
// picture. False when no line reads well: the region goes whole.
bool SecondPass::KeepReadableLines() {
  if (!services_.readableLines || region_->tableCellFlag || region_->lines.size() < 2) return false;
  const std::vector<bool> readable = services_.readableLines(*region_);
  if (std::find(readable.begin(), readable.end(), true) == readable.end()) return false;
  std::vector<TextLine> kept;
  std::vector<ORectD> pictures;  // page pixels
  bool run = false;
  for (size_t i = 0; i < region_->lines.size(); ++i) {
    TextLine& line = region_->lines[i];
    if (i < readable.size() && readable[i]) {
      kept.push_back(std::move(line));
      run = false;
      continue;
    }
    ORectD ink = line.box;
    for (const CharRecord& c : line.characters) ORectD::Union(c.box, ink);
    if (!ORectD::IsValid(ink)) continue;
    if (run) {
      ORectD::Union(ink, pictures.back());
    } else {
      pictures.push_back(ink);
    }
    run = true;
  }
  region_->lines.swap(kept);
  task_->AddLinePictures(region_, std::move(pictures));
  return true;
}

void SecondPass::ReleaseLineViews() {
  for (TextLine& line : region_->lines) line.view = ImageView();
}

void SecondPass::FinishAsJob() {
  ReleaseLineViews();
  ScopedLock hold(task_->threading, kPageStatusLock);
  bool last = false;
  {
    // The done count is kept under the finish lock.
    ScopedLock finish(task_->threading, kFinishLock);
    last = task_->doneCount == static_cast<int32_t>(task_->subTasks.size()) - 1;
  }
  if (task_->page && last && task_->page->status == kPageRecognizing) task_->page->status = kPageRecognized;
  subTask_->OnFinished(kTaskDone, nullptr);
}

int32_t SecondPass::CancelExit() {
  ReleaseLineViews();
  if (task_->page) {
    ScopedLock hold(task_->threading, kPageStatusLock);
    task_->page->status = task_->savedPageStatus;
  }
  subTask_->OnFinished(kTaskCancelled, nullptr);
  return kRecognitionCancelled;
}

ImageView SecondPass::GlyphViewOf(const CharRecord& c, const TextLine& line) const {
  // A glyph is re-read in its line's own pixels, where the first pass
  // erased what does not belong to the line's letters; the region's
  // measures of background and contrast still decide what is ink. A large
  // initial standing beside several lines is taller than its line's image
  // and is read on the page.
  ImageView view = regionView_;
  const double lineScale = line.view.scale > 0 ? line.view.scale : 1.0;
  if (line.view.image && (c.box.bottom - c.box.top + 1) * lineScale <= line.view.image->height) {
    ImageView::SetImage(view, line.view.image);
    view.pageOffsetX = line.view.pageOffsetX;
    view.pageOffsetY = line.view.pageOffsetY;
    view.scale = line.view.scale;
  }
  const double s = view.scale > 0 ? view.scale : 1.0;
  ORect r{static_cast<int32_t>(std::floor((c.box.top - view.pageOffsetY) * s)),
          static_cast<int32_t>(std::floor((c.box.left - view.pageOffsetX) * s)),
          static_cast<int32_t>(std::floor((c.box.right - view.pageOffsetX) * s + 0.5)),
          static_cast<int32_t>(std::floor((c.box.bottom - view.pageOffsetY) * s + 0.5))};
  if (view.image) {
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, view.image->width - 1);
    r.bottom = std::min(r.bottom, view.image->height - 1);
  }
  view.rectangle = r;
  const double lineHeight = line.box.bottom - line.box.top + 1;
  view.lineHeight = lineHeight > 1 ? lineHeight * s : (r.bottom - r.top + 1);
  return view;
}

// The size below which a quote or dot match is a speck, not a mark: a fifth
// of the largest mark a line of this height holds (10/33 of it).
double SpeckSize(double lineHeight) { return LargestMarkSize(lineHeight) / 5.0; }

// Marks on specks: a quote or dot match whose box is a pixel or two across,
// far below any mark of the line's size, stands on noise that a cut or a
// lattice path took in. It goes; a reading keeps at least one glyph.
void DropSpeckMarks(CharRecord& c, double lineHeight) {
  if (c.hypotheses.empty() || c.chosen < 0 || c.chosen >= static_cast<int32_t>(c.hypotheses.size())) return;
  CharHypothesis& h = c.hypotheses[static_cast<size_t>(c.chosen)];
  const double speck = SpeckSize(lineHeight);
  for (size_t i = 0; i < h.glyphMatches.size() && h.glyphMatches.size() > 1;) {
    const GlyphMatch& m = h.glyphMatches[i];
    if (m.model && m.model->isQuoteMark && m.box.right - m.box.left + 1 < speck &&
        m.box.bottom - m.box.top + 1 < speck) {
      h.glyphMatches.erase(h.glyphMatches.begin() + static_cast<std::ptrdiff_t>(i));
      --h.glyphCount;
    } else {
      ++i;
    }
  }
}

// A character read as nothing but quote or dot marks a pixel or two across
// is a speck the band kept beside a letter, not punctuation: it leaves the
// line rather than print as a stray apostrophe or comma.
bool IsSpeckMarkCharacter(const CharRecord& c, const TextLine& line) {
  const CharHypothesis* h = ChosenHypothesis(c);
  if (c.kind != kCharRecognised || !h || h->glyphMatches.empty()) return false;
  const double speck = SpeckSize(line.box.bottom - line.box.top + 1);
  for (const GlyphMatch& m : h->glyphMatches) {
    if (!m.model || !m.model->isQuoteMark || !(m.box.right - m.box.left < speck) ||
        !(m.box.bottom - m.box.top < speck))
      return false;
  }
  return true;
}

bool SecondPass::AcceptResegmented(CharRecord& c, const TextLine& line, bool noPoorGlyph) {
  if (c.hypotheses.empty()) return false;
  const CharHypothesis& h = c.hypotheses[0];
  double f = h.shapeFit;
  for (const GlyphMatch& m : h.glyphMatches) f = std::max(f, m.shapeDistance);
  if (!(h.shapeFit < kDistanceFair && kDistanceFair * 1.2 > f)) return false;
  if (noPoorGlyph && h.outlierCount > 0) return false;
  ImageView glyph = GlyphViewOf(c, line);
  CheckGlyphInk(&regionView_, c, task_->page, nullptr, LargestMarkSize(glyph.lineHeight));
  DropSpeckMarks(c, glyph.lineHeight);
  return true;
}

int32_t SecondPass::ResegmentInFirstSweep(size_t lineIndex, size_t& index, bool& removed) {
  TextLine& line = region_->lines[lineIndex];
  CharRecord& c = line.characters[index];
  ImageView view = GlyphViewOf(c, line);
  const int32_t w = view.rectangle.right - view.rectangle.left + 1;
  if (scaleFactor_ * w > kWidestResegmentedGlyph) {
    // Too wide to re-segment: given up unless its reading is acceptable.
    AssignUnknownChar(c, view, &firstSweep_);
    if (!c.hypotheses.empty() && c.hypotheses[0].shapeFit < kDistanceAcceptable) c.kind = kCharRecognised;
    return 1;  // next character, no run tracking
  }
  int32_t paths = 0;
  if (services_.resegment) {
    ResegmentRequest request{view, firstSweep_, c, task_, false};
    paths = services_.resegment(request);
  }
  if (paths == kResegmentNoColumns) {
    line.characters.erase(line.characters.begin() + static_cast<std::ptrdiff_t>(index));
    removed = true;
    return 0;
  }
  if (paths == kResegmentCancelled || Cancelled()) return kRecognitionCancelled;
  if (paths < 1) {
    c.kind = kCharUnresolved;
  } else if (AcceptResegmented(c, line, false)) {
    if (c.hypotheses[0].outlierCount >= 1) {
      c.kind = kCharUnresolved;
    } else {
      c.kind = kCharRecognised;
      if (!c.hypotheses[0].glyphMatches.empty()) firstSweep_.AddCharacter(c, false, nullptr);
    }
  } else {
    c.kind = kCharUnresolved;
  }
  return 0;
}

void SecondPass::ReChooseRun(size_t lineIndex, size_t index) {
  if (!services_.chooseRun) return;
  // The run: from its start up to, not including, the current character.
  std::vector<std::pair<size_t, size_t>> places;
  for (size_t l = static_cast<size_t>(runLine_); l <= lineIndex && l < region_->lines.size(); ++l) {
    const size_t from = l == static_cast<size_t>(runLine_) ? static_cast<size_t>(runIndex_) : 0;
    const size_t to = l == lineIndex ? index : region_->lines[l].characters.size();
    for (size_t i = from; i < to && i < region_->lines[l].characters.size(); ++i) places.emplace_back(l, i);
  }
  if (places.empty()) return;
  // A run the veto below refuses whatever the search chooses is not searched:
  // an unresolved record none of whose readings can come out fair, even eased
  // by the most a confirmed run gives. The search only reorders a copy, so
  // this saves the search and its dictionary questions and changes nothing,
  // unless the judge counts the words it is shown (several languages, none
  // chosen).
  const auto passesEased = [](const CharHypothesis& h) {
    return h.penalizedFit * (1.0 - kMostRunEasing) <= kDistanceFair;
  };
  if (!LanguageJudge(task_->page ? task_->page->document : nullptr).CountsWords()) {
    for (const auto& p : places) {
      const CharRecord& r = region_->lines[p.first].characters[p.second];
      if (r.kind != kCharUnresolved || r.hypotheses.empty() || r.hypotheses[0].penalizedFit <= kDistanceFair) continue;
      if (std::none_of(r.hypotheses.begin() + 1, r.hypotheses.end(), passesEased)) return;
    }
  }
  std::vector<CharRecord> run;
  run.reserve(places.size());
  for (const auto& p : places) run.push_back(region_->lines[p.first].characters[p.second]);
  bool ok = services_.chooseRun(run);
  if (ok) {
    for (const CharRecord& r : run) {
      if (r.kind == kCharUnresolved && !r.hypotheses.empty() && r.hypotheses[0].penalizedFit > kDistanceFair)
        ok = false;
    }
  }
  if (!ok) return;
  for (size_t k = 0; k < places.size(); ++k) {
    CharRecord& target = region_->lines[places[k].first].characters[places[k].second];
    target = std::move(run[k]);
    target.validated = 255;
    target.kind = kCharRecognised;
  }
}

void SecondPass::JoinSharedInk() {
  for (size_t li = 0; li < region_->lines.size(); ++li) {
    // The records of a large initial glyph were settled by the first pass.
    const bool initial = region_->firstLineIndex >= 0 && static_cast<size_t>(region_->firstLineIndex) == li;
    JoinOverlappingRecords(region_->lines[li], initial ? static_cast<size_t>(std::max(region_->dropCapFlag, 0)) : 0);
  }
}

int32_t SecondPass::FirstSweep() {
  const size_t lineCount = region_->lines.size();
  for (size_t li = 0; li < lineCount; ++li) {
    TextLine& line = region_->lines[li];
    // The records of a large initial glyph were settled by the first pass.
    size_t start = 0;
    if (region_->firstLineIndex >= 0 && static_cast<size_t>(region_->firstLineIndex) == li) {
      start = static_cast<size_t>(std::max(region_->dropCapFlag, 0));
    }
    for (size_t i = start; i < line.characters.size();) {
      CharRecord& c = line.characters[i];
      const CharRecord* previous = i > 0 ? &line.characters[i - 1] : nullptr;
      if (c.validated) {
        firstSweep_.AddCharacter(c, false, nullptr);
        ++i;
        continue;
      }
      bool examine = c.kind == kCharUnresolved;
      if (c.kind == kCharRecognised) {
        examine = IsSuspiciousCharacter(c, previous, firstSweep_);
        if (!examine) firstSweep_.AddCharacter(c, false, nullptr);
      }
      if (!examine || !BudgetLeft(true)) {
        BringSoundReadingFirst(c);
        ++i;
        continue;
      }
      // A mark read well needs no re-segmentation. A character without any
      // reading has nothing to test and takes the re-segmentation road.
      if (IsMarkOnlyReading(c)) {
        if (c.hypotheses[0].penalizedFit < kDistanceGood) c.kind = kCharRecognised;
        firstSweep_.AddCharacter(c, false, nullptr);
        BringSoundReadingFirst(c);
        ++i;
        continue;
      }
      bool removed = false;
      const int32_t r = ResegmentInFirstSweep(li, i, removed);
      if (r == kRecognitionCancelled) return r;
      if (removed) continue;  // the next character took its index
      if (r == 1) {
        ++i;
        continue;
      }
      CharRecord& settled = line.characters[i];
      const int32_t seen = runContext_.AddCharacter(settled, false, nullptr);
      if (seen == 4 || seen == 6) {
        if (runLine_ >= 0 && runHasUnresolved_) ReChooseRun(li, i);
        runLine_ = static_cast<int32_t>(li);
        runIndex_ = static_cast<int32_t>(i);
        runHasUnresolved_ = false;
      }
      const CharRecord& after = line.characters[i];
      if (after.kind == kCharUnresolved && !after.validated) runHasUnresolved_ = true;
      ++i;
    }
    subTask_->OnProgress(60.0 * static_cast<double>(li + 1) / static_cast<double>(lineCount), nullptr);
    // A watchdog cancel must not wait for the region's last line.
    if (Cancelled()) return kRecognitionCancelled;
  }
  return 0;
}

// A glyph about to be given up that sits on the base line as a comma or a
// period does, or high on the line as a quote does, is read once more as one
// glyph, and taken as the mark when that is what it reads as: given up, the
// mark would vanish from the text. A wedge read as the other mark of the
// pair (a quote low, a comma high) is the one its place makes it.
void SecondPass::TakeMarkOnBaseLine(TextLine& line, size_t index, const ImageView& view) {
  CharRecord& p = line.characters[index];
  if (p.kind != kCharUnrecognised || !services_.readWhole) return;
  const double baseLine = LocalBaseLine(line, index);
  const double s = view.scale > 0 ? view.scale : 1.0;
  if (baseLine < 0) return;
  const bool low = SitsOnBaseLineAsMark(p.box, baseLine, view.lineHeight / s);
  const bool high = !low && SitsHighAsQuote(p.box, baseLine, view.lineHeight / s);
  if (!low && !high) return;
  ImageView copy = view;
  CharRecord whole;
  if (services_.readWhole(copy, secondSweep_, whole) != 0) return;
  const ODocument* document = secondSweep_.document;
  if (low) {
    if (!TakeBaseLineMark(p, whole)) TakeBaseLineMark(p, TurnedMark(whole, {u'\'', u'`', u'\u2018'}, u',', document));
  } else if (!TakeQuoteMark(p, whole)) {
    TakeQuoteMark(p, TurnedMark(whole, {u','}, u'\'', document));
  }
}

int32_t SecondPass::ReReadUnresolved(size_t lineIndex, size_t index, bool& removed) {
  TextLine& line = region_->lines[lineIndex];
  CharRecord& p = line.characters[index];
  ImageView view = GlyphViewOf(p, line);
  {
    OMultiThreadedAPI* threads = task_->threading;
    if (threads) threads->Lock(kBudgetLock);
    if (!BudgetLeft(false)) {
      if (threads) threads->Unlock(kBudgetLock);
      AssignUnknownChar(p, view, &secondSweep_);
      if (!p.hypotheses.empty() && p.hypotheses[0].shapeFit < kDistanceAcceptable) p.kind = kCharRecognised;
      TakeMarkOnBaseLine(line, index, view);
      return 0;
    }
    ++task_->secondPassItemsDone;
    if (share_) ++share_->spent;
    if (threads) threads->Unlock(kBudgetLock);
  }
  int32_t r = services_.splitSearch ? services_.splitSearch(view, secondSweep_, p) : -9;
  if (r >= 0 && GivenUp(p)) {
    // A shape rule gave the glyph up (a speck or a fragment with no
    // acceptable reading): it stays unrecognised, as the give-up made it,
    // rather than passing its stand-in off as a recognised character, which
    // the book export would print as text. There is no reading to learn.
  } else if (r >= 0) {
    p.kind = kCharRecognised;
    // A cut near the glyph's edge leaves a sliver of its own ink, or a
    // speck, on one side, read as a quote or a dot: the checks that follow
    // a re-segmentation drop such marks here too, before they are learnt.
    if (r == 0) {
      CheckGlyphInk(&regionView_, p, task_->page, nullptr, LargestMarkSize(view.lineHeight));
      DropSpeckMarks(p, view.lineHeight);
    }
    if (!p.hypotheses.empty() && !p.hypotheses[0].glyphMatches.empty() && services_.learnGlyphs) {
      services_.learnGlyphs(secondSweep_, p);
    }
  } else if (r != kRecognitionCancelled) {
    int32_t paths = 0;
    if (services_.resegment) {
      ResegmentRequest request{view, secondSweep_, p, task_, true};
      paths = services_.resegment(request);
    }
    if (paths == kResegmentNoColumns) {
      // The budget unit stays spent: the glyph was looked at.
      line.characters.erase(line.characters.begin() + static_cast<std::ptrdiff_t>(index));
      removed = true;
      return 0;
    }
    if (paths == kResegmentCancelled) {
      r = kRecognitionCancelled;
    } else if (paths >= 1 && AcceptResegmented(p, line, true)) {
      p.kind = kCharRecognised;
      if (!p.hypotheses[0].glyphMatches.empty() && services_.learnGlyphs) services_.learnGlyphs(secondSweep_, p);
    } else {
      p.kind = kCharUnresolved;
      // The stand-in of a glyph given up earlier holds no reading: it must
      // not hide an acceptable one that the split search added behind it.
      if (!p.hypotheses.empty() && !(p.hypotheses[0].penalizedFit < kUnusableScore)) BringSoundReadingFirst(p);
      const bool acceptable = !p.hypotheses.empty() && p.hypotheses[0].penalizedFit <= kDistanceAcceptable;
      if (!acceptable) {
        AssignUnknownChar(p, view, &secondSweep_);
        if (!p.hypotheses.empty() && p.hypotheses[0].shapeFit < kUnusableScore) p.kind = kCharRecognised;
        TakeMarkOnBaseLine(line, index, view);
      }
    }
  }
  if (r == kSplitSettledCheaply) {
    // A cheap settlement gives its budget unit back.
    ScopedLock hold(task_->threading, kBudgetLock);
    --task_->secondPassItemsDone;
    if (share_) --share_->spent;
  }
  const double lines = static_cast<double>(region_->lines.size());
  subTask_->OnProgress(60.0 + 39.0 * static_cast<double>(lineIndex + 1) / lines, nullptr);
  if (r == kRecognitionCancelled || Cancelled()) return kRecognitionCancelled;
  return 0;
}

int32_t SecondPass::SecondSweep() {
  const size_t lineCount = region_->lines.size();
  for (size_t li = 0; li < lineCount; ++li) {
    TextLine& line = region_->lines[li];
    for (size_t i = 0; i < line.characters.size();) {
      if (line.characters[i].kind == kCharUnresolved && !line.characters[i].validated) {
        bool removed = false;
        if (ReReadUnresolved(li, i, removed) == kRecognitionCancelled) return kRecognitionCancelled;
        if (removed) continue;
      }
      if (IsSpeckMarkCharacter(line.characters[i], line)) {
        line.characters.erase(line.characters.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      secondSweep_.AddCharacter(line.characters[i], false, nullptr);
      ++i;
    }
    subTask_->OnProgress(60.0 + 39.0 * static_cast<double>(li + 1) / static_cast<double>(lineCount), nullptr);
    if (Cancelled()) return kRecognitionCancelled;
  }
  return 0;
}

int32_t SecondPass::Run() {
  subTask_->OnStarted(subTask_);
  if (Cancelled()) return CancelExit();
  if (region_->kind == kRegionPicture) {
    subTask_->OnProgress(100.0, nullptr);
    FinishAsJob();
    return kRecognitionNotText;
  }
  OPage* page = task_->page;
  OImage* image = page ? page->image : nullptr;
  ORect r;
  if (page && image) {
    const double dx = page->GetDpiX(), dy = page->GetDpiY();
    r = ORect{static_cast<int32_t>(dy * region_->box.top), static_cast<int32_t>(dx * region_->box.left),
              static_cast<int32_t>(dx * region_->box.right + 0.5),
              static_cast<int32_t>(dy * region_->box.bottom + 0.5)};
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, image->width - 1);
    r.bottom = std::min(r.bottom, image->height - 1);
  }
  if ((r.right < r.left || r.bottom < r.top) && !region_->tableCellFlag) {
    if (page) {
      ScopedLock hold(task_->threading, kPageStatusLock);
      page->status = task_->savedPageStatus;
    }
    ReleaseLineViews();
    subTask_->OnFinished(kTaskFailed, nullptr);
    return kRecognitionEmptyRegion;
  }
  if (page) scaleFactor_ = std::min(1.0, 300.0 / page->GetDpiX());
  if (image) {
    ImageView::InitFromRect(r, image, regionView_);
    ImageView::EstimateBackground(page, &regionView_);
    ImageView::MeasureContrast(regionView_);
  }

  JoinSharedInk();
  if (FirstSweep() == kRecognitionCancelled) return CancelExit();
  if (SecondSweep() == kRecognitionCancelled) return CancelExit();

  bool well = services_.wellRecognized ? services_.wellRecognized(*region_) : true;
  if (!well) well = KeepReadableLines();
  if (well) {
    // The other readings of look-alike ink go in before the block analysis
    // weighs the words.
    AddConfusableReadings(document_, *region_);
    if (services_.analyzeBlock) services_.analyzeBlock(*region_);
  } else {
    region_->kind = kRegionPicture;
  }
  subTask_->OnProgress(100.0, nullptr);
  FinishAsJob();
  return well ? kRecognitionDone : kRecognitionNotText;
}

}  // namespace

int32_t RunSecondPass(OSingleThreadedTask* subTask, ORecognitionTask* task, PageRegion* region,
                      const SecondPassServices& services) {
  if (!task || !region) {
    subTask->OnStarted(subTask);
    subTask->OnFinished(kTaskFailed, nullptr);
    return kRecognitionNoRegion;
  }
  SecondPass pass(subTask, task, region, services);
  return pass.Run();
}

SecondPassServices DefaultSecondPassServices(ORecognitionTask* task) {
  SecondPassServices services;
  // The job's own classifier state, with its own copy of the page glyph
  // cache when the task carries one: what the job adds stays its own.
  struct JobGlyphs {
    GlyphRecognitionTask classifier;
    std::unique_ptr<PageGlyphCache> cache;
  };
  auto own = std::make_shared<JobGlyphs>();
  std::shared_ptr<GlyphRecognitionTask> classifier(own, &own->classifier);
  classifier->page = task ? task->page : nullptr;
  if (task && task->glyphCache) {
    own->cache = std::make_unique<PageGlyphCache>(task->threading);
    own->cache->AddAll(*task->glyphCache);
    classifier->cache = own->cache.get();
  }
  services.resegment = [classifier](ResegmentRequest& r) {
    const SegmentSearchSettings& settings = r.secondSweep ? kThoroughSegmentSearch : kQuickSegmentSearch;
    return ResegmentGlyphView(settings, r.view, r.context, r.record, classifier->cache, classifier.get(), nullptr,
                              r.owner);
  };
  services.readWhole = [classifier](ImageView& view, RecognitionContext& context, CharRecord& record) {
    GlyphRecognitionTask* reader = classifier.get();
    ImageView::CropWithMargin(view, reader->page ? reader->page->document : nullptr);
    return RecognizeGlyph(nullptr, &context, *reader, view, &record, false);
  };
  services.splitSearch = [classifier, task](ImageView& view, RecognitionContext& context, CharRecord& record) {
    GlyphRecognitionTask* reader = classifier.get();
    ODocument* document = reader->page ? reader->page->document : nullptr;
    const GlyphPartReader whole = [reader, document, &context](ImageView& glyph, CharRecord& out) {
      ImageView::CropWithMargin(glyph, document);
      RecognizeGlyph(nullptr, &context, *reader, glyph, &out, false);
      return 0;
    };
    // The sides of the cuts are read by their ink components; the groups of
    // components met on an earlier cut keep their readings.
    WordReadingTask words;
    words.glyphs = reader;
    words.owner = task;
    words.pass = 2;
    GroupTable groupResults;
    std::vector<ORectD> componentBoxes;
    const GlyphPartReader part = [&](ImageView& side, CharRecord& out) {
      ImageView::CropWithMargin(side, document);
      return RecognizeGlyphView(&context, &groupResults, words, side, nullptr, &out, &componentBoxes);
    };
    return RecognizeWithSplitSearch(view, context, record, whole, part);
  };
  // Runs are re-chosen as words of the document's language.
  auto judge = std::make_shared<LanguageJudge>(task && task->page ? task->page->document : nullptr);
  services.chooseRun = [judge](std::vector<CharRecord>& run) {
    return !run.empty() && ChooseBestHypotheses(*judge, false, run.data(), run.data() + run.size());
  };
  if (task && task->wellRecognized) services.wellRecognized = task->wellRecognized;
  if (task && task->readableLines) services.readableLines = task->readableLines;
  if (task && task->analyzeBlock)
    services.analyzeBlock = [task](PageRegion& region) { task->analyzeBlock(task, region); };
  services.learnGlyphs = [classifier](RecognitionContext& context, CharRecord& record) {
    if (!classifier->cache || !classifier->page || !classifier->page->image) return;
    ImageView view;
    ImageView::InitFromRect(
        ORect{static_cast<int32_t>(record.box.top), static_cast<int32_t>(record.box.left),
              static_cast<int32_t>(record.box.right + 0.5), static_cast<int32_t>(record.box.bottom + 0.5)},
        classifier->page->image, view);
    LearnGlyphSamples(view, record, context, *classifier->cache);
  };
  return services;
}

}  // namespace ocr
