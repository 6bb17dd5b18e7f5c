// Name-tree lookups compare the stored key bytes exactly: two keys that
// decode to the same text in different encodings are different keys.
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>

#include "document_internal.h"
#include "pdfl/atoms.h"
#include "pdfl/errors.h"

using pdfl::internal::HandleOf;
using pdfl::internal::NameIndex;
using pdfl::internal::ToCosObj;

// Every key of a tree with the value a search finds for it: the first
// entry of the key in search order. A document's trees are indexed on
// their first lookup, since a book looks up a destination per link and a
// tree may hold tens of thousands of them.
struct pdfl::internal::NameIndex {
  QPDFObjectHandle root;
  std::unordered_map<std::string, QPDFObjectHandle> values;
  // Instead of values, in a copy of the document: the table the copies
  // share, the tree being the same in each.
  std::shared_ptr<const pdfl::internal::SharedNameIndex> shared;
  // False when reading the tree failed part way: such a tree is searched at
  // each lookup, which finds what lies before the damage as it always did.
  bool complete = false;
};

namespace {

constexpr int kMaxDepth = 64;

// Visits the tree's entries in the order a search meets them: a node's own
// /Names pairs, then its kids in turn, each node once. `visit` returns true
// to stop. Limits only narrow a search; broken limits never hide a key, so
// they are not read. The nodes are read alone where the document can (core
// may be null): a tree is walked once, to index it.
template <typename Visit>
bool Walk(DocCore* core, QPDFObjectHandle node, int depth, std::set<QPDFObjGen>& seen, Visit& visit) {
  if (depth > kMaxDepth) return false;
  if (node.isIndirect() && !seen.insert(node.getObjGen()).second) return false;
  if (core && depth > 0) node = pdfl::internal::ReadAlone(*core, node);
  if (!node.isDictionary()) return false;
  QPDFObjectHandle names = node.getKey("/Names");
  if (names.isArray()) {
    const int n = names.getArrayNItems();
    for (int i = 0; i + 1 < n; i += 2) {
      QPDFObjectHandle k = names.getArrayItem(i);
      if (k.isString() && visit(k.getStringValue(), i, names)) return true;
    }
  }
  QPDFObjectHandle kids = node.getKey("/Kids");
  if (kids.isArray()) {
    for (QPDFObjectHandle kid : kids.aitems())
      if (Walk(core, kid, depth + 1, seen, visit)) return true;
  }
  return false;
}

std::shared_ptr<const NameIndex> IndexOf(DocCore& core, QPDFObjectHandle root) {
  std::lock_guard<std::mutex> guard(core.nameIndexLock);
  for (const std::shared_ptr<const NameIndex>& index : core.nameIndexes)
    if (index->root.isSameObjectAs(root)) return index;
  auto index = std::make_shared<NameIndex>();
  index->root = root;
  // Each copy of a book would otherwise hold the whole tree of its
  // destinations (tens of thousands of objects), read from the same file.
  std::unique_lock<std::mutex> shareGuard;
  const bool share = core.source && root.isIndirect();
  if (share) {
    shareGuard = std::unique_lock<std::mutex>(core.source->nameIndexLock);
    const auto found = core.source->nameIndexes.find(root.getObjGen());
    if (found != core.source->nameIndexes.end()) {
      index->shared = found->second;
      index->complete = true;
      core.nameIndexes.push_back(index);
      return index;
    }
  }
  std::set<QPDFObjGen> seen;
  auto add = [&index](const std::string& key, int at, QPDFObjectHandle& names) {
    if (index->values.find(key) == index->values.end()) index->values.emplace(key, names.getArrayItem(at + 1));
    return false;
  };
  try {
    Walk(&core, root, 0, seen, add);
    index->complete = true;
  } catch (...) {
    index->values.clear();
  }
  if (share && index->complete) {
    // Shared only when every value is a reference, which each copy resolves
    // in its own reading of the file.
    auto table = std::make_shared<pdfl::internal::SharedNameIndex>();
    bool references = true;
    for (const auto& [key, value] : index->values) {
      if (!value.isIndirect()) {
        references = false;
        break;
      }
      table->emplace(key, value.getObjGen());
    }
    if (references) {
      core.source->nameIndexes.emplace(root.getObjGen(), table);
      index->shared = std::move(table);
      index->values = {};
    }
  }
  core.nameIndexes.push_back(index);
  return index;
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
  const QPDFObjectHandle root = HandleOf(tree.root);
  const std::string wanted(key, static_cast<std::size_t>(keyLength));
  if (DocCore* core = pdfl::internal::DocumentOf(root)) {
    const std::shared_ptr<const NameIndex> index = IndexOf(*core, root);
    // A value (a destination) serves the link that looks it up.
    if (index->shared) {
      const auto found = index->shared->find(wanted);
      return found == index->shared->end()
                 ? CosNewNull()
                 : ToCosObj(pdfl::internal::ReadAlone(*core, core->qpdf->getObject(found->second)));
    }
    if (index->complete) {
      auto found = index->values.find(wanted);
      return found == index->values.end() ? CosNewNull() : ToCosObj(pdfl::internal::ReadAlone(*core, found->second));
    }
  }
  std::set<QPDFObjGen> seen;
  QPDFObjectHandle out;
  auto match = [&](const std::string& k, int at, QPDFObjectHandle& names) {
    if (k != wanted) return false;
    out = names.getArrayItem(at + 1);
    return true;
  };
  return Walk(nullptr, root, 0, seen, match) ? ToCosObj(out) : CosNewNull();
}
