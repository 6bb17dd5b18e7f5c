// What the Word and Excel printing share: starting an office program's
// automation object, and the three argument values the office programs
// expect for true, false and an optional argument left out (true and false
// go as 16-bit integers, not as Booleans).
#pragma once

#include <string>

#include "dispatch/dispatch.h"

namespace app {

extern const dispatch::Variant VariantTrue;
extern const dispatch::Variant VariantFalse;
extern const dispatch::Variant VariantMissing;

// Creates the application object in `driver`: first from the ProgID, then
// from the ProgID followed by ".20" down to ".1", then from the class
// identifier. When all 22 attempts fail, throws the OleException of the last.
void StartOfficeApplication(dispatch::DispatchDriver& driver, const std::u16string& progId,
                            const std::u16string& clsid);

}  // namespace app
