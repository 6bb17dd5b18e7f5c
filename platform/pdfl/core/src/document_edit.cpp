/*
 * Builds new PDF documents, copies pages between open ones, and saves or prints them, all on the
 * DocCore behind a PDDoc. Calls on an existing document reach that core through CoreOf, which
 * raises when there is none. core.pages is a cached copy of qpdf's page list, so it is rebuilt
 * after each insertion. Encryption is set up in steps: choose the handler, get a data record, hand
 * it back filled in, then save.
 */
#include "pdfl/document_edit.h"

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "document_internal.h"
#include "pdfl/atoms.h"
#include "pdfl/errors.h"
#include "pdfl/session.h"
#include "platform/files.h"
#include "platform/process.h"

namespace {

DocCore& CoreOf(PDDoc doc) {
  if (!doc || !doc->core) ASRaise(genErrBadParm);
  return *doc->core;
}

void RefreshPages(DocCore& core) {
  core.pages.clear();
  for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*core.qpdf).getAllPages())
    core.pages.push_back(page.getObjectHandle());
}

// The writes go through volatile pointers because the compiler may otherwise drop stores to memory
// that is deleted right afterwards.
void ClearPasswords(StdSecurityDataRec* data) {
  // Passwords do not linger in freed memory.
  volatile char* user = data->userPW;
  volatile char* owner = data->ownerPW;
  for (size_t i = 0; i < sizeof data->userPW; ++i) user[i] = 0;
  for (size_t i = 0; i < sizeof data->ownerPW; ++i) owner[i] = 0;
}

// Shared by the core's own record and by PDDocFreeSecurityData, so both kinds of record are wiped
// before they are deleted.
struct SecurityDeleter {
  void operator()(StdSecurityDataRec* data) const {
    ClearPasswords(data);
    delete data;
  }
};

constexpr ASInt32 kAllUserPermissions = pdPermPrint | pdPermHighPrint | pdPermEdit | pdPermCopy | pdPermEditNotes |
                                        pdPermFillAndSign | pdPermAccessible | pdPermDocAssembly;

// Reads both passwords as C strings, which relies on the terminators PDDocSetNewSecurityData puts
// at the end of the buffers.
void SetEncryption(QPDFWriter& writer, const StdSecurityDataRec& security) {
  const char* user = security.hasUserPW ? security.userPW : "";
  const char* owner = security.hasOwnerPW ? security.ownerPW : "";
  // High-quality printing counts only together with plain printing: pdPermHighPrint alone gives
  // qpdf_r3p_none, pdPermPrint alone gives qpdf_r3p_low.
  const ASInt32 p = security.perms;
  const qpdf_r3_print_e print = (p & pdPermHighPrint) && (p & pdPermPrint) ? qpdf_r3p_full
                                : (p & pdPermPrint)                         ? qpdf_r3p_low
                                                                            : qpdf_r3p_none;
  writer.setR6EncryptionParameters(user, owner, (p & pdPermAccessible) != 0, (p & pdPermCopy) != 0,
                                   (p & pdPermDocAssembly) != 0, (p & pdPermEditNotes) != 0,
                                   (p & pdPermFillAndSign) != 0, (p & pdPermEdit) != 0, print, true);
}

}  // namespace

PDDoc PDDocCreate() {
  PDFLRequireSession();
  auto* doc = new PDDocRec;
  try {
    auto core = std::make_shared<DocCore>();
    core->qpdf = std::make_shared<QPDF>();
    core->qpdf->setSuppressWarnings(true);
    core->qpdf->emptyPDF();
    pdfl::internal::RegisterDocument(core.get());
    doc->core = core;
    doc->cosDoc.core = core;
  } catch (...) {
    delete doc;
    pdfl::RethrowAsPdflError(genErrGeneral);
  }
  return doc;
}

void PDDocInsertPages(PDDoc doc, ASInt32 mergeAfterThisPage, PDDoc source, ASInt32 startPage, ASInt32 numPages,
                      ASUns16 /*insertFlags*/) {
  DocCore& to = CoreOf(doc);
  DocCore& from = CoreOf(source);
  const ASInt32 available = static_cast<ASInt32>(from.pages.size());
  if (startPage == PDAllPages) {
    startPage = 0;
    numPages = available;
  }
  const ASInt32 count = static_cast<ASInt32>(to.pages.size());
  // In an empty document this gives -1, so the first page takes the addPage branch below.
  if (mergeAfterThisPage == PDLastPage) mergeAfterThisPage = count - 1;
  // Subtracting startPage, already known not to be negative, cannot overflow as startPage +
  // numPages could. With 10 pages available and startPage 8, numPages 2 passes and 3 raises.
  if (startPage < 0 || numPages < 1 || numPages > available - startPage || mergeAfterThisPage < PDBeforeFirstPage ||
      mergeAfterThisPage >= count) {
    ASRaise(genErrBadParm);
  }
  try {
    if (from.qpdf != to.qpdf) {
      // Attributes a page inherits from its page tree would be lost with
      // the tree; the page carries them itself from here on.
      QPDFPageDocumentHelper(*from.qpdf).pushInheritedAttributesToPage();
      to.pageSources.push_back(from.qpdf);
    }
    QPDFPageDocumentHelper pages(*to.qpdf);
    ASInt32 after = mergeAfterThisPage;
    // after moves along with i, so the copied pages keep their order. Two pages inserted after
    // index 0 land at 1 and 2; with after at -1 the first becomes page 0 and the next follows it.
    for (ASInt32 i = 0; i < numPages; ++i, ++after) {
      QPDFPageObjectHelper page(from.pages[static_cast<size_t>(startPage + i)]);
      if (after < 0) {
        pages.addPage(page, true);
      } else {
        RefreshPages(to);
        pages.addPageAt(page, false, QPDFPageObjectHelper(to.pages[static_cast<size_t>(after)]));
      }
      // The next round looks up the page just inserted by its index, so the list must already
      // contain it.
      RefreshPages(to);
    }
  } catch (const PdflError&) {
    throw;
  } catch (...) {
    pdfl::RethrowAsPdflError(pdErrBadPageTree);
  }
}

