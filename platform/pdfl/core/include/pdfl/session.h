// The library session. Each thread that calls the library starts a session
// before its first call and ends it after its last; sessions nest.
#pragma once

#include <string>
#include <vector>

#include "pdfl/text.h"
#include "pdfl/types.h"

struct PDFLDataRec {
  ASUns32 size;             // sizeof(PDFLDataRec)
  ASPathName* dirList;      // resource folders (fonts first, then CMaps)
  ASInt32 listLen;          // entries of dirList
  ASUns32 flags;
};
using PDFLData = PDFLDataRec*;

// 0 on success, else an error code (a record whose size is too small).
ASInt32 PDFLInit(PDFLData data);
void PDFLTerm();

// Whether the calling thread has a session.
bool PDFLIsInitialized();
// The resource folders given to the calling thread's outermost session.
std::vector<std::string> PDFLGetResourceDirs();
// Raises genErrNoInit when the calling thread has no session.
void PDFLRequireSession();
