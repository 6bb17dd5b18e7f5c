/*
 * Gives the hyperlinks of a Word document text colours found nowhere else in it and saves the
 * result as a temporary .doc, with records that pair each marker colour with the original one.
 * GetHyperlinksFromDoc drives a Word of its own: it opens the document, takes links and bookmarks,
 * collects the colours in use, then marks link after link. An Extraction carries the Word objects
 * and colour lists through these steps. An empty path means that no marked document was made;
 * count and records may still hold what was gathered by then.
 */
#include "app/doc_hyperlinks_manager.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "app/diagnostic_log.h"
#include "app/word_document_printer.h"
#include "platform/files.h"

namespace app {

using dispatch::DispatchDriver;
using dispatch::InvokeKind;
using dispatch::Variant;

namespace {

// Fits in 24 bits (0x98967F), so the mask in FontColor leaves it whole and masked colours can
// still be compared with it.
constexpr std::int32_t kMixedColor = 9999999;  // what Word reports for a range of several colours
// In the byte order PickUniqueColor uses, red lowest, this value is full blue. It is the fallback
// where a link's or bookmark's own colour reads as mixed.
constexpr std::int32_t kLinkRed = 0xFF0000;
constexpr size_t kMaxBookmarks = 9999;
// An id has a meaning only for the object it is used on: bookmarks, sentences, words and
// characters are counted with 0x2, hyperlinks and inline shapes with 0x1.
constexpr dispatch::DispId kItem = 0x0;
constexpr dispatch::DispId kFont = 0x5;
constexpr dispatch::DispId kCharacters = 0x35;
constexpr dispatch::DispId kCount = 0x2;
constexpr dispatch::DispId kColor = 0x9F;
constexpr dispatch::DispId kCloseOrQuit = 0x451;

// Not an automation exception, so it passes through AutomationStep and reaches the handler in
// GetHyperlinksFromDoc.
struct StopRequested {};

// Folds a to z only; other letters must match exactly.
bool SameIgnoringCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 32);
    if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 32);
    if (x != y) return false;
  }
  return true;
}

bool Contains(const std::vector<std::int32_t>& list, std::int32_t value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Word's collections count from 1, so callers loop from 1 to the count inclusive.
DispatchDriver Item(DispatchDriver& collection, int index, bool byRef = false) {
  const Variant i = Variant::I4(index);
  return collection.GetObject(kItem, InvokeKind::kMethod, {byRef ? i.ByRef() : i});
}

std::int32_t FontColor(DispatchDriver& range) { return range.GetObject(kFont).GetInt(kColor) & 0xFFFFFF; }

// Turns the two automation exceptions into false and lets others through. What the step did before
// it failed stays done, so callers can go on with partly filled lists.
template <typename Step>
bool AutomationStep(Step step) {
  try {
    step();
    return true;
  } catch (const dispatch::OleException&) {
  } catch (const dispatch::DispatchException&) {
  }
  return false;
}

// Removes the reservation file of the unique name, and the intermediate
// document unless it is handed to the caller.
class TempFiles {
 public:
  explicit TempFiles(std::string reservation) : reservation_(std::move(reservation)) {}
  ~TempFiles() {
    if (!reservation_.empty()) platform::RemoveTree(reservation_);
    if (!document_.empty()) platform::RemoveTree(document_);
  }
  void set_document(std::string path) { document_ = std::move(path); }
  // Leaves the document to the caller; the reservation file is still removed by the destructor.
  void Release() { document_.clear(); }

 private:
  std::string reservation_;
  std::string document_;
};

}  // namespace

// State of one run. bookmarkTable and bookmarkMarked share their index. used holds the colours a
// new marker must avoid, and bookmarkMarkers those already given to bookmark targets.
struct CDocHyperlinksManager::Extraction {
  DispatchDriver application, documents, document, hyperlinks, bookmarks;
  std::vector<DispatchDriver> bookmarkTable;
  std::vector<bool> bookmarkMarked;
  bool heldBookmarkFlag = false;
  std::vector<std::int32_t> used;
  std::vector<std::int32_t> bookmarkMarkers;

