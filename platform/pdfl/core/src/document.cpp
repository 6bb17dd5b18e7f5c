#include "pdfl/document.h"

#include <qpdf/QPDFExc.hh>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "document_internal.h"
#include "pdfl/atoms.h"
#include "pdfl/errors.h"
#include "pdfl/session.h"

DocCore::~DocCore() {
  if (qpdf) pdfl::internal::UnregisterDocument(this);
}

SourceFile::~SourceFile() {
  if (fd >= 0) ::close(fd);
}

bool SourceFile::Changed() const {
  struct stat now {};
  if (::fstat(fd, &now) != 0) return true;
  return now.st_size != size || now.st_mtim.tv_sec != mtimeSeconds || now.st_mtim.tv_nsec != mtimeNanoseconds;
}

namespace pdfl::internal {

std::shared_ptr<SourceFile> OpenSourceFile(const std::string& path) {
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
  return source;
}

std::shared_ptr<DocCore> LoadDocument(const std::string& path, const std::shared_ptr<SourceFile>& source,
                                      const std::string& password, bool repair) {
  auto core = std::make_shared<DocCore>();
  core->path = path;
  core->source = source;
  core->password = password;
  core->qpdf = std::make_shared<QPDF>();
  core->qpdf->setSuppressWarnings(true);
  core->qpdf->setAttemptRecovery(repair);
  // A reading of its own (qpdf seeks), of the same file.
  FILE* file = std::fopen(source->readPath.c_str(), "rb");
  if (!file) ASRaiseWithDetail(fileErrRead, path);
  core->qpdf->processFile(path.c_str(), file, true, password.c_str());
  try {
    core->pages = ReadPageList(*core->qpdf);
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

}  // namespace pdfl::internal

namespace {

bool IsPasswordError(const QPDFExc& e) { return e.getErrorCode() == qpdf_e_password; }

}  // namespace

PDDoc PDDocOpenEx(ASPathName fileName, ASFileSys, PDAuthProcEx authProc, void* clientData, ASBool doRepair) {
  PDFLRequireSession();
  const std::string path = ASPathNameGetPath(fileName);
  if (path.empty()) ASRaise(genErrBadParm);
  std::shared_ptr<SourceFile> source = pdfl::internal::OpenSourceFile(path);

  auto* doc = new PDDocRec;
  doc->path = path;
  doc->source = source;
  doc->repair = doRepair;
  try {
    try {
      doc->core = pdfl::internal::LoadDocument(path, source, "", doRepair);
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
