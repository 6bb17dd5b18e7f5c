/*
 * Reads qpdf objects without letting standard exceptions out: each reader checks the type first
 * and turns a failure into a null object, an empty string, the fallback or false. Since Get
 * accepts null objects and returns them in turn, lookups can be nested without a check at each
 * level.
 */
#include "object_access.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFExc.hh>

#include <cstdint>
#include <exception>

namespace pdfl::resources::internal {

QPDFObjectHandle Get(QPDFObjectHandle object, const char* key) {
  try {
    if (object.isStream()) object = object.getDict();
    if (object.isDictionary()) return object.getKey(key);
  } catch (const std::exception&) {
  }
  return QPDFObjectHandle::newNull();
}

std::string NameOf(QPDFObjectHandle object) {
  try {
    if (object.isName()) {
      std::string name = object.getName();
      // qpdf names carry their slash, so "/Type1" gives "Type1". The test for empty is needed
      // because substr(1) throws on an empty string.
      return name.empty() ? name : name.substr(1);
    }
  } catch (const std::exception&) {
  }
  return {};
}

bool IsNumber(QPDFObjectHandle object) {
  try {
    return object.isNumber();
  } catch (const std::exception&) {
    return false;
  }
}

double NumberOr(QPDFObjectHandle object, double fallback) {
  try {
    if (object.isNumber()) return object.getNumericValue();
  } catch (const std::exception&) {
  }
  return fallback;
}

bool DecodedStream(QPDFObjectHandle stream, std::string* out, std::size_t max_bytes) {
  out->clear();
  try {
    if (!stream.isStream()) return false;
    // Lossy image filters are beyond this decode level; qpdf throws for such streams and the
    // result is false.
    std::shared_ptr<Buffer> data = stream.getStreamData(qpdf_dl_generalized);
    if (!data) return true;
    // Longer data is cut to max_bytes and still counts as success.
    const std::size_t size = data->getSize() < max_bytes ? data->getSize() : max_bytes;
    out->assign(reinterpret_cast<const char*>(data->getBuffer()), size);
    return true;
  } catch (const std::exception&) {
    out->clear();
    return false;
  }
}

bool NumberArray(QPDFObjectHandle array, double* out, int count) {
  try {
    if (!array.isArray() || array.getArrayNItems() != count) return false;
    for (int i = 0; i < count; ++i) {
      QPDFObjectHandle item = array.getArrayItem(i);
      if (!item.isNumber()) return false;
      // Written as the items are read, so out may be partly filled when the result is false;
      // callers must use it only after true.
      out[i] = item.getNumericValue();
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace pdfl::resources::internal
