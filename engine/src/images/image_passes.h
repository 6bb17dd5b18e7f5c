// The image passes of the page analysis: pictures made upright, unmirrored
// and sharp enough for their displayed size, and pictures cropped to their
// clip rectangle.
#pragma once

#include "common/image_records.h"
#include "pagemodel/domain.h"
#include "pagemodel/image.h"

namespace engine {

// Upscaling of small pictures stops at this factor, and at this many pixels
// a side for a picture that would be worked on for its resolution only.
constexpr int kMaxUpscale = 16;
constexpr int kMaxUpscaledSide = 2048;

// Turns every image of the page domain (already in twips) upright and
// unmirrored, and upscales pictures stretched over a large area. pageScale
// is the page's twips scale.
void NormalizePageImages(pagemodel::PDFObjectDomain& domain, ImageRecordStore& store, double pageScale);

// Crops an upright image to the part of its box (twips) inside clip
// (twips), then clamps its quad into clip. Returns the image.
pagemodel::PDFImage* CropImageToRect(pagemodel::PDFImage* image, const pagemodel::RECT& box,
                                     const pagemodel::RECT& clip, ImageRecordStore& store);

// Gives the image a record with new pixels: in place when the image is the
// record's only user, else through a copy joined to the store.
void ReplaceImagePixels(pagemodel::PDFImage* image, const imagekit::Image& pixels, std::vector<std::uint8_t> bytes,
                        ImageRecordStore& store);

}  // namespace engine
