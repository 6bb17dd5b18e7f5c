/*
 * Binds the Little CMS functions at run time and hands out one shared table of pointers to them.
 * The first call to Lcms does the loading, and every later call returns the same result.
 */
#include "lcms_library.h"

#include "platform/module.h"

namespace pdfl::resources::internal {

namespace {

// All or nothing: the chain stops at the first name that does not resolve and null is returned, so
// callers never get a partly filled table.
const LcmsLibrary* LoadLcms() {
  // Kept for the process's life once loaded, like any linked library.
  platform::Module library(ORVANT_LCMS_SONAME);
  static LcmsLibrary l{};
  const bool all = library.Resolve("cmsCreate_sRGBProfile", &l.Create_sRGBProfile) &&
                   library.Resolve("cmsOpenProfileFromFile", &l.OpenProfileFromFile) &&
                   library.Resolve("cmsOpenProfileFromMem", &l.OpenProfileFromMem) &&
                   library.Resolve("cmsCreateGrayProfile", &l.CreateGrayProfile) &&
                   library.Resolve("cmsCreateRGBProfile", &l.CreateRGBProfile) &&
                   library.Resolve("cmsCreateLab4Profile", &l.CreateLab4Profile) &&
                   library.Resolve("cmsCloseProfile", &l.CloseProfile) &&
                   library.Resolve("cmsGetColorSpace", &l.GetColorSpace) &&
                   library.Resolve("cmsBuildGamma", &l.BuildGamma) &&
                   library.Resolve("cmsFreeToneCurve", &l.FreeToneCurve) &&
                   library.Resolve("cmsCreateTransform", &l.CreateTransform) &&
                   library.Resolve("cmsDeleteTransform", &l.DeleteTransform) &&
                   library.Resolve("cmsDoTransform", &l.DoTransform);
  if (!all) return nullptr;
  // Gives up the local object's hold on the library, so that the pointers in l stay valid after
  // this function returns.
  library.Release();
  return &l;
}

}  // namespace

const LcmsLibrary* Lcms() {
  // The language runs this initialisation once, even with several threads calling. A null result
  // is kept too, so a failed load is not tried again.
  static const LcmsLibrary* const library = LoadLcms();
  return library;
}

}  // namespace pdfl::resources::internal
