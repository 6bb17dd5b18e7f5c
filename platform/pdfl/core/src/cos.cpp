/*
 * Gives C-style read access to PDF objects by keeping a qpdf handle inside each CosObj and passing
 * every question on to qpdf. CosDocGetRoot is the way in from a document; dictionary and array
 * lookups then lead from object to object, each result wrapped again by ToCosObj. Value getters
 * and the stream functions raise cosErrExpectedType on the wrong type, while dictionary and array
 * lookups answer null or 0, so a chain of lookups through absent entries ends in null. Stream
 * bytes are copied out whole, and an ASStm reads from that copy.
 */
#include "pdfl/cos.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include <qpdf/QPDFXRefEntry.hh>

#include "document_internal.h"
#include "pdfl/atoms.h"
#include "pdfl/errors.h"
#include "unpacked_objects.h"

using pdfl::internal::CosAccess;
using pdfl::internal::ToCosObj;

// The constructors below build the handle inside storage_ with placement new, so a handle that
// outgrew it would overwrite its neighbours; this stops the build instead.
static_assert(sizeof(QPDFObjectHandle) <= sizeof(CosObj) && alignof(QPDFObjectHandle) <= alignof(CosObj),
              "CosObj must hold a QPDFObjectHandle in place");

// Holds an uninitialized handle, not a PDF null: CosObjGetType reports CosNull for both, yet
// CosObjEqual finds them different.
CosObj::CosObj() noexcept { new (storage_) QPDFObjectHandle(); }
CosObj::CosObj(const CosObj& other) noexcept { new (storage_) QPDFObjectHandle(CosAccess::Handle(other)); }
CosObj::CosObj(CosObj&& other) noexcept { new (storage_) QPDFObjectHandle(std::move(CosAccess::Handle(other))); }
CosObj& CosObj::operator=(const CosObj& other) noexcept {
  // A live handle is already there, so it is assigned to; a second placement new would skip its
  // destructor and leak its reference.
  CosAccess::Handle(*this) = CosAccess::Handle(other);
  return *this;
}
CosObj& CosObj::operator=(CosObj&& other) noexcept {
  CosAccess::Handle(*this) = std::move(CosAccess::Handle(other));
  return *this;
}
// The handle was made by placement new, so its destructor has to be called by hand.
CosObj::~CosObj() { CosAccess::Handle(*this).~QPDFObjectHandle(); }

namespace {

QPDFObjectHandle H(const CosObj& obj) { return pdfl::internal::HandleOf(obj); }

void RequireNumber(const CosObj& obj) {
  if (!H(obj).isNumber()) ASRaise(cosErrExpectedType);
}

}  // namespace

CosObj CosNewNull() { return ToCosObj(QPDFObjectHandle::newNull()); }

CosType CosObjGetType(CosObj obj) {
  QPDFObjectHandle h = H(obj);
  if (!h.isInitialized()) return CosNull;
  // Asking the type of an indirect object can make qpdf read it from the file, which may throw.
  try {
    if (h.isInteger()) return CosInteger;
    if (h.isReal()) return CosFixed;
    if (h.isBool()) return CosBoolean;
    if (h.isName()) return CosName;
    if (h.isString()) return CosString;
    if (h.isStream()) return CosStream;
    if (h.isDictionary()) return CosDict;
    if (h.isArray()) return CosArray;
  } catch (...) {
    pdfl::RethrowAsPdflError(cosErrInvalidObj);
  }
  return CosNull;
}

// Compares identity, not value: indirect objects match by object and generation number without
// being read, and two direct integers 5 made separately are unequal.
ASBool CosObjEqual(CosObj a, CosObj b) {
  QPDFObjectHandle x = H(a);
  QPDFObjectHandle y = H(b);
  if (!x.isInitialized() || !y.isInitialized()) return x.isInitialized() == y.isInitialized();
  if (x.isIndirect() || y.isIndirect()) return x.isIndirect() && y.isIndirect() && x.getObjGen() == y.getObjGen();
  return x.isSameObjectAs(y);
}

// 0 stands for a direct object, as PDF numbers its usable objects from 1.
ASInt32 CosObjGetID(CosObj obj) {
  QPDFObjectHandle h = H(obj);
  return h.isInitialized() && h.isIndirect() ? h.getObjectID() : 0;
}

