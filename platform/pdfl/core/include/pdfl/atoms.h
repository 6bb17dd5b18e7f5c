// Atoms: names interned once per process, compared as integers.
#pragma once

#include "pdfl/types.h"

ASAtom ASAtomFromString(const char* name);
// The atom's name; "" for ASAtomNull or an unknown atom. Stays valid for the process.
const char* ASAtomGetString(ASAtom atom);
ASBool ASAtomExistsForString(const char* name);
