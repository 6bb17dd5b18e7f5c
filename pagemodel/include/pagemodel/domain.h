// The container of page objects. The page analysis fills one domain per page;
// the layout passes regroup its objects into nested domains (regions, lines,
// blocks, text boxes) and tables, which are domains themselves.
//
// Deletion is deferred: passes mark objects deleted (which unlinks them from
// their chain) or clear their slot, and Compact frees them and closes the
// gaps, so that a pass may delete while it iterates by index.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pagemodel/page_object.h"

namespace pagemodel {

class PageModelDocument;
class PDFTextRun;
class PDFObjectDomain;

// A link rectangle of the page (twips) and its target text. Objects point at
// the text, which the domain keeps alive.
struct tLink {
  int left = 0, top = 0, right = 0, bottom = 0;
  std::shared_ptr<const std::string> target;
};

// Options in, counts out of one gather. The counts are zeroed by every gather.
struct GatherStats {
  bool textOnly = false;
  PDFObject* const* excluded = nullptr;
  int excludedCount = 0;
  int zThreshold = INT_MIN;  // objects whose z-order is not above it are skipped
  bool countOnly = false;
  bool wholeOnly = false;
  int taken = 0;
  int whollyInside = 0;
  int overlapping = 0;
  int characters = 0;
  int shapes = 0, images = 0, tables = 0;
  int textBoxes = 0, otherDomains = 0;
};

struct GatherRequest {
  PDFObjectDomain* target = nullptr;
  RECT rect;
  GatherStats* stats = nullptr;
};

struct TextBoxStyle {
  bool lineOn = false, fillOn = false, shadowOn = false;
  COLORREF lineColour = kNoColour, fillColour = kNoColour, shadowColour = kNoColour;
  int lineWidth = 0;
  int shadowOffsetX = 0, shadowOffsetY = 0;
  int insetLeft = 0, insetTop = 0, insetRight = 0, insetBottom = 0;
};

// Orders of GetSortedRuns.
enum SortedRunsKind : int {
  kRunsByLine = 0,          // horizontal: baseline y, x, z descending
  kRunsByColumn = 1,        // horizontal: x, baseline y, z descending
  kRunsDownByColumn = 2,    // top-to-bottom: x, y, z descending
  kRunsDownByRow = 3,       // top-to-bottom: y, x, z descending
  kRunsUpByColumn = 4,      // bottom-to-top: x, y descending, z descending
  kRunsUpByRow = 5,         // bottom-to-top: y descending, x, z descending
  kRunsByText = 6,          // all, graphic text included: text, z ascending
  kRunsByContentOrder = 7,  // all, no graphic text: z ascending
};

class PDFObjectDomain : public PDFObject {
 public:
  PDFObjectDomain() : PDFObjectDomain(kTypeDomain) {}
  ~PDFObjectDomain() override;

  // A deep copy (see CopyFrom); null when any entry cannot be copied.
  PDFObject* Clone() const override;
  // Only a text box transforms its entries; other domains stay as they are.
  void Transform(const ASFixedMatrix* m, double scale) override;

  // Container.
  bool Add(PDFObject* obj);
  bool Reserve(int n);
  PDFObject* GetAt(int index) const { return index < 0 || index >= GetCount() ? nullptr : entries_[index]; }
  int SetAt(int index, PDFObject* obj);
  int GetCount() const { return static_cast<int>(entries_.size()); }
  int Compact();
  void DeleteAll();
  void Clear(bool alsoLinks);

  void SetDocument(PageModelDocument* doc) { document = doc; }
  PageModelDocument* GetDocument() const { return document; }
  void SetRootDomain(PDFObjectDomain* root) { rootDomain = root; }
  PDFObjectDomain* GetRootDomain() const { return rootDomain; }
  void SetLayoutFlags(bool pageRoot, bool chainShapes);
  bool IsPageRoot() const { return pageRoot != 0; }
  bool IsTextBox() const { return isTextBox != 0; }
  bool IsMainFlow() const { return mainFlow != 0; }
  void SetInitialPiece(bool on) { initialPiece = on ? 1 : 0; }
  bool IsInitialPiece() const { return initialPiece != 0; }

  int SetPageBox(const RECT* box, int pageWidth, int pageHeight, double scale);
  int TransformObjects(const ASFixedMatrix* matrix);

  // Stacked: the domain's text chains lie on separate lines.
  bool IsSingleLine(int* firstTextIndex) const;
  double GetTextScore() const { return CountPlainTextChars(); }
  int CountPlainTextChars() const;
  int CountSubdomains(int* singleLineCount) const;

  void AddLink(const tLink& link);
  const std::vector<tLink>& GetLinks() const { return links_; }
  void AssignLinks();

