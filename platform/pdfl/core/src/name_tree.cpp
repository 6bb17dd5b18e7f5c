// Name-tree lookups compare the stored key bytes exactly: two keys that
// decode to the same text in different encodings are different keys.
#include <set>
#include <string>

#include "document_internal.h"
#include "pdfl/atoms.h"
#include "pdfl/errors.h"

using pdfl::internal::HandleOf;
using pdfl::internal::ToCosObj;

namespace {

constexpr int kMaxDepth = 64;

bool Lookup(QPDFObjectHandle node, const std::string& key, int depth, std::set<QPDFObjGen>& seen,
            QPDFObjectHandle& out) {
  if (!node.isDictionary() || depth > kMaxDepth) return false;
  if (node.isIndirect() && !seen.insert(node.getObjGen()).second) return false;
  QPDFObjectHandle names = node.getKey("/Names");
  if (names.isArray()) {
    const int n = names.getArrayNItems();
    for (int i = 0; i + 1 < n; i += 2) {
      QPDFObjectHandle k = names.getArrayItem(i);
      if (k.isString() && k.getStringValue() == key) {
        out = names.getArrayItem(i + 1);
        return true;
      }
    }
  }
  QPDFObjectHandle kids = node.getKey("/Kids");
  if (kids.isArray()) {
    for (QPDFObjectHandle kid : kids.aitems()) {
      // Limits only narrow the search; broken limits never hide a key.
      if (Lookup(kid, key, depth + 1, seen, out)) return true;
    }
  }
  return false;
}

}  // namespace

PDNameTree PDDocGetNameTree(PDDoc doc, ASAtom name) {
  if (!doc || !doc->core) ASRaise(genErrBadParm);
  QPDFObjectHandle names = doc->core->qpdf->getRoot().getKey("/Names");
  if (!names.isDictionary()) return PDNameTree{CosNewNull()};
  return PDNameTree{ToCosObj(names.getKey(std::string("/") + ASAtomGetString(name)))};
}

ASBool PDNameTreeIsValid(PDNameTree tree) {
  return HandleOf(tree.root).isInitialized() && HandleOf(tree.root).isDictionary();
}

CosObj PDNameTreeLookup(PDNameTree tree, const char* key, ASInt32 keyLength) {
  if (!PDNameTreeIsValid(tree) || !key || keyLength < 0) return CosNewNull();
  std::set<QPDFObjGen> seen;
  QPDFObjectHandle out;
  if (Lookup(HandleOf(tree.root), std::string(key, static_cast<std::size_t>(keyLength)), 0, seen, out))
    return ToCosObj(out);
  return CosNewNull();
}
