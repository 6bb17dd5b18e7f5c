// Fonts made in a document over a font program the caller holds.
#pragma once

#include <string>

#include "pdfl/cos.h"
#include "pdfl/pde.h"
#include "pdfl/sys_font.h"

// A composite font over a TrueType program, made in the document: a Type0
// font with the attributes' name and encoding over one CIDFontType2
// descendant whose CIDs are the program's glyph numbers (firstChar to
// lastChar), its widths read from the program, its descriptor from the
// attributes, and the program itself as FontFile2 when `program` is not
// empty. Raises pdErrBadFont for a program that cannot be read or a range
// outside it, genErrBadParm without a document.
PDEFont PDEFontCreateInCosDoc(CosDoc doc, const PDEFontAttrs* attrs, ASInt32 firstChar, ASInt32 lastChar,
                              const std::string& program);

// Ends the caller's reference to a font it created.
void PDERelease(PDEFont font);