  int RemoveObjectsOutsideRect(int left, int top, int right, int bottom);
  int KeepTextOnly();
  int RemoveEmptyShapes();
  int CountImages() const;
  int CountShapes() const;
  int CountVisibleImages() const;
  int CountVisibleShapes() const;
  int GetContentMargins(const RECT* box, RECT* margins, const RECT* insets);

  // Text runs of one direction (4 = any), not deleted; empty when none.
  std::vector<PDFTextRun*> CollectRuns(int direction, bool excludeGraphic) const;
  std::vector<PDFTextRun*> GetSortedRuns(int kind) const;

  void SortByZOrder();
  void SortObjects();
  bool GatherObjectsInRect(GatherRequest request);
  // The gathers of several requests with the same options, made in one pass
  // over the entries: each object goes where GatherObjectsInRect called for
  // each request in turn would put it. The options' counts are not read;
  // each request's own stats (may be null) get its counts. False when a
  // target is missing and not only counting.
  bool GatherObjectsInRects(const GatherStats& options, GatherRequest* requests, int count);

  // Replaces this domain's content by a copy of source's. False (and this
  // domain left empty) when an entry cannot be copied.
  bool CopyFrom(const PDFObjectDomain* source);

  // Bounds, owners and line domains.
  int SetOwners();
  int CutCrossDomainLinks();
  void AccumulateContentBounds(bool useChains, RECT* acc, bool wide) const;
  bool UpdateBounds(bool spreadsheetPad);
  // The bounds UpdateBounds(false) widens from the text runs when the lines
  // do not flow; false (acc left alone) when the domain holds anything but
  // text runs. Bounds of two such domains join by a plain union, so a merge
  // that leaves the runs as they are can join them instead of walking again.
  bool GetTextRunBounds(RECT* acc) const;
  // UpdateBounds(false) for a domain holding only text runs, whose
  // GetTextRunBounds gives runBounds (lines that flow are walked anew).
  bool SetTextRunBounds(const RECT& runBounds);
  void MoveObjectsTo(PDFObjectDomain* target, int count);
  int MoveNonTextTo(PDFObjectDomain* target);
  bool HasFlowingLines() const;
  void FlattenChains();
  // Makes a line domain below this one for the chain starting at head;
  // null when it cannot be made.
  PDFObjectDomain* NewLineDomain(PDFObject* head, const RECT& box);
  void DebugDump() {}

  int textBoxId = -1;
  PageModelDocument* document = nullptr;  // not owned
  std::uint8_t isTextBox = 0;
  TextBoxStyle textBox;
  double scale = 1.0;
  std::uint8_t pageRoot = 0;
  std::uint8_t chainShapes = 0;
  int pageWidth = 0, pageHeight = 0;
  PDFObjectDomain* rootDomain = nullptr;
  std::uint8_t mainFlow = 0;
  std::uint8_t initialPiece = 0;
  COLORREF backgroundColour = kNoColour;
  int textAlignment = -1;

 protected:
  // For kinds of domain (a table) that name their own type.
  explicit PDFObjectDomain(PageObjectType type);

  // Copies the domain part (everything but entries, links and the text-box
  // id) from source.
  void CopyDomainPart(const PDFObjectDomain* source);
  // Clones source's entries chain by chain; false when a copy failed (the
  // copies made so far are deleted).
  bool CloneEntriesFrom(const PDFObjectDomain* source);

 private:
  std::vector<PDFObject*> entries_;
  std::vector<tLink> links_;
  // The shape change count at which RemoveEmptyShapes last found this
  // domain's tree without empty shapes (0: never).
  std::uint64_t emptyShapesCheckedAt_ = 0;
};

// The text chains of the list are horizontal plain text with a font and no
// two of them share a line.
bool ChainsOnSeparateLines(PDFObject* const* objects, int count, bool nonEmptyOnly);
// ChainsOnSeparateLines of the two lists together, for lists that each pass
// it on their own: only pairs of a chain of each are compared.
bool ChainListsOnSeparateLines(PDFObject* const* a, int countA, PDFObject* const* b, int countB);
// Both lists hold only horizontal plain text chains that can be stacked: no
// chain of one shares a line with a chain of the other, except on the very
// same baseline.
bool ListsStackable(PDFObject* const* a, int countA, PDFObject* const* b, int countB);
// Every chain of the list that is not deleted can be measured (MeasureChain).
bool ChainsMeasurable(PDFObject* const* list, int count);
// ListsStackable but for the measuring: for lists whose ChainsMeasurable is
// known, as the measuring is the dearest part and a list's answer holds
// while its runs stay as they are.
bool ListsStackableMeasured(PDFObject* const* a, int countA, PDFObject* const* b, int countB);

}  // namespace pagemodel