// Out-of-range values stick at the nearest limit and reals lose their fraction towards zero:
// 3000000000 gives 2147483647, -2.7 gives -2.
ASInt32 CosIntegerValue(CosObj obj) {
  RequireNumber(obj);
  if (H(obj).isInteger()) {
    const long long v = H(obj).getIntValue();
    return static_cast<ASInt32>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
  }
  const double v = H(obj).getNumericValue();
  // NaN would pass through the clamp, and casting it to an integer is undefined.
  if (std::isnan(v)) return 0;
  return static_cast<ASInt32>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

ASFixed CosFixedValue(CosObj obj) {
  RequireNumber(obj);
  return FloatToASFixed(H(obj).getNumericValue());
}

double CosFloatValue(CosObj obj) {
  RequireNumber(obj);
  return H(obj).getNumericValue();
}

// The upper bound is exclusive: with 16 fraction bits, 32768 would need 2^31, one more than a
// signed 32-bit value holds.
ASBool CosNumberIsWithinASFixedRange(CosObj obj) {
  if (!H(obj).isNumber()) return false;
  const double v = H(obj).getNumericValue();
  return v >= -32768.0 && v < 32768.0;
}

ASBool CosBooleanValue(CosObj obj) {
  if (!H(obj).isBool()) ASRaise(cosErrExpectedType);
  return H(obj).getBoolValue();
}

ASAtom CosNameValue(CosObj obj) {
  if (!H(obj).isName()) ASRaise(cosErrExpectedType);
  // Names are stored with their slash.
  return ASAtomFromString(H(obj).getName().c_str() + 1);
}

std::string CosStringValue(CosObj obj) {
  if (!H(obj).isString()) ASRaise(cosErrExpectedType);
  return H(obj).getStringValue();
}

// The key comes without its slash. A stream is looked up through its dictionary.
CosObj CosDictGetKeyString(CosObj dict, const char* key) {
  QPDFObjectHandle d = H(dict);
  if (!d.isInitialized()) return CosNewNull();
  if (d.isStream()) d = d.getDict();
  if (!d.isDictionary() || !key) return CosNewNull();
  return ToCosObj(d.getKey(std::string("/") + key));
}

CosObj CosDictGet(CosObj dict, ASAtom key) { return CosDictGetKeyString(dict, ASAtomGetString(key)); }

// A key whose value is null counts as absent, as PDF treats it.
ASBool CosDictKnown(CosObj dict, ASAtom key) { return CosObjGetType(CosDictGet(dict, key)) != CosNull; }

ASInt32 CosArrayLength(CosObj array) {
  if (!H(array).isArray()) return 0;
  return H(array).getArrayNItems();
}

CosObj CosArrayGet(CosObj array, ASInt32 index) {
  if (!H(array).isArray() || index < 0 || index >= H(array).getArrayNItems()) return CosNewNull();
  return ToCosObj(H(array).getArrayItem(index));
}

CosObj CosStreamDict(CosObj stream) {
  if (!H(stream).isStream()) ASRaise(cosErrExpectedType);
  return ToCosObj(H(stream).getDict());
}

// Returns false only when proc stopped the walk by returning false; scalars and a null proc give
// true. Dictionary keys come in sorted order, and array items come with a null key.
ASBool CosObjEnum(CosObj obj, CosObjEnumProc proc, void* clientData) {
  if (!proc) return true;
  QPDFObjectHandle h = H(obj);
  if (h.isStream()) h = h.getDict();
  if (h.isDictionary()) {
    for (const std::string& key : h.getKeys()) {
      if (!proc(ToCosObj(QPDFObjectHandle::newName(key)), ToCosObj(h.getKey(key)), clientData)) return false;
    }
  } else if (h.isArray()) {
    for (QPDFObjectHandle item : h.aitems()) {
      if (!proc(CosNewNull(), ToCosObj(item), clientData)) return false;
    }
  }
  return true;
}

CosObj CosDocGetRoot(CosDoc doc) {
  if (!doc || !doc->core || !doc->core->qpdf) return CosNewNull();
  return ToCosObj(doc->core->qpdf->getRoot());
}

ASInt32 CosDocGetObjCount(CosDoc doc) {
  if (!doc || !doc->core || !doc->core->qpdf) return 0;
  // From the cross-reference table: qpdf's own count first resolves every
  // object of the file, the very memory the count is asked to foresee. A
  // view of unpacked objects adds its own table's object after the file's.
  if (doc->core->unpacked) return static_cast<ASInt32>(doc->core->unpacked->plain.size()) - 1;
  const std::map<QPDFObjGen, QPDFXRefEntry> table = doc->core->qpdf->getXRefTable();
  // The highest object number, not the number of entries: objects 1, 2 and 9 give 9. The map is
  // ordered by object number first, so its last key has it.
  return table.empty() ? 0 : table.rbegin()->first.getObj();
}

struct ASStmRec {
  std::string data;
  std::size_t position = 0;
};

// cosOpenUnfiltered gives the bytes still encoded by the stream's filters; any other mode decodes
// them. Filters beyond qpdf's generalized level, such as DCTDecode, make the decoding call throw.
std::string CosStreamData(CosObj stream, CosStreamOpenMode mode) {
  if (!H(stream).isStream()) ASRaise(cosErrExpectedType);
  try {
    std::shared_ptr<Buffer> buffer = mode == cosOpenUnfiltered ? H(stream).getRawStreamData()
                                                               : H(stream).getStreamData(qpdf_dl_generalized);
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
  } catch (...) {
    pdfl::RethrowAsPdflError(fileErrRead);
  }
}

ASStm CosStreamOpenStm(CosObj stream, CosStreamOpenMode mode) {
  // Held by unique_ptr so that a raise from CosStreamData frees the record; afterwards the caller
  // owns it and must hand it to ASStmClose.
  auto stm = std::make_unique<ASStmRec>();
  stm->data = CosStreamData(stream, mode);
  return stm.release();
}

ASSize_t ASStmRead(void* ptr, ASSize_t itemSize, ASSize_t nItems, ASStm stm) {
  if (!stm || !ptr || itemSize == 0) return 0;
  // Counts whole items only: with 10 bytes left and itemSize 4, two items are read and 2 bytes
  // stay unread. Dividing first also keeps items * itemSize within the remaining data, so position
  // never passes the end.
  const std::size_t available = (stm->data.size() - stm->position) / itemSize;
  const std::size_t items = std::min(available, nItems);
  std::memcpy(ptr, stm->data.data() + stm->position, items * itemSize);
  stm->position += items * itemSize;
  return items;
}

void ASStmClose(ASStm stm) { delete stm; }