  // Closes the document without saving and quits Word; their own failures
  // are of no use to anyone any more.
  void CloseAndQuit(bool withPath, const PathBuffer& path) {
    if (withPath) {
      DiagnosticLog::Write(u"Close DOC file: %s", path.Text());
    } else {
      DiagnosticLog::Write(u"Close DOC file");
    }
    const Variant f = Variant::I2(0).ByRef(), m = Variant::Missing().ByRef();
    // Close and Quit are separate steps, so a document that fails to close does not keep Word
    // running.
    AutomationStep([&] { document.InvokeHelper(kCloseOrQuit, InvokeKind::kMethod, {f, m, m}); });
    // Objects taken from the document are released before it, and the application goes last, after
    // Quit.
    hyperlinks.ReleaseDispatch();
    bookmarks.ReleaseDispatch();
    bookmarkTable.clear();
    document.ReleaseDispatch();
    documents.ReleaseDispatch();
    DiagnosticLog::Write(u"Quit MS WORD");
    AutomationStep([&] { application.InvokeHelper(kCloseOrQuit, InvokeKind::kMethod, {f, m, m}); });
    application.ReleaseDispatch();
  }

  void Add(std::int32_t value, std::int32_t& previous) {
    // Grey means three equal bytes, such as 0x404040. Callers start previous at 0, so leading
    // black is skipped as a repeat too and enters the list with the other greys.
    const bool grey = (value & 0xFF) == ((value >> 8) & 0xFF) && (value & 0xFF) == ((value >> 16) & 0xFF);
    // A repeated grey needs no search: every grey joins the list at the end anyway.
    if (!(value == previous && grey) && !Contains(used, value)) used.push_back(value);
    previous = value;
  }
};

// stop_ may be null; the run then cannot be stopped.
void CDocHyperlinksManager::CheckStop() const {
  if (stop_ && stop_->load()) throw StopRequested();
}

// Draws until a colour is not in the list, then adds it, so no two calls on one list return the
// same. Red 10, green 20, blue 30 give 0x1E140A. The loop needs at least one free colour to end.
std::int32_t CDocHyperlinksManager::PickUniqueColor(std::vector<std::int32_t>& used) {
  for (;;) {
    const int red = std::rand() % 256;
    const int green = std::rand() % 256;
    const int blue = std::rand() % 256;
    const std::int32_t color = red + green * 0x100 + blue * 0x10000;
    if (Contains(used, color)) continue;
    used.push_back(color);
    return color;
  }
}

const std::vector<HyperlinkInfo>& CDocHyperlinksManager::GetHyperlinksInfo() {
  DiagnosticLog::Write(u"CDocHyperlinksManager::GetHyperlinksInfo");
  return records_;
}

int CDocHyperlinksManager::GetCount() {
  DiagnosticLog::Write(u"CDocHyperlinksManager::GetCount");
  return count_;
}

