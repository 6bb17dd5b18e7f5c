// Making documents: new documents, pages copied in from other documents,
// saving under the Standard security handler, and printing.
#pragma once

#include "pdfl/document.h"
#include "pdfl/text.h"
#include "pdfl/types.h"

// A new document without pages.
PDDoc PDDocCreate();

// Where PDDocInsertPages puts the pages: after this 0-based page, or before
// the first one.
constexpr ASInt32 PDBeforeFirstPage = -1;
constexpr ASInt32 PDLastPage = -2;
constexpr ASInt32 PDAllPages = -3;

// What PDDocInsertPages copies besides the pages. The pages always come
// with their resources and annotations; outlines and article threads of
// the source are not copied.
enum PDInsertFlags : ASUns16 { PDInsertBookmarks = 1, PDInsertThreads = 2 };

// Copies numPages pages of source from startPage (0-based; PDAllPages for
// all) into doc after mergeAfterThisPage. The source must stay open until doc
// has been saved or closed. Raises genErrBadParm for pages that do not exist.
void PDDocInsertPages(PDDoc doc, ASInt32 mergeAfterThisPage, PDDoc source, ASInt32 startPage, ASInt32 numPages,
                      ASUns16 insertFlags);

// Save flags.
enum PDSaveFlags : ASUns32 { PDSaveIncremental = 0, PDSaveFull = 1, PDSaveCollectGarbage = 32 };

struct PDDocSaveParamsRec {
  ASSize_t size = sizeof(PDDocSaveParamsRec);
  ASUns32 saveFlags = PDSaveFull;
  ASPathName newPath = nullptr;
  ASFileSys fileSys = nullptr;
};
using PDDocSaveParams = PDDocSaveParamsRec*;

// Writes the whole document to newPath: under a temporary name in the same
// folder, renamed over newPath when complete, so a failed save leaves an
// older file as it was. Objects no page or catalogue reaches are left out.
// Raises fileErrIO when the file cannot be written.
void PDDocSaveWithParams(PDDoc doc, PDDocSaveParams params);

// Permission bits of the Standard security handler.
enum PDPerms : ASInt32 {
  pdPermOpen = 0x01,
  pdPermSecure = 0x02,
  pdPermPrint = 0x04,
  pdPermEdit = 0x08,
  pdPermCopy = 0x10,
  pdPermEditNotes = 0x20,
  pdPermFillAndSign = 0x100,
  pdPermAccessible = 0x200,
  pdPermDocAssembly = 0x400,
  pdPermHighPrint = 0x800,
};

// The Standard handler's settings for the next save. Passwords are UTF-8.
struct StdSecurityDataRec {
  ASSize_t size = sizeof(StdSecurityDataRec);
  ASBool newUserPW = false;
  ASBool hasUserPW = false;
  char userPW[256] = {};
  ASBool newOwnerPW = false;
  ASBool hasOwnerPW = false;
  char ownerPW[256] = {};
  // What a user without the owner password may do.
  ASInt32 perms = 0;
};
using StdSecurityData = StdSecurityDataRec*;

// Chooses the crypt handler of the next save; only "Standard" is known
// (genErrBadParm for any other).
void PDDocSetNewCryptHandler(PDDoc doc, ASAtom handler);
// A new record of the chosen handler, filled with its defaults (no passwords,
// every user permission); free it with PDDocFreeSecurityData, which clears
// the passwords.
void* PDDocNewSecurityData(PDDoc doc);
void PDDocFreeSecurityData(void* data);
// Takes a copy of the record for the next save, which then encrypts with
// AES-256 (revision 6).
void PDDocSetNewSecurityData(PDDoc doc, void* data);

// Printing through the system's print service (CUPS "lp").
struct PDPrintParamsRec {
  ASSize_t size = sizeof(PDPrintParamsRec);
  // Empty: the default printer.
  char printerName[256] = {};
  ASInt32 copies = 1;
  char jobTitle[256] = {};
};
using PDPrintParams = PDPrintParamsRec*;

// Sends the document's file to the printer; raises genErrGeneral when there
// is no such printer (or no print service) or the job is refused. A document
// made with PDDocCreate must be saved first.
void PDFLPrintDoc(PDDoc doc, PDPrintParams params);
