// giflib, loaded when the first GIF image is read or written rather than
// with the program: a text document never meets one.
#pragma once

#include <gif_lib.h>

namespace imagekit::internal {

struct GifLibrary {
  decltype(&DGifOpen) DOpen;
  decltype(&DGifCloseFile) DCloseFile;
  decltype(&DGifGetRecordType) DGetRecordType;
  decltype(&DGifGetExtension) DGetExtension;
  decltype(&DGifGetExtensionNext) DGetExtensionNext;
  decltype(&DGifGetImageDesc) DGetImageDesc;
  decltype(&DGifGetLine) DGetLine;
  decltype(&EGifOpen) EOpen;
  decltype(&EGifCloseFile) ECloseFile;
  decltype(&EGifSetGifVersion) ESetGifVersion;
  decltype(&EGifPutScreenDesc) EPutScreenDesc;
  decltype(&EGifGCBToExtension) EGCBToExtension;
  decltype(&EGifPutExtension) EPutExtension;
  decltype(&EGifPutImageDesc) EPutImageDesc;
  decltype(&EGifPutLine) EPutLine;
  decltype(&GifMakeMapObject) MakeMapObject;
  decltype(&GifFreeMapObject) FreeMapObject;
};

// The library's functions, loaded on the first call (from any thread); null
// when it cannot be loaded, and then every GIF is refused as unreadable.
const GifLibrary* Gif();

}  // namespace imagekit::internal
