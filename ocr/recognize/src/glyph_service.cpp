/*
 * Reads one character bitmap per call and returns ranked candidates, with module state kept for
 * the life of the process. A request is checked, starts the module if needed, has its rows brought
 * to 4-byte length, and is then recognised whole. If that reading is poor, the glyph is tried as
 * two single quotes and then as an fi or fl pair cut at a column of little ink. Characters of a
 * line share a recognition context, the largest ascent and descent, and a running horizontal
 * position, so a new line needs a reset first. The caller's result is written on success alone.
 */
#include "ocr/recognize/glyph_service.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ocr/model/document.h"
#include "ocr/model/image.h"
#include "ocr/model/image_view.h"
#include "ocr/model/log_location.h"
#include "ocr/recognize/classifier_terms.h"
#include "ocr/recognize/model_access.h"
#include "ocr/recognize/models.h"
#include "ocr/recognize/recognition_context.h"
#include "ocr/recognize/recognize_glyph.h"
#include "platform/diagnostic_log.h"
#include "platform/files.h"
#include "platform/text_codec.h"

namespace ocr::glyph_service {
namespace {

constexpr int32_t kInvalid = -1;
constexpr int32_t kAlreadyInitialised = -11;
constexpr int32_t kNoDocument = -12;
constexpr int32_t kUnreadable = -13;
// Page coordinate given to the baseline of a line and to the start of its first character cell.
constexpr int32_t kLineBase = 10000;
// Larger bitmaps are no glyphs (the classifier reads boxes below 498 pixels);
// the bound keeps the copies of a request small and every size product in range.
constexpr int32_t kLargestSide = 4096;

// The context is built on the raw document pointer, so the document has to outlive it. Members are
// destroyed in reverse order, which keeps that true at process exit as well.
struct ModuleState {
  bool initialised = false;
  std::u16string libraryFolder;
  std::unique_ptr<platform::TempFolder> temporaryFolder;
  bool detailedLog = false;
  std::unique_ptr<ODocument> document;
  std::unique_ptr<RecognitionContext> recognitionCache;
};

// Built on first use and shared by all entry points. No lock is taken here, so calls must not
// overlap.
ModuleState& State() {
  static ModuleState state;
  return state;
}

void Log(const std::u16string& text) { platform::DiagnosticLog::Write(u"%s", text); }

// Folder of the running executable with its final slash kept: /opt/app/ocr gives /opt/app/.
// readlink writes no terminating zero, so the string is built from the returned length.
std::u16string ProgramFolder() {
  char buffer[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return u"./";
  std::string path(buffer, static_cast<size_t>(n));
  path.erase(path.find_last_of('/') + 1);
  return platform::PathToUtf16(path);
}

void RemoveTemporaryFiles() {
  Log(u"Removing temporary files");
  State().temporaryFolder.reset();
}

// Needs a loaded document, which it keeps. Replacing the context drops the fonts and size learnt
// from earlier characters, and the next cell starts at kLineBase again.
void ResetLine(ModuleState& s) {
  s.recognitionCache = std::make_unique<RecognitionContext>(s.document.get());
  s.document->largestAscent = 0.0;
  s.document->largestDescent = 0.0;
  s.document->nextGlyphPosition = kLineBase;
}

// The codes under which a lone quote mark may be read. Code 0, which stands for no reading, is not
// among them, so an empty record fails the test.
bool IsSingleQuote(char16_t c) { return c == u'\'' || c == u'`' || c == u'\u2018'; }

// The pointer leads into the record's own vector, so it is invalid once the record is assigned
// again or its hypotheses change.
const CharHypothesis* FirstHypothesis(const CharRecord& r) { return r.hypotheses.empty() ? nullptr : &r.hypotheses[0]; }
const GlyphMatch* FirstMatch(const CharRecord& r) {
  const CharHypothesis* h = FirstHypothesis(r);
  return h && !h->glyphMatches.empty() ? &h->glyphMatches[0] : nullptr;
}
// Gives 0 when the record has no hypothesis or its first one has no match.
char16_t CodeOfRecord(const CharRecord& r) {
  const GlyphMatch* m = FirstMatch(r);
  return m ? CodeOf(m->model) : 0;
}

// The request's geometry checked before any pixel is read.
bool ValidRequest(const CharRecognitionParams& p, int32_t bitsPerPixel) {
  if (bitsPerPixel != 1 && bitsPerPixel != 8) return false;
  if (p.width <= 0 || p.height <= 0 || p.width > kLargestSide || p.height > kLargestSide) return false;
  if (p.alignment < 0 || p.alignment > 4 || p.lineSize < 0) return false;
  // The fewest bytes that hold a row: 10 pixels at 1 bit need 2. Width is bounded above, so the
  // result cannot be the -1 error value.
  const int32_t rowBytes = ComputeRowStride(p.width, bitsPerPixel, 1);
  if (p.lineSize != 0 && p.lineSize < rowBytes) return false;
  // A line size of 0 means the row length follows from the alignment. This return comes before the
  // rectangle is looked at, so callers also need ValidRectangle.
  if (p.lineSize == 0 && (p.alignment == 0 || p.alignment == 4)) return true;
  if (p.rectLeft < 0 || p.rectTop < 0 || p.rectRight < p.rectLeft || p.rectBottom < p.rectTop) return false;
  return p.rectRight < p.width && p.rectBottom < p.height;
}

// Edges are inclusive: in an image 20 pixels wide the largest right edge is 19, and equal left and
// right edges mean one column. The pixel loops further down rely on these bounds.
bool ValidRectangle(const CharRecognitionParams& p) {
  return p.rectLeft >= 0 && p.rectTop >= 0 && p.rectLeft <= p.rectRight && p.rectTop <= p.rectBottom &&
         p.rectRight < p.width && p.rectBottom < p.height;
}

// One character's image together with its place on the page; the offsets turn image pixels into
// page coordinates.
struct Request {
  OImage* image = nullptr;  // held by the views made from it
  OColor background;
  double lineHeight = 15.0;
  double offsetX = 0, offsetY = 0;
  int32_t topLine = 0;
  ORect rect;
  double maxContrast = 0;
};

// A fresh view of the request's image over `rect`: every recognition gets
// its own, as the classifier may enlarge the view's image.
ImageView MakeView(const Request& q, const ORect& rect) {
  ImageView view;
  ImageView::InitFromRect(rect, q.image, view);
  view.background = q.background;
  view.lineHeight = q.lineHeight;
  view.pageOffsetX = q.offsetX;
  view.pageOffsetY = q.offsetY;
  view.scale = 1.0f;
  view.topLine = q.topLine;
  // Has to come before the threshold, which is 8 percent of the measured contrast: 200 gives 16.
  ImageView::MeasureContrast(view);
  view.threshold = view.maxContrast * 0.08;
  return view;
}

// Task, view and record are new for each attempt, while the context is the line's, so a part of a
// glyph is read with what earlier characters taught.
CharRecord Recognise(ModuleState& s, const Request& q, const ORect& rect) {
  GlyphRecognitionTask task;
  ImageView view = MakeView(q, rect);
  CharRecord record;
  RecognizeGlyph(nullptr, s.recognitionCache.get(), task, view, &record, true);
  return record;
}

// Estimates the white space on both sides of the glyph by scaling a model's proportions to the
// width of the rectangle in pixels.
void Bearings(const ModuleState& s, const CharHypothesis& h, const GlyphMatch& m, int32_t rectWidth, bool ligature,
              CharCandidate& c) {
  const RecognitionContext& cache = *s.recognitionCache;
  if (!m.model) {
    // Without a model the space is an eighth of the estimated size, or a sixth of the box height
    // while no size is known: 40 gives 5, a box 30 high also gives 5.
    const double b = cache.sizeEstimate > 0 ? cache.sizeEstimate * 0.125 : (h.box.bottom - h.box.top) / 6;
    c.leftBearing = c.rightBearing = b;
    return;
  }
  const GlyphModel* slot = m.model;
  double score = 0;
  // Prefers the same character in the font ranked first for this line, so that the spacing follows
  // the text's font even when another font's model matched best.
  const int32_t font = cache.GetRankedFont(0, score);
  if (score > 0) {
    const GlyphModel* ranked = FontSlotLike(DocumentFont(s.document.get(), font), m.model);
    if (ranked) slot = ranked;
  }
  c.leftBearing = c.rightBearing = 0;
  // A model without ink width gives no proportions to scale by.
  if (slot->inkWidth == 0) return;
  const double w = rectWidth;
  // With a rectangle 20 wide and a model of ink width 400, left bearing 40 and advance 500, the
  // left side gets 2 and the right side 20 * 60 / 400 = 3.
  c.leftBearing = w * slot->modelLeftBearing / slot->inkWidth;
  // A ligature is matched by the model of its f alone, whose advance says nothing about the space
  // after the second letter.
  c.rightBearing = ligature ? 0.0
                            : w * (static_cast<double>(slot->modelAdvance) - slot->modelLeftBearing - slot->inkWidth) /
                                  slot->inkWidth;
}

// Returns 0, kInvalid or kUnreadable and leaves the result alone unless it returns 0. An
// unreadable glyph still takes up its cell and counts towards the line's ascent and descent.
int32_t RecognizeCharExternal(ModuleState& s, const CharRecognitionParams& p, const uint8_t* buffer,
                              int32_t bitsPerPixel, size_t bufferBytes, CharRecognitionResult& result) {
  ODocument& doc = *s.document;
  const int32_t stride = ComputeRowStride(p.width, bitsPerPixel, 4);
  if (stride <= 0 || bufferBytes < static_cast<size_t>(stride) * p.height) return kInvalid;
  // Reference counted: the reference added here keeps the image alive until a view holds it, and
  // has to be given back on the failure path too.
  auto* image = new OImage(&doc);
  OImage::AddRef(image);
  if (image->CreateFromBuffer(p.width, p.height, buffer, bufferBytes, bitsPerPixel) != 0) {
    OImage::Release(image);
    return kInvalid;
  }
  // These grow over the line until it is reset, so later characters are judged against the tallest
  // and deepest seen so far.
  doc.largestAscent = std::max(doc.largestAscent, static_cast<double>(p.baseLineY - p.rectTop));
  doc.largestDescent = std::max(doc.largestDescent, static_cast<double>(p.rectBottom - p.baseLineY));
  Request q;
  q.image = image;
  q.background = bitsPerPixel == 1 ? OColor{255, 255, 255, 1} : OColor{255, 255, 255, kColorGrey};
  // Twice the larger extent, at least 15: ascent 30 and descent 8 give 60.
  q.lineHeight = std::max(15.0, 2 * std::max(doc.largestAscent, doc.largestDescent));
  // Places the cell at the running position: with position 10000 and a cell starting at column 5
  // the offset is 9995. It must be read before the position advances below.
  q.offsetX = doc.nextGlyphPosition - p.cellStartX;
  // Puts the baseline at 10000 whatever its row in the bitmap, so characters from separate images
  // line up.
  q.offsetY = kLineBase - p.baseLineY;
  q.topLine = static_cast<int32_t>(kLineBase - doc.largestAscent);
  // The order of the fields is top, left, right, bottom.
  q.rect = ORect{p.rectTop, p.rectLeft, p.rectRight, p.rectBottom};
  // Must exist before the release on the next line and stay in scope to the end, as the column
  // scan reads pixels through the raw image pointer.
  const ImageView whole = MakeView(q, q.rect);
  OImage::Release(image);  // the views hold it now
  // Cell edges are inclusive: a cell from 5 to 24 moves the position by 20.
  doc.nextGlyphPosition += p.cellEndX - p.cellStartX + 1;

  CharRecord a = Recognise(s, q, q.rect);
  char16_t override = 0;
  const GlyphMatch* ma = FirstMatch(a);
  // An n farther from its model than midway between the strict and good limits is doubtful, and is
  // tested as a quote pair or ligature before it may stand.
  const bool nFlag = CodeOfRecord(a) == u'n' && ma && ma->shapeDistance > (kDistanceStrict + kDistanceGood) / 2;
  // Copied out because the match pointer leads into the record, which is overwritten by the next
  // reading. The ligature test below compares against it.
  const double dn = nFlag ? ma->shapeDistance : 0;
  bool readable = FirstHypothesis(a) && FirstHypothesis(a)->shapeFit <= kDistanceFair && !nFlag;

  if (!readable) {
    // The middle column belongs to the left part: 10 to 21 splits into 10 to 15 and 16 to 21.
    const int32_t half = (q.rect.left + q.rect.right) / 2;
    a = Recognise(s, q, ORect{q.rect.top, q.rect.left, half, q.rect.bottom});
    const int32_t h = q.rect.bottom - q.rect.top + 1;
    CharRecord b;
    bool quotes = false;
    // A doubtful n must also be lower than 0.4 of the line height to pass as quotes; other poor
    // readings are tried at any height. The last condition keeps a one-column glyph from giving an
    // empty right part.
    if ((h < 0.4 * q.lineHeight || !nFlag) && IsSingleQuote(CodeOfRecord(a)) && half + 1 <= q.rect.right) {
      b = Recognise(s, q, ORect{q.rect.top, half + 1, q.rect.right, q.rect.bottom});
      quotes = IsSingleQuote(CodeOfRecord(b));
    }
    if (quotes) {
      auto it = std::find_if(a.hypotheses.begin(), a.hypotheses.end(), [](const CharHypothesis& x) {
        return !x.glyphMatches.empty() && CodeOf(x.glyphMatches[0].model) == u'\u2018';
      });
      if (it != a.hypotheses.end()) {
        // A copy is needed, as assign destroys the elements the iterator points to. If no reading
        // is the left quote, all of them stay and each is reported under the double quote's code.
        CharHypothesis keep = *it;
        a.hypotheses.assign(1, keep);
      }
      override = u'\u201C';
    } else {
      // A split column between two strokes: scanning from the right, past a
      // strong column and the columns near its strength.
      const int32_t w = q.rect.right - q.rect.left + 1;
      // Ink per column, where a pixel of full contrast counts 1. A view without contrast leaves
      // all columns at 0 and ends as unreadable.
      std::vector<double> ink(static_cast<size_t>(w), 0.0);
      double strongest = 0;
      for (int32_t x = q.rect.left; x <= q.rect.right; ++x) {
        double sum = 0;
        for (int32_t y = q.rect.top; y <= q.rect.bottom; ++y)
          sum += whole.maxContrast > 0 ? GrayDistance(image->GetPixel(x, y), q.background) / whole.maxContrast : 0;
        ink[x - q.rect.left] = sum;
        strongest = std::max(strongest, sum);
      }
      int32_t split = -1;
      // Columns with ink 9 10 3 2 8 9 have a strongest of 10. The scan stops at the last 9, passes
      // 9 and 8 as at least 6, and splits at the 2, which goes to the left part.
      int32_t x = q.rect.right;
      while (x >= q.rect.left && !(ink[x - q.rect.left] > 0.5 * strongest)) --x;
      if (x >= q.rect.left) {
        while (x >= q.rect.left && ink[x - q.rect.left] >= 0.6 * strongest) --x;
        if (x >= q.rect.left) split = x;
      }
      // Also catches the -1 left when strong columns reach the left edge. A split at the first
      // column is refused, so the left part has at least two columns.
      if (split <= q.rect.left || strongest <= 0) return kUnreadable;
      a = Recognise(s, q, ORect{q.rect.top, q.rect.left, split, q.rect.bottom});
      const GlyphMatch* fa = FirstMatch(a);
      const CharHypothesis* ha = FirstHypothesis(a);
      // The left part has to be a good f, and where the whole looked like an n, a better fit than
      // that n. Testing the match first also guards the hypothesis pointer, which may be null
      // without it.
      if (!fa || CodeOf(fa->model) != u'f' || !(ha->penalizedFit < kDistanceFair) ||
          (nFlag && !(ha->penalizedFit < dn)))
        return kUnreadable;
      // The last column can itself be the split when its ink lies between 0.5 and 0.6 of the
      // strongest, which leaves nothing to the right.
      if (split + 1 > q.rect.right) return kUnreadable;
      b = Recognise(s, q, ORect{q.rect.top, split + 1, q.rect.right, q.rect.bottom});
      const GlyphMatch* fb = FirstMatch(b);
      const bool closeEnough = fb && fb->shapeDistance < kDistanceFair && (!nFlag || dn > fa->shapeDistance);
      // An i must be the best reading of the right part, while an l may rank lower; the distance
      // tested is the best reading's in both cases.
      const bool readsL = std::any_of(b.hypotheses.begin(), b.hypotheses.end(), [](const CharHypothesis& x) {
        return !x.glyphMatches.empty() && CodeOf(x.glyphMatches[0].model) == u'l';
      });
      if (closeEnough && CodeOf(fb->model) == u'i')
        override = u'\uFB01';
      else if (closeEnough && readsL)
        override = u'\uFB02';
      else
        return kUnreadable;
      // The f's best reading stands for the whole ligature from here on.
      a.hypotheses.resize(1);
    }
  }

  // Candidates, best first, while they fit.
  CharRecognitionResult out;
  // Starting from the caller's contents keeps the candidate entries that are not filled below as
  // they were preset.
  std::memcpy(&out, &result, sizeof out);
  out.count = 0;
  std::memset(out.reserved, 0, 8);
  const bool ligature = override == u'\uFB01' || override == u'\uFB02';
  const int32_t rectWidth = q.rect.right - q.rect.left + 1;
  for (const CharHypothesis& h : a.hypotheses) {
    if (out.count >= 30) break;
    // The hypotheses are taken as ranked, so the first one beyond the limit ends the list.
    if (h.shapeFit > kDistanceFair) break;
    if (h.glyphMatches.empty()) continue;
    const GlyphMatch& m = h.glyphMatches[0];
    CharCandidate& c = out.candidates[out.count];
    // The match is copied byte for byte over the front of the candidate, with the character
    // straight after it. A change to GlyphMatch therefore changes the layout handed to the caller
    // and must stop the build.
    static_assert(sizeof(GlyphMatch) == 88 && offsetof(CharCandidate, character) == 88, "candidate layout");
    std::memcpy(&c, &m, sizeof(GlyphMatch));
    c.character = override ? override : CodeOf(m.model);
    std::memset(c.padding1, 0, sizeof c.padding1);
    c.zero = 0;
    c.italic = m.model ? m.model->italic : 0;
    std::memset(c.padding2, 0, sizeof c.padding2);
    Bearings(s, h, m, rectWidth, ligature, c);
    ++out.count;
  }
  // A glyph without a candidate is not read: the caller's area stays as it was.
  if (out.count == 0) return kUnreadable;
  a.chosen = 0;
  // Done after the last failure exit, so unread glyphs do not influence the line. For quotes and
  // ligatures the context receives the part that was matched, not the combined character.
  s.recognitionCache->AddCharacter(a, false, nullptr);
  std::stable_sort(out.candidates, out.candidates + out.count,
                   [](const CharCandidate& x, const CharCandidate& y) { return x.distance < y.distance; });
  std::memcpy(&result, &out, sizeof out);
  return 0;
}

}  // namespace

// Bytes per row rounded up to a multiple of a, or -1 for an unknown depth, a negative width, an
// alignment below 1 or a result beyond 32 bits. Ten pixels at 1 bit take 2 bytes, so 4 with
// alignment 4.
int32_t ComputeRowStride(int32_t width, int32_t bitsPerPixel, int32_t a) {
  if (a < 1 || width < 0) return -1;
  // 64 bits keep the products and the rounding from overflowing before the range check.
  int64_t bytes;
  switch (bitsPerPixel) {
    case 1:
      bytes = (static_cast<int64_t>(width) + 7) / 8;
      break;
    case 4:
      bytes = (static_cast<int64_t>(width) + 1) / 2;
      break;
    case 8:
      bytes = width;
      break;
    case 24:
      bytes = 3 * static_cast<int64_t>(width);
      break;
    case 32:
      bytes = 4 * static_cast<int64_t>(width);
      break;
    default:
      return -1;
  }
  const int64_t stride = (bytes + a - 1) / a * a;
  return stride > INT32_MAX ? -1 : static_cast<int32_t>(stride);
}

// Starts logging, the temporary folder and the document in that order, and marks the module as
// initialised once the document has loaded. A failure removes the temporary folder, so a later
// call can start afresh.
int32_t InitModuleImpl(const char16_t* libraryFolder, RecognitionStages* stages) {
  ModuleState& s = State();
  if (s.initialised) {
    Log(u"Init already called!");
    return kAlreadyInitialised;
  }
  // A null or empty folder means the folder of the program itself.
  std::u16string folder = libraryFolder && *libraryFolder ? std::u16string(libraryFolder) : ProgramFolder();
  if (folder.back() != u'/' && folder.back() != u'\\') folder.push_back(u'/');
  s.libraryFolder = folder;
  if (const std::u16string log = OcrLogPath(); !log.empty()) platform::DiagnosticLog::Open(log.c_str());
  platform::DiagnosticLog::SetTimePrefix(true);
  Log(u"Product Version: v1.0");
  platform::DiagnosticLog::WriteOsVersion();
  platform::DiagnosticLog::WriteProcessorInfo();
  platform::DiagnosticLog::WriteDisplayInfo();
  Log(u"Log enabled from Init");
  Log(u"Initializing the OCR Module");
  s.temporaryFolder = std::make_unique<platform::TempFolder>(platform::TempFolder::ForThisProcess("OCRTempDir-"));
  const std::u16string temp =
      s.temporaryFolder->ok() ? platform::PathToUtf16(s.temporaryFolder->path()) + u"/" : std::u16string();
  platform::DiagnosticLog::Write(u"Calling \"ODocument::InitExternal\" with params: %s  %s", folder, temp);

  int32_t result = 0;
  if (s.document) {
    result = kAlreadyInitialised;
  } else {
    s.document = std::make_unique<ODocument>();
    s.document->stages = stages;
    result = s.document->Init(folder, temp);
    if (result == 0) {
      // The context needs the loaded document, and recognition needs the context, so the first
      // line is set up here.
      ResetLine(s);
    } else {
      // A failed start keeps nothing: the next request tries again and
      // reports the same failure instead of a missing document.
      s.document.reset();
    }
  }
  if (result == 0)
    s.initialised = true;
  else
    RemoveTemporaryFiles();
  platform::DiagnosticLog::Write(u"Res: %d", result);
  return result;
}

// Prints the values as the caller passed them, so a depth of 0 shows as 0 although it is handled
// as 1.
void DumpRecognitionParams(const CharRecognitionParams* p) {
  if (!p) return;
  namespace DiagnosticLog = platform::DiagnosticLog;
  DiagnosticLog::Write(u"LibDir: \t %s", p->libDir ? std::u16string(p->libDir) : std::u16string());
  Log(p->image ? u"Image buffer is not empty" : u"Image buffer is empty");
  DiagnosticLog::Write(u"Image Width:       %d", p->width);
  DiagnosticLog::Write(u"Image Height:      %d", p->height);
  DiagnosticLog::Write(u"Image Line Size:   %d", p->lineSize);
  DiagnosticLog::Write(u"Image Alignment:   %d", p->alignment);
  DiagnosticLog::Write(u"Bits Per Pixel:    %d", p->bitsPerPixel);
  DiagnosticLog::Write(u"Char Rect Left:    %d", p->rectLeft);
  DiagnosticLog::Write(u"Char Rect Top:     %d", p->rectTop);
  DiagnosticLog::Write(u"Char Rect Right:   %d", p->rectRight);
  DiagnosticLog::Write(u"Char Rect Bottom:  %d", p->rectBottom);
  DiagnosticLog::Write(u"Char Base Line Y:  %d", p->baseLineY);
  DiagnosticLog::Write(u"Char Cell Start X: %d", p->cellStartX);
  DiagnosticLog::Write(u"Char Cell End X:   %d", p->cellEndX);
  DiagnosticLog::Write(u"Detailed Log:      %d", static_cast<int32_t>(p->detailedLog));
}

// Draws one log line per row, decoded through OImage. An asterisk marks a gray value of exactly 0,
// so in 8-bit images dark gray pixels appear blank.
void DumpImageBuffer(const uint8_t* buffer, size_t bytes, int32_t width, int32_t height, int32_t bitsPerPixel) {
  OImage image;
  if (image.CreateFromBuffer(width, height, buffer, bytes, bitsPerPixel) != 0) return;
  Log(u"Image buffer dump: ");
  std::u16string row(static_cast<size_t>(width), u' ');
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) row[static_cast<size_t>(x)] = image.GetPixel(x, y).ToGray() == 0 ? u'*' : u' ';
    Log(row);
  }
}

