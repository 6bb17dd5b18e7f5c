/*
 * Ties the PDF library's start and end to an object's lifetime, using callbacks that
 * SetPdfLibraryCalls must have stored before the session is built.
 */
#include "app/pdf_library_session.h"

#include <mutex>

#include "app/path_buffer.h"

namespace app {
namespace {

std::mutex g_lock;
PdfLibraryCalls g_calls;

}  // namespace

void SetPdfLibraryCalls(PdfLibraryCalls calls) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_calls = std::move(calls);
}

PdfLibrarySession::PdfLibrarySession()
    : font_folder_(PathBuffer().SetModuleFolderFile(u"Datalogics/Font").Text()),
      cmap_folder_(PathBuffer().SetModuleFolderFile(u"Datalogics/CMap").Text()) {
  // Copied under the lock and called outside it; term_ comes from the same copy, so later
  // replacements do not affect this session.
  PdfLibraryCalls calls;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    calls = g_calls;
  }
  if (calls.init) init_result_ = calls.init({font_folder_, cmap_folder_});
  term_ = std::move(calls.term);
}

PdfLibrarySession::~PdfLibrarySession() {
  // The library ends even after a failed start, as it always has.
  if (term_) term_();
}

}  // namespace app
