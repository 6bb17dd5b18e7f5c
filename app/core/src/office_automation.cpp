/*
 * Starts an Office program by trying its plain ProgID first, then the numbered ones, then its
 * class id, and throws when none of them can be created.
 */
#include "app/office_automation.h"

namespace app {

const dispatch::Variant VariantTrue = dispatch::Variant::I2(1);
const dispatch::Variant VariantFalse = dispatch::Variant::I2(0);
const dispatch::Variant VariantMissing = dispatch::Variant::Missing();

void StartOfficeApplication(dispatch::DispatchDriver& driver, const std::u16string& progId,
                            const std::u16string& clsid) {
  dispatch::OleException failure;
  if (driver.CreateDispatch(progId, &failure)) return;
  // Side-by-side installations register only their numbered ProgID.
  for (int n = 20; n >= 1; --n) {
    const std::string number = std::to_string(n);
    if (driver.CreateDispatch(progId + u"." + std::u16string(number.begin(), number.end()), &failure)) return;
  }
  if (driver.CreateDispatch(clsid, &failure)) return;
  // One failure object serves every attempt, so the throw carries what they left in it.
  throw failure;
}

}  // namespace app