PathBuffer CDocHyperlinksManager::GetHyperlinksFromDoc(const PathBuffer& path) {
  DiagnosticLog::Write(u"CDocHyperlinksManager::GetHyperlinksFromDoc with file: %s", path.Text());
  count_ = 0;
  records_.clear();
  PathBuffer intermediate;
  intermediate.SetUniqueTempFile();
  if (intermediate.IsEmpty()) return PathBuffer();
  // Set up before Word starts, so each return below removes the reserved file.
  TempFiles temp(intermediate.ToUtf8());
  const Variant one = Variant::I2(1).ByRef(), zero = Variant::I2(0).ByRef(), missing = Variant::Missing().ByRef();

  Extraction x;
  DiagnosticLog::Write(u"CreateDispatch Word.Application");
  if (!x.application.CreateDispatch(kWordProgId)) return PathBuffer();

  const bool opened = AutomationStep([&] {
    x.application.Put(0x17, Variant::Bool(false));
    x.documents = x.application.GetObject(0x6);
    DiagnosticLog::Write(u"Open MS WORD");
    // Seven arguments and nine missing ones make the sixteen of Word's Open; the third asks for
    // read-only.
    std::vector<Variant> args{Variant::Bstr(path.Text()).ByRef(), zero, one, zero, missing, missing, zero};
    args.insert(args.end(), 9, missing);
    x.document = x.documents.GetObject(0x13, InvokeKind::kMethod, args);
  });
  if (!opened) {
    x.CloseAndQuit(true, path);
    return PathBuffer();
  }
  const bool counted = AutomationStep([&] {
    DiagnosticLog::Write(u"Get all the hyperlinks to check if there are any");
    x.hyperlinks = x.document.GetObject(0x3D);
    count_ = x.hyperlinks.GetInt(0x1);
  });
  if (!counted) {
    x.CloseAndQuit(false, path);
    return PathBuffer();
  }
  const bool bookmarksTaken = AutomationStep([&] {
    x.bookmarks = x.document.GetObject(0x4);
    x.heldBookmarkFlag = x.bookmarks.GetBool(0x4);
    // Property 0x4 is ShowHidden in Word's object model. It is switched on before counting so that
    // hidden bookmarks, such as those behind a table of contents, enter the table; the old value
    // is kept for MarkHyperlink to put back.
    x.bookmarks.Put(0x4, Variant::Bool(true));
    const int n = x.bookmarks.GetInt(kCount);
    for (int i = 1; i <= n && x.bookmarkTable.size() < kMaxBookmarks; ++i)
      x.bookmarkTable.push_back(Item(x.bookmarks, i, true));
  });
  if (!bookmarksTaken) DiagnosticLog::Write(u"Error getting bookmarks");
  // Sized after the step, as a failure part way leaves a shorter table, and the run goes on with
  // it.
  x.bookmarkMarked.assign(x.bookmarkTable.size(), false);
  if (count_ <= 0) {
    DiagnosticLog::Write(u"No hyperlinks in this DOC");
    x.CloseAndQuit(false, path);
    return PathBuffer();
  }

  try {
    CollectColors(x);
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    // One link that fails gives up the whole run: the document is closed unsaved, so no
    // half-marked copy comes out.
    const bool marked = AutomationStep([&] {
      DiagnosticLog::Write(u"Start changing hyperlinks' text color and get all the info needed. Hyperlinks' count: %d",
                           count_);
      for (int h = 1; h <= count_; ++h) {
        CheckStop();
        MarkHyperlink(x, h);
      }
    });
    if (!marked) {
      DiagnosticLog::Write(u"Error with changing hyperlinks color");
      x.CloseAndQuit(false, path);
      return PathBuffer();
    }
  } catch (const StopRequested&) {
    x.CloseAndQuit(false, path);
    return PathBuffer();
  }

  DiagnosticLog::Write(u"Save file in temp folder");
  // The extension makes a second name beside the reserved one, say "t1.doc" beside "t1", so the
  // two files are tracked separately.
  intermediate.AddExtension(u".doc");
  // Registered before the save, so a file left by a failed save is removed too.
  temp.set_document(intermediate.ToUtf8());
  const bool saved = AutomationStep([&] {
    const Variant empty = Variant::Bstr(u"").ByRef();
    std::vector<Variant> args{
        Variant::Bstr(intermediate.Text()).ByRef(), Variant::I4(0).ByRef(), zero, empty, one, empty};
    args.insert(args.end(), 5, zero);
    args.insert(args.end(), 5, missing);
    x.document.InvokeHelper(0x178, InvokeKind::kMethod, args);
  });
  if (!saved) {
    DiagnosticLog::Write(u"Error saving the temp DOC file");
    x.CloseAndQuit(false, path);
    return PathBuffer();
  }
  // After the save Word has the new file open; it must let go before the caller gets the path.
  // Release comes last, or the file would be deleted on return.
  x.CloseAndQuit(false, path);
  temp.Release();
  return intermediate;
}

