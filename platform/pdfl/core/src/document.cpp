#include "pdfl/document.h"

#include <qpdf/QPDFExc.hh>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "document_internal.h"
#include "pdfl/atoms.h"
#include "pdfl/errors.h"
#include "pdfl/session.h"
#include "unpacked_objects.h"

namespace {

// The open sources by read path, for the copies of a document, which open it
// by that path on other threads.
std::mutex openSourcesLock;
std::map<std::string, std::weak_ptr<SourceFile>> openSources;

}  // namespace

DocCore::~DocCore() {
  if (qpdf) pdfl::internal::UnregisterDocument(this);
}

SourceFile::~SourceFile() {
  if (fd < 0) return;
  {
    // Before the descriptor, whose number another file may get next.
    std::lock_guard<std::mutex> guard(openSourcesLock);
    openSources.erase(readPath);
  }
  ::close(fd);
}

bool SourceFile::Changed() const {
  struct stat now {};
  if (::fstat(fd, &now) != 0) return true;
  return now.st_size != size || now.st_mtim.tv_sec != mtimeSeconds || now.st_mtim.tv_nsec != mtimeNanoseconds;
}

namespace pdfl::internal {

std::shared_ptr<SourceFile> OpenSourceFile(const std::string& path, bool* copy) {
  *copy = false;
  {
    std::lock_guard<std::mutex> guard(openSourcesLock);
    const auto open = openSources.find(path);
    if (open != openSources.end()) {
      if (std::shared_ptr<SourceFile> source = open->second.lock()) {
        *copy = true;
        return source;
      }
    }
  }
  auto source = std::make_shared<SourceFile>();
  // Not blocking: a FIFO or device under the name is refused below, never
  // waited on (O_NONBLOCK changes nothing for a regular file).
  source->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (source->fd < 0) ASRaiseWithDetail(errno == ENOENT || errno == ENOTDIR ? fileErrFNF : fileErrRead, path);
  struct stat info {};
  if (::fstat(source->fd, &info) != 0 || !S_ISREG(info.st_mode)) ASRaiseWithDetail(fileErrRead, path);
  source->size = info.st_size;
  source->mtimeSeconds = info.st_mtim.tv_sec;
  source->mtimeNanoseconds = info.st_mtim.tv_nsec;
  source->readPath = "/proc/self/fd/" + std::to_string(source->fd);
  std::lock_guard<std::mutex> guard(openSourcesLock);
  openSources[source->readPath] = source;
  return source;
}

namespace {

std::shared_ptr<QPDF> NewQpdf(bool repair) {
  auto qpdf = std::make_shared<QPDF>();
  qpdf->setSuppressWarnings(true);
  qpdf->setAttemptRecovery(repair);
  return qpdf;
}

// A reading of its own (qpdf seeks), of the same file.
FILE* OpenReading(const SourceFile& source, const std::string& path) {
  FILE* file = std::fopen(source.readPath.c_str(), "rb");
  if (!file) ASRaiseWithDetail(fileErrRead, path);
  return file;
}

// A qpdf reading the unpacked objects, made by the first document of the
// source from its own reading of the file; null where the file is not one
// to unpack. Sets the core's unpacked objects and its own reading of them.
std::shared_ptr<QPDF> ReadUnpacked(DocCore& core, bool repair) {
  SourceFile& source = *core.source;
  std::shared_ptr<const UnpackedObjects> objects;
  {
    std::lock_guard<std::mutex> guard(source.unpackLock);
    if (!source.unpackTried) {
      source.unpackTried = true;
      try {
        source.unpacked = UnpackObjectStreams(*core.qpdf, source.size);
      } catch (...) {
        // Not unpacked (out of memory): the documents read the streams.
      }
    }
    objects = source.unpacked;
  }
  if (!objects) return nullptr;
  try {
    std::shared_ptr<QPDF> qpdf = NewQpdf(repair);
    qpdf->processInputSource(OpenUnpackedView(core.path, OpenReading(source, core.path), source.size, objects),
                             core.password.c_str());
    // A view qpdf had to mend is not the file it read before.
    if (qpdf->anyWarnings()) return nullptr;
    core.aloneView = OpenUnpackedView(core.path, OpenReading(source, core.path), source.size, objects);
    core.unpacked = objects;
    return qpdf;
  } catch (...) {
    return nullptr;
  }
}

// True when the pages are those of a plainly well-formed page tree.
bool ReadPages(DocCore& core) {
  SourceFile& source = *core.source;
  if (core.copy) {
    std::lock_guard<std::mutex> guard(source.pagesLock);
    for (const QPDFObjGen& page : source.plainPages) core.pages.push_back(core.qpdf->getObject(page));
    if (!core.pages.empty()) return true;
  }
  bool plain = false;
  core.pages = ReadPageList(*core.qpdf, &plain);
  if (!plain) return false;
  std::lock_guard<std::mutex> guard(source.pagesLock);
  if (source.plainPages.empty())
    for (const QPDFObjectHandle& page : core.pages) source.plainPages.push_back(page.getObjGen());
  return true;
}

// The first document of a source finds its pages in the file as qpdf reads
// it (a plain page tree without resolving the pages), then reads the
// unpacked objects too; one whose tree qpdf had to walk (and may have
// mended in memory) keeps that reading. A copy reads the unpacked objects
// from the start and takes the pages the first document found.
void ReadObjectsAndPages(DocCore& core, bool repair) {
  if (core.copy) {
    if (std::shared_ptr<QPDF> unpacked = ReadUnpacked(core, repair)) core.qpdf = unpacked;
    ReadPages(core);
    return;
  }
  if (!ReadPages(core)) return;
  std::vector<QPDFObjGen> pages;
  for (const QPDFObjectHandle& page : core.pages) pages.push_back(page.getObjGen());
  if (std::shared_ptr<QPDF> unpacked = ReadUnpacked(core, repair)) {
    core.pages.clear();
    core.qpdf = unpacked;
    for (const QPDFObjGen& page : pages) core.pages.push_back(core.qpdf->getObject(page));
  }
}

}  // namespace

std::shared_ptr<DocCore> LoadDocument(const std::string& path, const std::shared_ptr<SourceFile>& source,
                                      const std::string& password, bool repair, bool copy) {
  auto core = std::make_shared<DocCore>();
  core->path = path;
  core->source = source;
  core->password = password;
  core->copy = copy;
  core->qpdf = NewQpdf(repair);
  core->qpdf->processFile(path.c_str(), OpenReading(*source, path), true, password.c_str());
  try {
    ReadObjectsAndPages(*core, repair);
  } catch (const QPDFExc&) {
    throw;
  } catch (...) {
    pdfl::RethrowAsPdflError(pdErrBadPageTree);
  }
  // A document without pages has nothing to show or convert; a damaged one
  // whose page tree could not be found looks the same.
  if (core->pages.empty()) ASRaiseWithDetail(pdErrBadPageTree, "The document has no pages.");
  RegisterDocument(core.get());
  return core;
}

QPDFObjectHandle ReadAlone(DocCore& core, const QPDFObjectHandle& handle) {
  if (!core.unpacked || !core.aloneView || !handle.isIndirect()) return handle;
  std::optional<QPDFObjectHandle> alone = ReadAlone(*core.qpdf, core.aloneView, *core.unpacked, handle.getObjGen());
  return alone ? *alone : handle;
}

}  // namespace pdfl::internal

