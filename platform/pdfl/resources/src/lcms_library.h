// lcms2, loaded when the first colour profile is made rather than with the
// program: most pages never leave the device colour spaces.
#pragma once

#include <lcms2.h>

namespace pdfl::resources::internal {

struct LcmsLibrary {
  decltype(&cmsCreate_sRGBProfile) Create_sRGBProfile;
  decltype(&cmsOpenProfileFromFile) OpenProfileFromFile;
  decltype(&cmsOpenProfileFromMem) OpenProfileFromMem;
  decltype(&cmsCreateGrayProfile) CreateGrayProfile;
  decltype(&cmsCreateRGBProfile) CreateRGBProfile;
  decltype(&cmsCreateLab4Profile) CreateLab4Profile;
  decltype(&cmsCloseProfile) CloseProfile;
  decltype(&cmsGetColorSpace) GetColorSpace;
  decltype(&cmsBuildGamma) BuildGamma;
  decltype(&cmsFreeToneCurve) FreeToneCurve;
  decltype(&cmsCreateTransform) CreateTransform;
  decltype(&cmsDeleteTransform) DeleteTransform;
  decltype(&cmsDoTransform) DoTransform;
};

// The library's functions, loaded on the first call (from any thread); null
// when it cannot be loaded, and then no profile is made.
const LcmsLibrary* Lcms();

}  // namespace pdfl::resources::internal
