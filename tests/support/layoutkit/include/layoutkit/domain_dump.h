// A deterministic text dump of a domain tree, one object a line, nested
// domains and table cells indented, for comparing page models in tests.
//
//   domain box 0 0 12240 15840 page-root
//     [0] text "Hi" origin 100 200 size 240 box 100 8 340 248 next [1]
//     [1] shape paint 2 segments 1 box 0 0 50 50 fill 0x0000ff
//     [2] table rows 1 cells 1 box ...
//       cell 0 0 span 1 1
//         domain ...
#pragma once

#include <string>

#include "pagemodel/domain.h"

namespace layoutkit {

std::string DumpDomain(const pagemodel::PDFObjectDomain& domain);

}  // namespace layoutkit
