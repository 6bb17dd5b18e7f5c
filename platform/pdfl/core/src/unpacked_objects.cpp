#include "unpacked_objects.h"

#include "capped_sink.h"

#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <qpdf/QPDFXRefEntry.hh>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

namespace pdfl::internal {
namespace {

// What one object stream may inflate to, and all of them together; a stream
// past its share stays packed and is read as before, when it is used.
constexpr std::uint64_t kMaxStreamBytes = std::uint64_t{16} << 20;
constexpr std::uint64_t kMaxUnpackedBytes = std::uint64_t{256} << 20;

struct Entry {
  int type = 1;          // 1: at offset; 2: in an object stream that stays
  long long field2 = 0;  // offset, or the object stream's number
  long long field3 = 0;  // generation, or the place in the object stream
};

// The objects of one object stream, each as the bytes from its offset to the
// next one's; false when the stream is not plainly well formed, or when an
// object's bytes hold "stream" (a dictionary followed by that keyword reads
// as a stream object outside an object stream, and nothing else inside one).
bool ReadObjectStream(QPDF& qpdf, int number, std::uint64_t cap, std::vector<std::pair<int, std::string>>* objects) {
  QPDFObjectHandle stream = qpdf.getObject(number, 0);
  if (!stream.isStream()) return false;
  QPDFObjectHandle dict = stream.getDict();
  if (!dict.getKey("/N").isInteger() || !dict.getKey("/First").isInteger()) return false;
  const long long count = dict.getKey("/N").getIntValue();
  const long long first = dict.getKey("/First").getIntValue();
  // Decoded only up to the cap: a stream nothing uses may be a bomb that the
  // plain reading would never have inflated.
  std::string data;
  CappedSink<std::string> sink(data, cap);
  bool attempted = false;
  if (!stream.pipeStreamData(&sink, &attempted, 0, qpdf_dl_specialized, /*suppress_warnings=*/true) || !attempted)
    return false;
  const auto size = static_cast<long long>(data.size());
  if (count < 0 || first < 0 || first > size) return false;
  // The header is read with qpdf's tokens, as qpdf reads it.
  auto input = std::make_shared<BufferInputSource>("object stream", data);
  QPDFTokenizer tokenizer;
  std::vector<std::pair<int, long long>> header;  // object number, offset in data
  for (long long i = 0; i < count; ++i) {
    const QPDFTokenizer::Token object = tokenizer.readToken(input, "object stream", true);
    const QPDFTokenizer::Token offset = tokenizer.readToken(input, "object stream", true);
    if (!object.isInteger() || !offset.isInteger()) return false;
    const long long n = std::stoll(object.getValue()), at = std::stoll(offset.getValue());
    if (n <= 0 || n > (1LL << 30) || at < 0 || at >= size - first) return false;
    if (!header.empty() && first + at <= header.back().second) return false;
    header.emplace_back(static_cast<int>(n), first + at);
  }
  const char* bytes = data.data();
  for (std::size_t i = 0; i < header.size(); ++i) {
    const long long end = i + 1 < header.size() ? header[i + 1].second : size;
    std::string text(bytes + header[i].second, static_cast<std::size_t>(end - header[i].second));
    if (text.find("stream") != std::string::npos) return false;
    objects->emplace_back(header[i].first, std::move(text));
  }
  return true;
}

void AppendBigEndian(std::string* out, unsigned long long value, int width) {
  for (int i = width - 1; i >= 0; --i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// The file's bytes, then the unpacked objects.
class UnpackedView : public InputSource {
 public:
  UnpackedView(std::string name, FILE* file, long long fileSize, std::shared_ptr<const UnpackedObjects> objects)
      : name_(std::move(name)), file_(file), fileSize_(fileSize), objects_(std::move(objects)) {}
  ~UnpackedView() override { std::fclose(file_); }
  UnpackedView(const UnpackedView&) = delete;
  UnpackedView& operator=(const UnpackedView&) = delete;

  std::string const& getName() const override { return name_; }
  qpdf_offset_t tell() override { return at_; }
  void rewind() override { at_ = 0; }
  void unreadCh(char) override {
    if (at_ > 0) --at_;
  }

  void seek(qpdf_offset_t offset, int whence) override {
    switch (whence) {
      case SEEK_SET:
        at_ = offset;
        break;
      case SEEK_CUR:
        at_ += offset;
        break;
      case SEEK_END:
        at_ = End() + offset;
        break;
      default:
        throw std::logic_error("invalid seek");
    }
    if (at_ < 0) throw std::runtime_error(name_ + ": seek before the start of the file");
  }

  size_t read(char* buffer, size_t length) override {
    last_offset = at_;
    std::size_t done = 0;
    if (at_ < fileSize_) {
      if (filePosition_ != at_ && fseeko(file_, at_, SEEK_SET) != 0) throw std::runtime_error(name_ + ": cannot seek");
      const std::size_t wanted = static_cast<std::size_t>(std::min<long long>(fileSize_ - at_, length));
      done = std::fread(buffer, 1, wanted, file_);
      if (done < wanted && std::ferror(file_)) throw std::runtime_error(name_ + ": read error");
      at_ += static_cast<long long>(done);
      filePosition_ = at_;
      if (done < wanted) return done;
    }
    if (done < length && at_ >= fileSize_ && at_ < End()) {
      const std::string& tail = objects_->tail;
      const std::size_t from = static_cast<std::size_t>(at_ - fileSize_);
      const std::size_t more = std::min(length - done, tail.size() - from);
      std::memcpy(buffer + done, tail.data() + from, more);
      done += more;
      at_ += static_cast<long long>(more);
    }
    return done;
  }

  // Moves past the next end of line and the ones right after it; the offset
  // of the first, or of the end when there is none.
  qpdf_offset_t findAndSkipNextEOL() override {
    char chunk[4096];
    for (;;) {
      const qpdf_offset_t start = at_;
      const std::size_t got = read(chunk, sizeof chunk);
      if (got == 0) return at_;
      const char* end = std::find_if(chunk, chunk + got, [](char c) { return c == '\r' || c == '\n'; });
      if (end == chunk + got) continue;
      const qpdf_offset_t eol = start + (end - chunk);
      at_ = eol + 1;
      char c = 0;
      while (read(&c, 1) == 1) {
        if (c != '\r' && c != '\n') {
          unreadCh(c);
          break;
        }
      }
      return eol;
    }
  }

 private:
  long long End() const { return fileSize_ + static_cast<long long>(objects_->tail.size()); }

  const std::string name_;
  FILE* const file_;
  const long long fileSize_;
  const std::shared_ptr<const UnpackedObjects> objects_;
  long long at_ = 0;
  long long filePosition_ = 0;
};

}  // namespace

std::shared_ptr<const UnpackedObjects> UnpackObjectStreams(QPDF& qpdf, long long fileSize) {
  if (qpdf.isEncrypted() || qpdf.anyWarnings()) return nullptr;
  const std::map<QPDFObjGen, QPDFXRefEntry> table = qpdf.getXRefTable();
  std::map<int, Entry> entries;
  std::map<int, std::map<int, int>> inStreams;  // stream number: object number, place
  for (const auto& [object, entry] : table) {
    const int type = entry.getType();
    if (type != 1 && type != 2) return nullptr;
    Entry& e = entries[object.getObj()];
    if (e.field2 != 0) return nullptr;  // two generations of one number
    e.type = type;
    if (type == 1) {
      e.field2 = entry.getOffset();
      e.field3 = object.getGen();
      if (e.field2 <= 0 || e.field2 >= fileSize) return nullptr;
    } else {
      e.field2 = entry.getObjStreamNumber();
      e.field3 = entry.getObjStreamIndex();
      inStreams[entry.getObjStreamNumber()][object.getObj()] = entry.getObjStreamIndex();
    }
  }
  if (inStreams.empty() || entries.empty()) return nullptr;
  QPDFObjectHandle trailer = qpdf.getTrailer();
  if (!trailer.getKey("/Root").isIndirect()) return nullptr;

  auto unpacked = std::make_shared<UnpackedObjects>();
  std::string& tail = unpacked->tail;
  tail = "\n";
  bool any = false;
  for (const auto& [number, members] : inStreams) {
    if (tail.size() >= kMaxUnpackedBytes) break;
    std::vector<std::pair<int, std::string>> objects;
    try {
      if (!ReadObjectStream(qpdf, number, std::min(kMaxStreamBytes, kMaxUnpackedBytes - tail.size()), &objects))
        continue;
    } catch (...) {
      continue;  // qpdf reads it as before, with its own repairs
    }
    for (const auto& [object, text] : objects) {
      // Only what the table finds in this stream (a later update may have
      // replaced the object).
      if (members.find(object) == members.end()) continue;
      Entry& e = entries[object];
      e.type = 1;
      e.field2 = fileSize + static_cast<long long>(tail.size());
      e.field3 = 0;
      tail += std::to_string(object) + " 0 obj\n" + text + "\nendobj\n";
      any = true;
    }
  }
  if (!any) return nullptr;

  // A cross-reference stream of the whole file, which keeps the objects of
  // the streams that could not be unpacked where they are.
  const int last = entries.rbegin()->first;
  std::string index, rows;
  for (auto run = entries.begin(); run != entries.end();) {
    auto end = run;
    int next = run->first;
    while (end != entries.end() && end->first == next) {
      const Entry& e = end->second;
      rows.push_back(static_cast<char>(e.type));
      AppendBigEndian(&rows, static_cast<unsigned long long>(e.field2), 8);
      AppendBigEndian(&rows, static_cast<unsigned long long>(e.field3), 4);
      ++end;
      ++next;
    }
    index += std::to_string(run->first) + " " + std::to_string(next - run->first) + " ";
    run = end;
  }
  const long long xref = fileSize + static_cast<long long>(tail.size());
  tail += std::to_string(last + 1) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(last + 1) +
          " /W [1 8 4] /Index [" + index + "] /Length " + std::to_string(rows.size()) + " /Root " +
          trailer.getKey("/Root").unparse();
  for (const char* key : {"/Info", "/ID"})
    if (trailer.hasKey(key)) tail += std::string(" ") + key + " " + trailer.getKey(key).unparse();
  tail += " >>\nstream\n" + rows + "\nendstream\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  tail.shrink_to_fit();
  unpacked->plain.resize(static_cast<std::size_t>(last) + 1);
  for (const auto& [number, e] : entries)
    if (e.type == 1) unpacked->plain[static_cast<std::size_t>(number)] = {e.field2, static_cast<int>(e.field3)};
  return unpacked;
}

std::optional<QPDFObjectHandle> ReadAlone(QPDF& qpdf, const std::shared_ptr<InputSource>& view,
                                          const UnpackedObjects& objects, QPDFObjGen object) {
  const int number = object.getObj();
  if (number <= 0 || static_cast<std::size_t>(number) >= objects.plain.size()) return std::nullopt;
  const UnpackedObjects::Plain& at = objects.plain[static_cast<std::size_t>(number)];
  if (at.offset <= 0 || at.generation != object.getGen()) return std::nullopt;
  const std::string& name = view->getName();
  try {
    view->seek(at.offset, SEEK_SET);
    QPDFTokenizer tokenizer;
    const QPDFTokenizer::Token n = tokenizer.readToken(view, name, true);
    const QPDFTokenizer::Token g = tokenizer.readToken(view, name, true);
    const QPDFTokenizer::Token obj = tokenizer.readToken(view, name, true);
    if (!n.isInteger() || !g.isInteger() || !obj.isWord("obj") || n.getValue() != std::to_string(number) ||
        g.getValue() != std::to_string(object.getGen()))
      return std::nullopt;
    bool empty = false;
    QPDFObjectHandle parsed = QPDFObjectHandle::parse(view, name, tokenizer, empty, nullptr, &qpdf);
    // A stream, or anything qpdf would have to mend, is left to qpdf.
    if (empty || !tokenizer.readToken(view, name, true).isWord("endobj")) return std::nullopt;
    return parsed;
  } catch (...) {
    return std::nullopt;
  }
}

std::shared_ptr<InputSource> OpenUnpackedView(const std::string& name, FILE* file, long long fileSize,
                                              std::shared_ptr<const UnpackedObjects> objects) {
  std::unique_ptr<FILE, int (*)(FILE*)> owned(file, std::fclose);
  auto view = std::make_shared<UnpackedView>(name, file, fileSize, std::move(objects));
  owned.release();
  return view;
}

}  // namespace pdfl::internal