int32_t RecognizeCharImpl(CharRecognitionParams* p, RecognitionStages* stages) {
  Log(u"Recognize char called");
  if (!p || !p->image) {
    Log(u"!!! Params not valid !!!");
    return kInvalid;
  }
  const int32_t bitsPerPixel = p->bitsPerPixel == 0 ? 1 : p->bitsPerPixel;
  // Checked before the module starts, so a bad request loads nothing.
  if (!ValidRequest(*p, bitsPerPixel) || !ValidRectangle(*p)) {
    Log(u"!!! Params not valid !!!");
    return kInvalid;
  }
  ModuleState& s = State();
  if (!s.initialised) {
    Log(u"OCR Module Init called");
    // The folder and stages matter to the call that starts the module; later calls keep the loaded
    // document until it is released.
    const int32_t r = InitModuleImpl(p->libDir, stages);
    if (r != 0) return r;
  }
  s.detailedLog = p->detailedLog != 0;
  if (s.detailedLog) {
    Log(u"--------- Params Dump ---------");
    DumpRecognitionParams(p);
  }

  // Rows are used as they come with alignment 0 or 4; otherwise they are
  // re-packed to 4-byte rows and inverted (the converter's ink is 1).
  const int32_t stride4 = ComputeRowStride(p->width, bitsPerPixel, 4);
  // Declared outside the branches because buffer may point into it until recognition has finished.
  std::vector<uint8_t> packed;
  const uint8_t* buffer = static_cast<const uint8_t*>(p->image);
  // The image pointer carries no length. With alignment 0 or 4 and no line size, the caller must
  // supply this many bytes.
  size_t bytes = static_cast<size_t>(stride4) * p->height;
  if (p->alignment != 0 && p->alignment != 4) {
    Log(u"Aligning image buffer to 4...");
    const int32_t lineSize = p->lineSize != 0 ? p->lineSize : ComputeRowStride(p->width, bitsPerPixel, p->alignment);
    packed.assign(bytes, 0);
    // Both lengths hold a complete row of pixels, so the shorter one loses padding at most.
    // Two-byte rows copied into four leave two zero bytes.
    const size_t copy = static_cast<size_t>(std::min(lineSize, stride4));
    for (int32_t r = 0; r < p->height; ++r)
      std::memcpy(packed.data() + static_cast<size_t>(r) * stride4, buffer + static_cast<size_t>(r) * lineSize, copy);
    Log(u"Image buffer aligned");
    for (uint8_t& b : packed) b = static_cast<uint8_t>(~b);
    Log(u"Image buffer Inverted");
    buffer = packed.data();
  } else if (p->lineSize != 0 && p->lineSize != stride4) {
    // Rows of another length are brought to the image's own row length.
    packed.assign(bytes, 0);
    const size_t copy = static_cast<size_t>(std::min(p->lineSize, stride4));
    for (int32_t r = 0; r < p->height; ++r)
      std::memcpy(packed.data() + static_cast<size_t>(r) * stride4, buffer + static_cast<size_t>(r) * p->lineSize,
                  copy);
    buffer = packed.data();
  }

  if (s.detailedLog) DumpImageBuffer(buffer, bytes, p->width, p->height, bitsPerPixel);

  Log(u"Calling RecognizeCharExternal...");
  // The caller must pass the front of a complete CharRecognitionRequest, as the result is read and
  // written beyond the parameters.
  auto* request = reinterpret_cast<CharRecognitionRequest*>(p);
  int32_t result;
  if (!s.document) {
    result = kNoDocument;
  } else {
    CharRecognitionResult local;
    std::memcpy(&local, &request->result, sizeof local);
    for (CharCandidate& c : local.candidates) {
      // Gives each candidate an empty box, its far edges before its near ones, so entries past the
      // count hold no stale position.
      c.box[0] = c.box[1] = 0.0;
      c.box[2] = c.box[3] = -1.0;
    }
    result = RecognizeCharExternal(s, *p, buffer, bitsPerPixel, bytes, local);
    if (result == 0) std::memcpy(&request->result, &local, sizeof local);
  }
  platform::DiagnosticLog::Write(u"Res: %d", result);
  if (result != 0) return result;
  platform::DiagnosticLog::Write(u"Recognition success. Total candidate count: %d", request->result.count);
  return 0;
}

