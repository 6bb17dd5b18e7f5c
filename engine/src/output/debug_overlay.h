// Debug drawings of the page model over a written page, through the writer
// interface: outlined quads in fixed colours, behind the switches of
// DebugFlags (conversion.h).
#pragma once

#include "engine/conversion.h"
#include "pagemodel/domain.h"
#include "sink/msword_writer.h"

namespace engine {

// A closed outline through the four points, translucent, filled with the
// colour and stroked with its inverse.
void DrawHighlightQuad(MSWordWriter* writer, const pagemodel::POINT quad[4], int colour);

// Every part of the domain's model whose switch is set (see DebugFlags).
void DrawDebugOverlay(MSWordWriter* writer, pagemodel::PDFObjectDomain* domain, const DebugFlags& flags);

}  // namespace engine
