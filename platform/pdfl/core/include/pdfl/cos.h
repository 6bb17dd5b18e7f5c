// Cos objects: the PDF file's objects as value types. A CosObj is a cheap
// copy of a reference to one object of an open document (or a null object).
#pragma once

#include <qpdf/QPDFObjectHandle.hh>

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

class CosObj {
 public:
  CosObj() = default;
  explicit CosObj(QPDFObjectHandle handle) : handle_(std::move(handle)) {}
  QPDFObjectHandle Handle() const { return handle_; }

 private:
  QPDFObjectHandle handle_;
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

// Streams read whole, decoded by the general filters (filtered) or as stored.
enum CosStreamOpenMode { cosOpenFiltered = 0, cosOpenUnfiltered = 1 };
struct ASStmRec;
using ASStm = ASStmRec*;
ASStm CosStreamOpenStm(CosObj stream, CosStreamOpenMode mode);
// Reads up to itemSize × nItems bytes; returns the number of whole items read.
ASSize_t ASStmRead(void* ptr, ASSize_t itemSize, ASSize_t nItems, ASStm stm);
void ASStmClose(ASStm stm);
