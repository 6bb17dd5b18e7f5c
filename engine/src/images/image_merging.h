// Joining strips of one picture that a PDF stores as separate images.
#pragma once

#include "common/image_records.h"
#include "pagemodel/domain.h"

namespace engine {

// Joins upright images that lie edge to edge at the same scale, first side
// by side, then top to bottom; the first strip's object shows the joined
// picture and the others are deleted. False when the page has no objects.
bool MergeAdjacentImages(pagemodel::PDFObjectDomain& domain, ImageRecordStore& store);

}  // namespace engine
