// What the document, page and content code share about an open document.
#pragma once

#include <qpdf/InputSource.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "cos_internal.h"
#include "pdfl/document.h"
#include "pdfl/document_edit.h"
#include "pdfl/filters/jbig2_decode.h"
#include "pdfl/page.h"

struct PDFontRec;
namespace pdfl::internal {
class FontInfo;
struct NameIndex;
struct UnpackedObjects;
// A name tree's keys with the objects their values refer to.
using SharedNameIndex = std::unordered_map<std::string, QPDFObjGen>;
}  // namespace pdfl::internal

// The input file, open once. Every reader of the document (qpdf here, the
// renderer, copies on other threads) opens this same file through its
// descriptor, never the name again, so a file replaced under the name is
// never mixed with the one opened; one rewritten in place is told by its
// size and modification time.
struct SourceFile {
  SourceFile() = default;
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;
  ~SourceFile();
  int fd = -1;
  std::string readPath;  // the descriptor's name in /proc/self/fd
  long long size = 0;
  long long mtimeSeconds = 0;
  long mtimeNanoseconds = 0;
  bool Changed() const;
  // The objects of the file's object streams as plain objects, which the
  // copies of the document read (unpacked_objects.h); made by the first copy
  // opened, null when the file is not one to unpack.
  std::mutex unpackLock;
  bool unpackTried = false;
  std::shared_ptr<const pdfl::internal::UnpackedObjects> unpacked;
  // The name trees the copies have indexed, by the tree's object, where
  // every value is a reference: a copy finds a tree's entries here instead
  // of reading the whole tree again (name_tree.cpp).
  std::mutex nameIndexLock;
  std::map<QPDFObjGen, std::shared_ptr<const pdfl::internal::SharedNameIndex>> nameIndexes;
  // The pages of a plainly well-formed page tree, as the first document
  // that read it found them: a copy takes them instead of reading the tree
  // (whose pages it would resolve and keep, in a view without streams).
  std::mutex pagesLock;
  std::vector<QPDFObjGen> plainPages;
};

struct DocCore {
  ~DocCore();
  std::string path;                    // the name the caller gave
  std::shared_ptr<SourceFile> source;  // what is read
  bool copy = false;                   // of a document open elsewhere; never edited
  std::string password;                // the one that opened the document
  std::shared_ptr<QPDF> qpdf;
  // Where qpdf reads the unpacked objects (unpacked_objects.h): the objects,
  // and a reading of the view of this document's own for the objects read
  // alone. Null when qpdf reads the file as it is.
  std::shared_ptr<const pdfl::internal::UnpackedObjects> unpacked;
  std::shared_ptr<InputSource> aloneView;
  std::shared_ptr<void> renderer;  // made on the first drawing
  std::vector<QPDFObjectHandle> pages;
  std::map<int, PDPageRec*> livePages;                     // acquired pages by index
  std::map<QPDFObjGen, std::shared_ptr<PDFontRec>> fonts;  // the document's PDFonts
  std::vector<std::shared_ptr<PDFontRec>> directFonts;     // of font dictionaries that are not objects
  // The metrics of the fonts that are objects, read once for all pages
  // (a font program may have to be inflated and parsed for its encoding).
  std::mutex fontInfoLock;
  std::map<QPDFObjGen, std::shared_ptr<const pdfl::internal::FontInfo>> fontInfos;
  // The name trees looked up so far, each indexed by key (name_tree.cpp);
  // a tree is read as it was at its first lookup.
  std::mutex nameIndexLock;
  std::vector<std::shared_ptr<const pdfl::internal::NameIndex>> nameIndexes;
  // Documents whose pages were copied in: their streams are read only when
  // this one is written, so they stay alive as long as it does.
  std::vector<std::shared_ptr<QPDF>> pageSources;
  // The Standard handler's settings for the next save; null: no encryption.
  std::shared_ptr<StdSecurityDataRec> newSecurity;
  bool cryptHandlerChosen = false;
  // Time for JBIG2 images that cannot be decoded: the page's budget starts
  // again with each page whose content is read, the document's does not.
  // Pages whose content decodes within the interpreter's size limit, for
  // the renderer, which would otherwise read a bomb whole at every drawing.
  std::mutex contentSizeLock;
  std::map<int, bool> contentWithinLimit;
  pdfl::filters::Jbig2Budget jbig2Page{kJbig2PageSeconds};
  pdfl::filters::Jbig2Budget jbig2Document{kJbig2DocumentSeconds};
  static constexpr double kJbig2PageSeconds = 6 * pdfl::filters::kJbig2TimeScale;
  static constexpr double kJbig2DocumentSeconds = 20 * pdfl::filters::kJbig2TimeScale;
};

struct CosDocRec {
  std::shared_ptr<DocCore> core;
};

struct PDDocRec {
  std::string path;
  std::shared_ptr<SourceFile> source;
  bool repair = true;
  bool copy = false;              // opened through another open document's descriptor
  std::shared_ptr<DocCore> core;  // null while the document is locked
  CosDocRec cosDoc;
};

namespace pdfl::internal {
// Lets Cos objects find their document (for PDFontFromCosObj).
void RegisterDocument(DocCore* core);
void UnregisterDocument(DocCore* core);
DocCore* DocumentOf(QPDFObjectHandle obj);

// The object `handle` refers to, read alone where the document reads
// unpacked objects: qpdf does not keep it, so what serves one page (an
// annotation, a destination) is freed with the page instead of staying for
// the rest of the book. Any other handle as it is.
QPDFObjectHandle ReadAlone(DocCore& core, const QPDFObjectHandle& handle);

// Opens the file named path for reading; raises fileErrFNF or fileErrRead.
// A path that is the read path of an open source gives that source, and
// *copy is set: the document opened is a copy of another open one.
std::shared_ptr<SourceFile> OpenSourceFile(const std::string& path, bool* copy);
// The document's pages in order. A plainly well-formed page tree is read
// without resolving the pages (page_tree.cpp), and *plain is set; any other
// is qpdf's to walk (which may mend the tree in memory).
std::vector<QPDFObjectHandle> ReadPageList(QPDF& qpdf, bool* plain);
// Reads the open source with one password; throws QPDFExc on failure. The
// objects of object streams are read one by one where they can be.
std::shared_ptr<DocCore> LoadDocument(const std::string& path, const std::shared_ptr<SourceFile>& source,
                                      const std::string& password, bool repair, bool copy);
}  // namespace pdfl::internal
