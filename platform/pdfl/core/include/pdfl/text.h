// Library texts (ASText), path names and the file system handle.
#pragma once

#include <string>

#include "pdfl/types.h"

enum ASUnicodeFormat { kUTF16BigEndian = 0, kUTF16HostEndian = 1, kUTF8 = 2 };

struct ASTextRec;
using ASText = ASTextRec*;

ASText ASTextNew();
// text: NUL-terminated UTF-16 in the given format (kUTF8: NUL-terminated bytes).
ASText ASTextFromUnicode(const void* text, ASUnicodeFormat format);
void ASTextDestroy(ASText text);
std::u16string ASTextGetUnicodeString(ASText text);

struct ASFileSysRec;
using ASFileSys = ASFileSysRec*;
// The one file system: the operating system's.
ASFileSys ASGetDefaultFileSys();

struct ASPathNameRec;
using ASPathName = ASPathNameRec*;

// pathSpecType "DIPathWithASText" takes an ASText, "Cstring" a UTF-8 C string.
// Unknown types and empty paths give null.
ASPathName ASFileSysCreatePathName(ASFileSys fileSys, ASAtom pathSpecType, const void* pathSpec,
                                   const void* mustBeZero);
void ASFileSysReleasePathName(ASFileSys fileSys, ASPathName path);
// The UTF-8 path of a path name ("" for null).
std::string ASPathNameGetPath(ASPathName path);
