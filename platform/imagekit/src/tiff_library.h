// libtiff, loaded when the first TIFF image is read or written rather than
// with the program: it brings half a dozen compression libraries (WebP,
// Zstandard, LZMA, LERC, JBIG) whose loading every conversion would pay
// for, though few ever meet a TIFF.
#pragma once

#include <tiffio.h>

namespace imagekit::internal {

struct TiffLibrary {
  decltype(&TIFFClientOpenExt) ClientOpenExt;
  decltype(&TIFFClose) Close;
  decltype(&TIFFOpenOptionsAlloc) OpenOptionsAlloc;
  decltype(&TIFFOpenOptionsFree) OpenOptionsFree;
  decltype(&TIFFOpenOptionsSetErrorHandlerExtR) OpenOptionsSetErrorHandlerExtR;
  decltype(&TIFFOpenOptionsSetWarningHandlerExtR) OpenOptionsSetWarningHandlerExtR;
  decltype(&TIFFGetField) GetField;
  decltype(&TIFFGetFieldDefaulted) GetFieldDefaulted;
  decltype(&TIFFSetField) SetField;
  decltype(&TIFFScanlineSize) ScanlineSize;
  decltype(&TIFFReadScanline) ReadScanline;
  decltype(&TIFFWriteScanline) WriteScanline;
  decltype(&TIFFReadRGBAImageOriented) ReadRGBAImageOriented;
  decltype(&TIFFDefaultStripSize) DefaultStripSize;
  decltype(&TIFFWriteDirectory) WriteDirectory;
  decltype(&TIFFReadDirectory) ReadDirectory;
  decltype(&TIFFSetDirectory) SetDirectory;
  decltype(&TIFFIsTiled) IsTiled;
};

// The library's functions, loaded on the first call (from any thread); null
// when it cannot be loaded, and then every TIFF is refused as unreadable.
const TiffLibrary* Tiff();

}  // namespace imagekit::internal
