// Documents: opening with the authorisation procedure and repair, the
// information strings and the document's Cos side.
#pragma once

#include "pdfl/cos.h"
#include "pdfl/text.h"
#include "pdfl/types.h"

struct PDDocRec;
using PDDoc = PDDocRec*;

// Called when the document is encrypted and no empty user password opens it;
// it asks for passwords with PDDocPermRequest and returns false to give up.
using PDAuthProcEx = ASBool (*)(PDDoc doc, void* clientData);

// Opens a file read-only. doRepair lets a damaged cross-reference table be
// rebuilt. Raises: fileErrFNF (missing), fileErrRead, pdErrBadFile (not a PDF
// or damaged beyond repair), pdErrNeedPassword (encrypted, no authorisation
// procedure), pdErrPassword (the procedure gave up or left it locked).
PDDoc PDDocOpenEx(ASPathName fileName, ASFileSys fileSys, PDAuthProcEx authProc, void* clientData,
                  ASBool doRepair);
// Safe on null. Pages still acquired stay usable until they are released.
void PDDocClose(PDDoc doc);

// True when the file the document is read from changed (its size or
// modification time) since it was opened: what was read of it may not
// belong together. False on null.
ASBool PDDocInputChanged(PDDoc doc);
// A name that opens the very file the document is read from while it is
// open, even when another file has taken its name since; null on null.
const char* PDDocGetReadPath(PDDoc doc);

ASInt32 PDDocGetNumPages(PDDoc doc);

// The raw bytes of the information string key (e.g. "Title"). Without a
// buffer: the length. With one: copies at most bufSize bytes, adds a NUL when
// there is room, and returns the bytes copied. Missing or non-string: 0.
ASInt32 PDDocGetInfo(PDDoc doc, const char* key, char* buffer, ASInt32 bufSize);

CosDoc PDDocGetCosDoc(PDDoc doc);

// Permission requests; the document code asks only to open with a password.
enum PDPermReqObj : ASInt32 { PDPermReqObjDoc = 1 };
enum PDPermReqOpr : ASInt32 { PDPermReqOprOpen = 8 };
enum PDPermReqStatus : ASInt32 { PDPermReqGranted = 0, PDPermReqDenied = -1, PDPermReqUnknownObject = -2 };

// authData is the password, a NUL-terminated narrow string (UTF-8; a text
// that is not UTF-8 is read as Windows-1252). The password is tried as the
// newer encryption (UTF-8) and the older (PDFDocEncoding) expect it.
// Granted unlocks the document.
PDPermReqStatus PDDocPermRequest(PDDoc doc, PDPermReqObj obj, PDPermReqOpr opr, void* authData);

// Name trees of the catalogue's /Names dictionary, looked up by the exact
// bytes of the key.
struct PDNameTree {
  CosObj root;
};
PDNameTree PDDocGetNameTree(PDDoc doc, ASAtom name);
ASBool PDNameTreeIsValid(PDNameTree tree);
// The value stored under key, or the null object.
CosObj PDNameTreeLookup(PDNameTree tree, const char* key, ASInt32 keyLength);
