// The form-font and annotation steps of the page analysis, handed to the
// conversion driver.
#pragma once

#include "engine/conversion_driver.h"

namespace engine {

// Fills the form-font and annotation hooks where the caller left them empty.
void InstallAnnotationHooks(ConversionHooks* hooks);

}  // namespace engine