// Fills the list of colours that markers must avoid. A failure among shapes or sentences is logged
// and the rest goes on with the colours found so far; a stop request leaves the function at once.
void CDocHyperlinksManager::CollectColors(Extraction& x) {
  // The mixed value is barred because a marker of that colour would later read as a range of
  // several colours.
  x.used = {kLinkRed, 0xFFFFFF, kMixedColor};
  const bool shapes = AutomationStep([&] {
    DiagnosticLog::Write(u"Get the inline shapes in the document");
    DispatchDriver inlineShapes = x.document.GetObject(0x44);
    const int n = inlineShapes.GetInt(0x1);
    DiagnosticLog::Write(u"Get colors from all the inline shapes (like wordart). Inline shapes count: %d", n);
    std::int32_t previous = 0;
    for (int i = 1; i <= n; ++i) {
      CheckStop();
      DispatchDriver shape = Item(inlineShapes, i);
      x.Add(shape.GetObject(0x44D).GetObject(0x64).GetInt(0x0), previous);
    }
  });
  if (!shapes) DiagnosticLog::Write(u"Error with the shapes");

  const bool sentences = AutomationStep([&] {
    DispatchDriver all = x.document.GetObject(0x12);
    const int n = all.GetInt(kCount);
    DiagnosticLog::Write(u"Get colors from all the sentences. Sentences count: %d", n);
    std::int32_t previousSentence = 0;
    for (int s = 1; s <= n; ++s) {
      CheckStop();
      DispatchDriver sentence = Item(all, s);
      const std::int32_t color = sentence.GetObject(kFont).GetInt(kColor);
      // Reads from coarse to fine to save automation calls: one colour settles a whole sentence, a
      // mixed one is split into words, and a mixed word into characters.
      if (color != kMixedColor) {
        x.Add(color & 0xFFFFFF, previousSentence);
        continue;
      }
      // Only a sentence of several colours is read word by word.
      DispatchDriver words = sentence.GetObject(0x33);
      const int wordCount = words.GetInt(kCount);
      DiagnosticLog::Write(u"Get colors from all the words in the sentence. Words count: %d", wordCount);
      std::int32_t previousWord = 0;
      for (int w = 1; w <= wordCount; ++w) {
        CheckStop();
        DispatchDriver word = Item(words, w);
        const std::int32_t wordColor = word.GetObject(kFont).GetInt(kColor);
        if (wordColor != kMixedColor) {
          x.Add(wordColor & 0xFFFFFF, previousWord);
          continue;
        }
        DispatchDriver characters = word.GetObject(kCharacters);
        const int characterCount = characters.GetInt(kCount);
        std::int32_t previousCharacter = 0;
        for (int k = 1; k <= characterCount; ++k) {
          DispatchDriver character = Item(characters, k);
          x.Add(FontColor(character), previousCharacter);
        }
      }
    }
  });
  if (!sentences) DiagnosticLog::Write(u"Error with the sentences / words / chars");
  // Bars all 256 greys from black to white, for example 128 * 0x010101 = 0x808080, so a marker is
  // never grey.
  for (std::int32_t i = 0; i < 256; ++i) x.used.push_back(i * 0x010101);
}

// Marks a bookmark by recolouring one character of its range and notes both colours in the link's
// record. When several links lead to one target, the newest record takes over the colours and the
// holder flag.
void CDocHyperlinksManager::MarkBookmarkTarget(Extraction& x, size_t entry, HyperlinkInfo& record) {
  DispatchDriver characters = x.bookmarkTable[entry].GetObject(0x1).GetObject(kCharacters);
  const int n = characters.GetInt(kCount);
  // An empty range has no character to mark; the record stays without colours or holder flag.
  if (n <= 0) return;
  // Copies the colours of the first matching holder and clears its flag; the caller then sets the
  // flag on the new record.
  auto takeOverFrom = [&](auto matches) {
    for (HyperlinkInfo& earlier : records_) {
      if (earlier.bookmarkLink == 1 && earlier.bookmarkHolder == 1 && matches(earlier)) {
        earlier.bookmarkHolder = 0;
        record.bookmarkTextColor = earlier.bookmarkTextColor;
        record.bookmarkMarkerColor = earlier.bookmarkMarkerColor;
        return;
      }
    }
  };
  if (x.bookmarkMarked[entry]) {
    takeOverFrom([&](const HyperlinkInfo& earlier) { return earlier.name == record.name; });
    record.bookmarkHolder = 1;
    return;
  }
  x.bookmarkMarked[entry] = true;
  DispatchDriver marked;
  std::int32_t color = kMixedColor;
  // Looks for the first character with a single colour. If there is none, marked ends as the last
  // character and the fallback colour is noted as its original.
  for (int k = 1; k <= n && color == kMixedColor; ++k) {
    marked = Item(characters, k);
    color = FontColor(marked);
  }
  if (color == kMixedColor) color = kLinkRed;
  // Two bookmarks may begin on the same character. If the first turned it 0x1E140A, the second
  // reads that colour here and shares it; a new marker would wipe out the first and be recorded
  // with a marker as its original colour.
  if (!Contains(x.bookmarkMarkers, color)) {
    record.bookmarkTextColor = color;
    record.bookmarkMarkerColor = PickUniqueColor(x.used);
    x.bookmarkMarkers.push_back(record.bookmarkMarkerColor);
    marked.GetObject(kFont).Put(kColor, Variant::I4(record.bookmarkMarkerColor));
  } else {
    // The character already carries another bookmark's marker: share it.
    takeOverFrom([&](const HyperlinkInfo& earlier) { return earlier.bookmarkMarkerColor == color; });
  }
  record.bookmarkHolder = 1;
}