void PDDocSaveWithParams(PDDoc doc, PDDocSaveParams params) {
  DocCore& core = CoreOf(doc);
  if (!params) ASRaise(genErrBadParm);
  const std::string path = ASPathNameGetPath(params->newPath);
  if (path.empty()) ASRaise(genErrBadParm);
  // A handler chosen without data stops the save here, before an output file is begun.
  if (core.cryptHandlerChosen && !core.newSecurity) ASRaiseWithDetail(genErrBadParm, "no security data");

  platform::AtomicFileWriter output(path);
  if (!output.ok()) ASRaiseWithDetail(fileErrIO, path);
  try {
    // qpdf writes to the temporary path. The writer is destroyed with this block, and Commit runs
    // only once write() has returned without throwing.
    QPDFWriter writer(*core.qpdf, output.temp_path().c_str());
    writer.setObjectStreamMode(qpdf_o_preserve);
    if (core.newSecurity) SetEncryption(writer, *core.newSecurity);
    writer.write();
  } catch (...) {
    pdfl::RethrowAsPdflError(fileErrIO);
  }
  if (!output.Commit()) ASRaiseWithDetail(fileErrIO, path);
}

void PDDocSetNewCryptHandler(PDDoc doc, ASAtom handler) {
  DocCore& core = CoreOf(doc);
  if (handler != ASAtomFromString("Standard")) ASRaise(genErrBadParm);
  core.cryptHandlerChosen = true;
}

// The caller owns the record and gives it back through PDDocFreeSecurityData. It starts with all
// the permissions in kAllUserPermissions, so the caller clears the bits to be denied.
void* PDDocNewSecurityData(PDDoc doc) {
  DocCore& core = CoreOf(doc);
  if (!core.cryptHandlerChosen) ASRaise(genErrBadParm);
  auto* data = new StdSecurityDataRec;
  data->perms = kAllUserPermissions;
  return data;
}

void PDDocFreeSecurityData(void* data) {
  if (data) SecurityDeleter()(static_cast<StdSecurityDataRec*>(data));
}

// Stores a copy, so the caller still has to free its own record, and later changes to that record
// do not reach the save. Setting data again replaces the earlier copy.
void PDDocSetNewSecurityData(PDDoc doc, void* data) {
  DocCore& core = CoreOf(doc);
  auto* record = static_cast<StdSecurityDataRec*>(data);
  if (!core.cryptHandlerChosen || !record || record->size != sizeof(StdSecurityDataRec)) ASRaise(genErrBadParm);
  core.newSecurity.reset(new StdSecurityDataRec(*record), SecurityDeleter());
  // The texts end inside their buffers whatever the caller left there.
  core.newSecurity->userPW[sizeof record->userPW - 1] = '\0';
  core.newSecurity->ownerPW[sizeof record->ownerPW - 1] = '\0';
}

// Hands lp the file named by core.path, not the document in memory, so unsaved edits are not
// printed. A document from PDDocCreate has no path and raises.
void PDFLPrintDoc(PDDoc doc, PDPrintParams params) {
  DocCore& core = CoreOf(doc);
  if (!params || core.path.empty() || core.pages.empty()) ASRaise(genErrBadParm);
  const std::string lp = platform::FindProgramInPath("lp");
  if (lp.empty()) ASRaiseWithDetail(genErrGeneral, "no print service");
  std::vector<std::string> argv{lp};
  // Without a name, lp takes the default printer and refuses when there is none.
  if (params->printerName[0] != '\0') argv.insert(argv.end(), {"-d", std::string(params->printerName, strnlen(params->printerName, sizeof params->printerName))});
  argv.insert(argv.end(), {"-n", std::to_string(params->copies > 0 ? params->copies : 1)});
  if (params->jobTitle[0] != '\0')
    argv.insert(argv.end(), {"-t", std::string(params->jobTitle, strnlen(params->jobTitle, sizeof params->jobTitle))});
  // The "--" ends lp's options, so a path that begins with a dash is still read as a file name.
  argv.insert(argv.end(), {"--", core.path});
  if (platform::RunProcess(argv) != 0) ASRaiseWithDetail(genErrGeneral, "the printer refused the document");
}
