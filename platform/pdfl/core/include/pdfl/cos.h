// Cos objects: the PDF file's objects as value types. A CosObj is a cheap
// copy of a reference to one object of an open document (or a null object).
#pragma once

#include <string>

#include "pdfl/fixed.h"
#include "pdfl/types.h"

enum CosType : ASInt32 {
  CosNull = 0,
  CosInteger = 1,
  CosFixed = 2,
  CosBoolean = 3,
  CosName = 4,
  CosString = 5,
  CosDict = 6,
  CosArray = 7,
  CosStream = 8,
};

namespace pdfl::internal {
struct CosAccess;
}

class CosObj {
 public:
  CosObj() noexcept;
  CosObj(const CosObj& other) noexcept;
  CosObj(CosObj&& other) noexcept;
  CosObj& operator=(const CosObj& other) noexcept;
  CosObj& operator=(CosObj&& other) noexcept;
  ~CosObj();

 private:
  friend struct pdfl::internal::CosAccess;
  // The library's object reference (one shared pointer), kept in place so
  // that copies cost no allocation.
  alignas(void*) unsigned char storage_[2 * sizeof(void*)];
};

struct CosDocRec;
using CosDoc = CosDocRec*;

CosObj CosNewNull();
CosType CosObjGetType(CosObj obj);
// Same object: equal indirect references, or the same direct object.
ASBool CosObjEqual(CosObj a, CosObj b);
// Object number of an indirect object, 0 for a direct one.
ASInt32 CosObjGetID(CosObj obj);

// Numbers. A value of another type raises cosErrExpectedType.
ASInt32 CosIntegerValue(CosObj obj);
ASFixed CosFixedValue(CosObj obj);
double CosFloatValue(CosObj obj);
ASBool CosNumberIsWithinASFixedRange(CosObj obj);
ASBool CosBooleanValue(CosObj obj);
ASAtom CosNameValue(CosObj obj);
// The string's bytes exactly as stored (after decryption).
std::string CosStringValue(CosObj obj);

// Dictionaries (and the dictionaries of streams). A missing key gives the null object.
CosObj CosDictGet(CosObj dict, ASAtom key);
CosObj CosDictGetKeyString(CosObj dict, const char* key);
ASBool CosDictKnown(CosObj dict, ASAtom key);

ASInt32 CosArrayLength(CosObj array);
// An index outside the array gives the null object.
CosObj CosArrayGet(CosObj array, ASInt32 index);

CosObj CosStreamDict(CosObj stream);

// Calls proc for each entry: dictionaries give (name key, value), arrays
// (null, element). proc returning false stops; returns false then.
using CosObjEnumProc = ASBool (*)(CosObj key, CosObj value, void* clientData);
ASBool CosObjEnum(CosObj obj, CosObjEnumProc proc, void* clientData);

CosObj CosDocGetRoot(CosDoc doc);
// The highest object number the document uses (its object count when the
// numbers run without gaps): what an open copy of the document costs in
// memory grows with it. 0 without a document.
ASInt32 CosDocGetObjCount(CosDoc doc);

// Streams read whole, decoded by the general filters (filtered) or as stored.
enum CosStreamOpenMode { cosOpenFiltered = 0, cosOpenUnfiltered = 1 };
struct ASStmRec;
using ASStm = ASStmRec*;
ASStm CosStreamOpenStm(CosObj stream, CosStreamOpenMode mode);
// The stream's bytes at once; raises cosErrExpectedType for a non-stream,
// fileErrRead when the data cannot be read.
std::string CosStreamData(CosObj stream, CosStreamOpenMode mode = cosOpenFiltered);
// Reads up to itemSize × nItems bytes; returns the number of whole items read.
ASSize_t ASStmRead(void* ptr, ASSize_t itemSize, ASSize_t nItems, ASStm stm);
void ASStmClose(ASStm stm);