namespace {

bool IsPasswordError(const QPDFExc& e) { return e.getErrorCode() == qpdf_e_password; }

}  // namespace

PDDoc PDDocOpenEx(ASPathName fileName, ASFileSys, PDAuthProcEx authProc, void* clientData, ASBool doRepair) {
  PDFLRequireSession();
  const std::string path = ASPathNameGetPath(fileName);
  if (path.empty()) ASRaise(genErrBadParm);
  bool copy = false;
  std::shared_ptr<SourceFile> source = pdfl::internal::OpenSourceFile(path, &copy);

  auto* doc = new PDDocRec;
  doc->path = path;
  doc->source = source;
  doc->repair = doRepair;
  doc->copy = copy;
  try {
    try {
      doc->core = pdfl::internal::LoadDocument(path, source, "", doRepair, copy);
    } catch (const QPDFExc& e) {
      if (!IsPasswordError(e)) ASRaiseWithDetail(pdErrBadFile, e.what());
    }
    if (!doc->core) {
      if (!authProc) ASRaise(pdErrNeedPassword);
      if (!authProc(doc, clientData) || !doc->core) ASRaise(pdErrPassword);
    }
  } catch (...) {
    delete doc;
    pdfl::RethrowAsPdflError(pdErrBadFile);
  }
  doc->cosDoc.core = doc->core;
  return doc;
}

void PDDocClose(PDDoc doc) { delete doc; }

ASBool PDDocInputChanged(PDDoc doc) { return doc && doc->source && doc->source->Changed(); }

const char* PDDocGetReadPath(PDDoc doc) { return doc && doc->source ? doc->source->readPath.c_str() : nullptr; }

ASInt32 PDDocGetNumPages(PDDoc doc) {
  if (!doc || !doc->core) ASRaise(genErrBadParm);
  return static_cast<ASInt32>(doc->core->pages.size());
}

ASInt32 PDDocGetInfo(PDDoc doc, const char* key, char* buffer, ASInt32 bufSize) {
  if (!doc || !doc->core || !key) ASRaise(genErrBadParm);
  std::string value;
  try {
    QPDFObjectHandle info = doc->core->qpdf->getTrailer().getKey("/Info");
    if (!info.isDictionary()) return 0;
    QPDFObjectHandle entry = info.getKey(std::string("/") + key);
    if (!entry.isString()) return 0;
    value = entry.getStringValue();
  } catch (...) {
    pdfl::RethrowAsPdflError(pdErrBadFile);
  }
  const ASInt32 length = static_cast<ASInt32>(std::min<std::size_t>(value.size(), INT32_MAX - 1));
  if (!buffer) return length;
  if (bufSize <= 0) return 0;
  const ASInt32 n = std::min(length, bufSize);
  std::memcpy(buffer, value.data(), static_cast<std::size_t>(n));
  if (n < bufSize) buffer[n] = '\0';
  return n;
}

CosDoc PDDocGetCosDoc(PDDoc doc) {
  if (!doc || !doc->core) ASRaise(genErrBadParm);
  return &doc->cosDoc;
}
