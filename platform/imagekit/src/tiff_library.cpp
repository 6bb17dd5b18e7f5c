#include "tiff_library.h"

#include <dlfcn.h>

namespace imagekit::internal {

namespace {

template <typename Function>
bool Resolve(void* library, const char* name, Function* into) {
  *into = reinterpret_cast<Function>(dlsym(library, name));
  return *into != nullptr;
}

const TiffLibrary* Load() {
  // Kept for the process's life, like any linked library.
  void* library = dlopen(ORVANT_TIFF_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  static TiffLibrary t{};
  const bool all = Resolve(library, "TIFFClientOpenExt", &t.ClientOpenExt) && Resolve(library, "TIFFClose", &t.Close) &&
                   Resolve(library, "TIFFOpenOptionsAlloc", &t.OpenOptionsAlloc) &&
                   Resolve(library, "TIFFOpenOptionsFree", &t.OpenOptionsFree) &&
                   Resolve(library, "TIFFOpenOptionsSetErrorHandlerExtR", &t.OpenOptionsSetErrorHandlerExtR) &&
                   Resolve(library, "TIFFOpenOptionsSetWarningHandlerExtR", &t.OpenOptionsSetWarningHandlerExtR) &&
                   Resolve(library, "TIFFGetField", &t.GetField) &&
                   Resolve(library, "TIFFGetFieldDefaulted", &t.GetFieldDefaulted) &&
                   Resolve(library, "TIFFSetField", &t.SetField) &&
                   Resolve(library, "TIFFScanlineSize", &t.ScanlineSize) &&
                   Resolve(library, "TIFFReadScanline", &t.ReadScanline) &&
                   Resolve(library, "TIFFWriteScanline", &t.WriteScanline) &&
                   Resolve(library, "TIFFReadRGBAImageOriented", &t.ReadRGBAImageOriented) &&
                   Resolve(library, "TIFFDefaultStripSize", &t.DefaultStripSize) &&
                   Resolve(library, "TIFFWriteDirectory", &t.WriteDirectory) &&
                   Resolve(library, "TIFFReadDirectory", &t.ReadDirectory) &&
                   Resolve(library, "TIFFSetDirectory", &t.SetDirectory) && Resolve(library, "TIFFIsTiled", &t.IsTiled);
  return all ? &t : nullptr;
}

}  // namespace

const TiffLibrary* Tiff() {
  static const TiffLibrary* const library = Load();
  return library;
}

}  // namespace imagekit::internal
