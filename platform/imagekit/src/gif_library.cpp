/*
 * Binds the giflib functions used by the GIF codec at run time, by name, into one static table.
 * The codec reaches them through Gif(), which does the loading once and hands out the same pointer
 * afterwards.
 */
#include "gif_library.h"

#include "platform/module.h"

namespace imagekit::internal {

namespace {

// Returns the filled table only when every name resolves. The first missing one stops the chain
// and gives null, so callers never see a partly filled table.
const GifLibrary* LoadGif() {
  // Kept for the process's life once loaded, like any linked library.
  platform::Module library(ORVANT_GIF_SONAME);
  static GifLibrary g{};
  const bool all = library.Resolve("DGifOpen", &g.DOpen) && library.Resolve("DGifCloseFile", &g.DCloseFile) &&
                   library.Resolve("DGifGetRecordType", &g.DGetRecordType) &&
                   library.Resolve("DGifGetExtension", &g.DGetExtension) &&
                   library.Resolve("DGifGetExtensionNext", &g.DGetExtensionNext) &&
                   library.Resolve("DGifGetImageDesc", &g.DGetImageDesc) && library.Resolve("DGifGetLine", &g.DGetLine) &&
                   library.Resolve("EGifOpen", &g.EOpen) && library.Resolve("EGifCloseFile", &g.ECloseFile) &&
                   library.Resolve("EGifSetGifVersion", &g.ESetGifVersion) &&
                   library.Resolve("EGifPutScreenDesc", &g.EPutScreenDesc) &&
                   library.Resolve("EGifGCBToExtension", &g.EGCBToExtension) &&
                   library.Resolve("EGifPutExtension", &g.EPutExtension) &&
                   library.Resolve("EGifPutImageDesc", &g.EPutImageDesc) && library.Resolve("EGifPutLine", &g.EPutLine) &&
                   library.Resolve("GifMakeMapObject", &g.MakeMapObject) &&
                   library.Resolve("GifFreeMapObject", &g.FreeMapObject);
  if (!all) return nullptr;
  library.Release();
  return &g;
}

}  // namespace

const GifLibrary* Gif() {
  // A static initialiser runs once even with several threads calling. A failed load is remembered
  // as well and not tried again.
  static const GifLibrary* const library = LoadGif();
  return library;
}

}  // namespace imagekit::internal