// Handles the link's bookmark target first, then its own text. Text of one colour gets one marker
// and one record; otherwise each character gets its own.
void CDocHyperlinksManager::MarkHyperlink(Extraction& x, int index) {
  DispatchDriver link = Item(x.hyperlinks, index, true);
  HyperlinkInfo record;
  record.displayText = link.GetString(0x3F4);
  record.address = link.GetString(0x44C);
  record.name = link.GetString(0x3EB);

  // A link leads into the document when string 0x44D equals its name, ignoring case, and its
  // address is empty.
  const bool intoDocument = SameIgnoringCase(link.GetString(0x44D), record.name) && link.GetString(0x44C).empty();
  if (intoDocument) {
    for (size_t b = 0; b < x.bookmarkTable.size(); ++b) {
      if (!SameIgnoringCase(x.bookmarkTable[b].GetString(0x0), record.name)) continue;
      record.bookmarkLink = 1;
      MarkBookmarkTarget(x, b, record);
    }
    x.bookmarks.Put(0x4, Variant::Bool(x.heldBookmarkFlag));
  }

  DispatchDriver range = link.GetObject(0x3EE);
  DispatchDriver characters = range.GetObject(kCharacters);
  const int n = characters.GetInt(kCount);
  int k = 1;
  DispatchDriver first = Item(characters, 1);
  std::int32_t firstColor = FontColor(first);
  // Leaves k at the first character with a readable colour, so the comparison below starts right
  // after it. If all are mixed, firstColor stays mixed.
  while (firstColor == kMixedColor && k < n) {
    DispatchDriver next = Item(characters, ++k);
    firstColor = FontColor(next);
  }
  bool perCharacter = false;
  // The first character that really differs decides and ends the scan: blue, blue, red stops at j
  // = 3 with perCharacter true. Black does not count as different when the link has no display
  // text.
  for (int j = k + 1; j <= n; ++j) {
    DispatchDriver character = Item(characters, j);
    const std::int32_t c = FontColor(character);
    if (c == firstColor || c == kMixedColor) continue;
    if (record.bookmarkLink == 1 && j == n - 1) continue;
    perCharacter = !(record.displayText.empty() && c == 0);
    break;
  }
  const std::int32_t unmarkedColor = record.displayText.empty() ? 0 : kLinkRed;
  if (!perCharacter) {
    DispatchDriver font = range.GetObject(kFont);
    // The original colour has to be read before the marker overwrites it.
    record.textColor = record.displayText.empty() ? (font.GetInt(kColor) & 0xFFFFFF) : firstColor;
    record.markerColor = PickUniqueColor(x.used);
    font.Put(kColor, Variant::I4(record.markerColor));
    if (record.textColor == kMixedColor) record.textColor = unmarkedColor;
    // The original colour goes into a second font property, after the fallback has replaced a
    // mixed value.
    font.Put(0xA6, Variant::I4(record.textColor));
    // Added only now, so the takeover search made earlier for this link could not match its own
    // record.
    records_.push_back(record);
    return;
  }
  // One link of three characters adds three records with the same name and address but different
  // markers, so records_ can be longer than count_.
  for (int c = 1; c <= n; ++c) {
    DispatchDriver font = Item(characters, c).GetObject(kFont);
    record.textColor = font.GetInt(kColor) & 0xFFFFFF;
    record.markerColor = PickUniqueColor(x.used);
    font.Put(kColor, Variant::I4(record.markerColor));
    if (record.textColor == kMixedColor) record.textColor = unmarkedColor;
    font.Put(0xA6, Variant::I4(record.textColor));
    records_.push_back(record);
  }
}

}  // namespace app
