// Reading image XObjects and inline images of the page content into image
// records and the page objects that show them.
#pragma once

#include <cstdint>
#include <vector>

#include "common/color_collector.h"
#include "common/image_records.h"
#include "pagemodel/graphic_state.h"
#include "pagemodel/page_object.h"
#include "pdfl/pde.h"

namespace engine {

// Where images read from the content go.
struct ImageReadContext {
  ImageRecordStore* store = nullptr;                  // required
  PDFColorTransformCollection* transforms = nullptr;  // may be null
};

// The samples of an image, one byte each (two in machine order for 16 bits),
// rows bottom first. Empty when the depth is not 1, 2, 4, 8 or 16, the data
// cannot be read, or the image is above the pixel cap.
std::vector<std::uint8_t> DecodeImageSamples(PDEImage image, int* components, int* width, int* height,
                                             pagemodel::PageModelDocument* document);

// The page object for an image element: a PDFImage, a filled rectangle for
// a one-colour opaque image, or null (unreadable, unsupported or invisible).
pagemodel::PDFObject* ReadImage(PDEImage image, const ASFixedMatrix* matrix, const pagemodel::PDFGraphicState* state,
                                ASFixed fillAlpha, ASFixed strokeAlpha, pagemodel::PDFClipContainer* clip,
                                bool opaqueAllowed, const ImageReadContext& context);

// The object that shows a record (see ReadImage); null without a record.
pagemodel::PDFObject* MakeImageObject(PDF_IMAGE_DATA* record, const ASFixedMatrix* matrix,
                                      const pagemodel::PDFGraphicState* state, ASFixed fillAlpha, ASFixed strokeAlpha,
                                      bool interpolate, pagemodel::PDFClipContainer* clip, bool opaqueAllowed);

}  // namespace engine
