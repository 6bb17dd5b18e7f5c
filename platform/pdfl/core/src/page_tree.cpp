// The document's pages in order, found without making qpdf resolve them.
// qpdf resolves an object kept in an object stream together with every other
// object of that stream, and a book spreads its pages over nearly all of its
// streams: asking each page for its type at opening would parse the whole
// file (a hundred megabytes for a thousand-page manual) in every copy of the
// document, before a page is read. Here the page-tree dictionaries are
// parsed on their own from the decoded streams, and the pages are resolved
// by qpdf only when they are used. A tree that is not plainly well formed is
// left to qpdf's own walk, which repairs what it can.
#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <qpdf/QPDFXRefEntry.hh>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "document_internal.h"

namespace pdfl::internal {
namespace {

// Reads objects by number with their references left unresolved; an object
// in an object stream is parsed alone, from the stream decoded last.
class LoneObjectReader {
 public:
  explicit LoneObjectReader(QPDF& qpdf) : qpdf_(qpdf), xref_(qpdf.getXRefTable()) {}

  // Null when the object cannot be read this way.
  std::optional<QPDFObjectHandle> Read(QPDFObjGen object) {
    const auto entry = xref_.find(object);
    if (entry == xref_.end()) return std::nullopt;
    // A plain object is parsed alone by qpdf too.
    if (entry->second.getType() == 1) return qpdf_.getObject(object);
    if (entry->second.getType() != 2 || object.getGen() != 0) return std::nullopt;
    if (!Decode(entry->second.getObjStreamNumber())) return std::nullopt;
    const int index = entry->second.getObjStreamIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= offsets_.size()) return std::nullopt;
    if (offsets_[static_cast<std::size_t>(index)].first != object.getObj()) return std::nullopt;
    auto input = std::make_shared<BufferInputSource>("page tree", data_.get());
    input->seek(first_ + offsets_[static_cast<std::size_t>(index)].second, SEEK_SET);
    QPDFTokenizer tokenizer;
    bool empty = false;
    QPDFObjectHandle parsed = QPDFObjectHandle::parse(input, "page tree", tokenizer, empty, nullptr, &qpdf_);
    if (empty) return std::nullopt;
    return parsed;
  }

 private:
  bool Decode(int number) {
    if (number == stream_) return data_ != nullptr;
    stream_ = number;
    data_.reset();
    offsets_.clear();
    QPDFObjectHandle stream = qpdf_.getObject(number, 0);
    if (!stream.isStream()) return false;
    QPDFObjectHandle dict = stream.getDict();
    if (!dict.getKey("/N").isInteger() || !dict.getKey("/First").isInteger()) return false;
    const long long count = dict.getKey("/N").getIntValue();
    first_ = dict.getKey("/First").getIntValue();
    std::shared_ptr<Buffer> data = stream.getStreamData(qpdf_dl_generalized);
    if (count < 0 || first_ < 0 || static_cast<unsigned long long>(first_) > data->getSize()) return false;
    // The header: pairs of object number and offset after /First.
    const auto* bytes = reinterpret_cast<const char*>(data->getBuffer());
    std::size_t at = 0;
    const auto number_at = [&](long long* value) {
      while (at < static_cast<std::size_t>(first_) && (bytes[at] == ' ' || bytes[at] == '\n' || bytes[at] == '\r' ||
                                                       bytes[at] == '\t' || bytes[at] == '\f' || bytes[at] == '\0'))
        ++at;
      if (at >= static_cast<std::size_t>(first_) || bytes[at] < '0' || bytes[at] > '9') return false;
      *value = 0;
      while (at < static_cast<std::size_t>(first_) && bytes[at] >= '0' && bytes[at] <= '9') {
        if (*value > (1LL << 40)) return false;
        *value = *value * 10 + (bytes[at++] - '0');
      }
      return true;
    };
    for (long long i = 0; i < count; ++i) {
      long long object = 0, offset = 0;
      if (!number_at(&object) || !number_at(&offset)) return false;
      if (static_cast<unsigned long long>(first_ + offset) >= data->getSize()) return false;
      offsets_.emplace_back(static_cast<int>(object), offset);
    }
    data_ = std::move(data);
    return true;
  }

  QPDF& qpdf_;
  const std::map<QPDFObjGen, QPDFXRefEntry> xref_;
  int stream_ = 0;
  std::shared_ptr<Buffer> data_;
  long long first_ = 0;
  std::vector<std::pair<int, long long>> offsets_;  // object number, offset from first_
};

constexpr int kDeepestTree = 64;

// Adds the pages below node to pages; false when the tree is not plainly
// well formed there. boxAbove: a node above has a /MediaBox its pages inherit.
bool AddPages(LoneObjectReader& reader, QPDFObjectHandle node, bool boxAbove, int depth, std::set<QPDFObjGen>* seen,
              std::vector<QPDFObjectHandle>* pages) {
  if (depth > kDeepestTree || !node.isDictionary() || !node.getKey("/Type").isNameAndEquals("/Pages")) return false;
  QPDFObjectHandle kids = node.getKey("/Kids");
  if (!kids.isArray()) return false;
  boxAbove = boxAbove || node.hasKey("/MediaBox");
  for (int i = 0, n = kids.getArrayNItems(); i < n; ++i) {
    QPDFObjectHandle kid = kids.getArrayItem(i);
    if (!kid.isIndirect() || !seen->insert(kid.getObjGen()).second) return false;
    std::optional<QPDFObjectHandle> read = reader.Read(kid.getObjGen());
    if (!read || !read->isDictionary()) return false;
    if (read->hasKey("/Kids")) {
      if (!AddPages(reader, *read, boxAbove, depth + 1, seen, pages)) return false;
    } else {
      if (!read->getKey("/Type").isNameAndEquals("/Page")) return false;
      if (!boxAbove && !read->hasKey("/MediaBox")) return false;
      pages->push_back(kid);
    }
  }
  return true;
}

// The pages of a plainly well-formed tree, or nothing.
std::vector<QPDFObjectHandle> ReadPlainPageTree(QPDF& qpdf) {
  std::vector<QPDFObjectHandle> pages;
  try {
    QPDFObjectHandle root = qpdf.getRoot().getKey("/Pages");
    if (!root.isIndirect()) return {};
    LoneObjectReader reader(qpdf);
    std::optional<QPDFObjectHandle> node = reader.Read(root.getObjGen());
    std::set<QPDFObjGen> seen{root.getObjGen()};
    if (!node || !AddPages(reader, *node, false, 0, &seen, &pages)) return {};
  } catch (...) {
    return {};
  }
  return pages;
}

}  // namespace

std::vector<QPDFObjectHandle> ReadPageList(QPDF& qpdf, bool* plain) {
  std::vector<QPDFObjectHandle> pages = ReadPlainPageTree(qpdf);
  *plain = !pages.empty();
  if (*plain) return pages;
  for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(qpdf).getAllPages()) pages.push_back(page.getObjectHandle());
  return pages;
}

}  // namespace pdfl::internal
