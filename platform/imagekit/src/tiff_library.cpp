/*
 * Loads libtiff at run time and fills a table of its functions, which the TIFF codec calls
 * through. The first request does the loading and later ones get the same answer, be it the table
 * or null.
 */
#include "tiff_library.h"

#include "platform/module.h"

namespace imagekit::internal {

namespace {

const TiffLibrary* LoadTiff() {
  // Kept for the process's life once loaded, like any linked library.
  platform::Module library(ORVANT_TIFF_SONAME);
  // Static because callers keep using the address returned below.
  static TiffLibrary t{};
  const bool all = library.Resolve("TIFFClientOpenExt", &t.ClientOpenExt) && library.Resolve("TIFFClose", &t.Close) &&
                   library.Resolve("TIFFOpenOptionsAlloc", &t.OpenOptionsAlloc) &&
                   library.Resolve("TIFFOpenOptionsFree", &t.OpenOptionsFree) &&
                   library.Resolve("TIFFOpenOptionsSetErrorHandlerExtR", &t.OpenOptionsSetErrorHandlerExtR) &&
                   library.Resolve("TIFFOpenOptionsSetWarningHandlerExtR", &t.OpenOptionsSetWarningHandlerExtR) &&
                   library.Resolve("TIFFGetField", &t.GetField) &&
                   library.Resolve("TIFFGetFieldDefaulted", &t.GetFieldDefaulted) &&
                   library.Resolve("TIFFSetField", &t.SetField) &&
                   library.Resolve("TIFFScanlineSize", &t.ScanlineSize) &&
                   library.Resolve("TIFFReadScanline", &t.ReadScanline) &&
                   library.Resolve("TIFFWriteScanline", &t.WriteScanline) &&
                   library.Resolve("TIFFReadRGBAImageOriented", &t.ReadRGBAImageOriented) &&
                   library.Resolve("TIFFDefaultStripSize", &t.DefaultStripSize) &&
                   library.Resolve("TIFFWriteDirectory", &t.WriteDirectory) &&
                   library.Resolve("TIFFReadDirectory", &t.ReadDirectory) &&
                   library.Resolve("TIFFSetDirectory", &t.SetDirectory) && library.Resolve("TIFFIsTiled", &t.IsTiled);
  // One missing function refuses the whole table, so callers test a single pointer and not each
  // entry.
  if (!all) return nullptr;
  library.Release();
  return &t;
}

}  // namespace

const TiffLibrary* Tiff() {
  // A local static is initialised once, with other threads waiting for it. A failed load is
  // remembered as null and not tried again.
  static const TiffLibrary* const library = LoadTiff();
  return library;
}

}  // namespace imagekit::internal
