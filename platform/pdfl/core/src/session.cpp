/*
 * Counts nested sessions per thread: the outermost PDFLInit records the resource folders, inner
 * ones only raise the depth, and the PDFLTerm that returns it to zero forgets them.
 */
#include "pdfl/session.h"

#include "pdfl/errors.h"

namespace {

struct ThreadSession {
  int depth = 0;
  std::vector<std::string> resourceDirs;
};

thread_local ThreadSession session;

}  // namespace

ASInt32 PDFLInit(PDFLData data) {
  if (data && data->size < sizeof(ASUns32)) return genErrBadParm;
  if (session.depth++ == 0) {
    session.resourceDirs.clear();
    // Folders are read only from a full-size record; a shorter one still opens the session.
    if (data && data->size >= sizeof(PDFLDataRec) && data->dirList) {
      // A folder that could not be found costs only its resources.
      for (ASInt32 i = 0; i < data->listLen; ++i)
        session.resourceDirs.push_back(data->dirList[i] ? ASPathNameGetPath(data->dirList[i]) : std::string());
    }
  }
  return 0;
}

void PDFLTerm() {
  if (session.depth == 0) return;
  if (--session.depth == 0) session.resourceDirs.clear();
}

bool PDFLIsInitialized() { return session.depth > 0; }

std::vector<std::string> PDFLGetResourceDirs() { return session.resourceDirs; }

void PDFLRequireSession() {
  if (session.depth == 0) ASRaise(genErrNoInit);
}