// To be called between lines; the loaded document and its models stay.
int32_t ResetRecognitionContext() {
  ModuleState& s = State();
  if (!s.document) return kNoDocument;
  ResetLine(s);
  return 0;
}

// Reports the font ranked first from the characters added so far. Each output may be null, and
// none is touched unless 0 is returned.
int32_t GetSupposedFontPropertiesImpl(SupposedFontMetrics* metrics, char16_t* name, int32_t capacity, double* value) {
  Log(u"Getting supposed font properties");
  ModuleState& s = State();
  int32_t result = kNoDocument;
  if (s.document && s.recognitionCache) {
    double score = 0;
    const int32_t index = s.recognitionCache->GetRankedFont(0, score);
    const FontModel* font = DocumentFont(s.document.get(), index);
    result = -1;
    if (score > 0 && font) {
      if (metrics) {
        // Cleared first, so metrics shorter than the caller's block end in zeros.
        std::memset(metrics->bytes, 0, sizeof metrics->bytes);
        std::memcpy(metrics->bytes, font->metrics.data(), std::min(font->metrics.size(), sizeof metrics->bytes));
      }
      if (name && capacity > 0) {
        // Room is kept for the terminator: a capacity of 8 takes at most 7 characters. The
        // capacity test above keeps the subtraction from going negative.
        const size_t n = std::min(font->faceName.size(), static_cast<size_t>(capacity - 1));
        std::memcpy(name, font->faceName.data(), n * sizeof(char16_t));
        name[n] = 0;
      }
      if (value) *value = s.recognitionCache->sizeEstimate;
      result = 0;
    }
  }
  platform::DiagnosticLog::Write(u"Result: %d", result);
  return result;
}

// The context goes before the document it was built on. A later recognition request starts the
// module again.
int32_t ReleaseModule() {
  ModuleState& s = State();
  Log(u"Releasing the OCR Module");
  s.initialised = false;
  RemoveTemporaryFiles();
  s.recognitionCache.reset();
  s.document.reset();
  return 0;
}

int32_t ShutdownModule() {
  ModuleState& s = State();
  if (s.initialised) ReleaseModule();
  // Closed after the release, whose messages still go to the log.
  platform::DiagnosticLog::Close();
  s.libraryFolder.clear();
  return 0;
}

}  // namespace ocr::glyph_service
