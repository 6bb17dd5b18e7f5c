// The image, clip and shading steps of the page analysis, handed to the
// conversion driver.
#pragma once

#include "engine/conversion_driver.h"

namespace engine {

// Fills the hooks this half of the document supplies (the image pass, the
// clipping pass, the merge of adjacent images, the encoded pixels of placed
// images) where the caller left them empty.
void InstallImageHooks(ConversionHooks* hooks);

// The encoded pixels of an image's record, as the emitter wants them.
bool GetEncodedImage(const pagemodel::PDFImage& image, EncodedImage* out);

}  // namespace engine
