// Word's application, documents collection and document objects.
#include <memory>

#include "flat_text_document.h"
#include "office/office_servers.h"
#include "platform/files.h"
#include "platform/text_codec.h"
#include "print/spooler.h"
#include "server_support.h"

namespace office {
namespace {

using dispatch::DispId;
using dispatch::InvokeKind;
using dispatch::Variant;

// What the objects of one Word share.
struct WordState {
  // Shared by the documents of this application object, so their conversions use the same
  // LibreOffice profile.
  OfficeSuite suite;
  std::u16string printer;  // empty: no printer chosen
  bool quit = false;
};

// The document's hyperlinks and bookmarks, read from LibreOffice's flat text
// format of it when first asked for, with the markers put on link texts.
struct WordContent {
  // Holds the flat conversion and the marked copy, and belongs to the content, so it lasts as long
  // as an object made from that content.
  platform::TempFolder work = platform::TempFolder::ForThisProcess("orvant-office-doc-");
  FlatTextDocument flat;
  std::string Marked(const std::string& name) {
    // With the document's base name this is the same path that Convert wrote the flat file to.
    // Overwriting it loses nothing, since the markup was loaded into memory and Marked starts from
    // there each time.
    const std::string path = work.path() + "/" + name + ".fodt";
    if (!platform::WriteFileAtomic(path, flat.Marked())) Refuse("The document could not be saved.");
    return path;
  }
};

// A property object that answers with fixed values and nothing else.
class FixedObject : public dispatch::DispatchObject {
 public:
  explicit FixedObject(std::vector<std::pair<DispId, Variant>> values) : values_(std::move(values)) {}
  Variant Invoke(DispId id, InvokeKind kind, const std::vector<Variant>&) override {
    for (const auto& [key, value] : values_)
      if (key == id && kind == InvokeKind::kPropertyGet) return value;
    Unknown();
  }

 private:
  std::vector<std::pair<DispId, Variant>> values_;
};

// Answers the count with 0 and nothing else, which is enough for a caller that loops from 1 to the
// count.
std::shared_ptr<dispatch::DispatchObject> EmptyCollection(DispId countId) {
  return std::make_shared<FixedObject>(std::vector<std::pair<DispId, Variant>>{{countId, Variant::I4(0)}});
}

// Returns the position as the caller gave it, counted from 1, so code that indexes a vector has to
// subtract 1. With a count of 0 every index is refused.
int IndexArg(const std::vector<Variant>& args, int count) {
  const Variant& index = Arg(args, 0);
  if (index.type != dispatch::VarType::kI4 && index.type != dispatch::VarType::kI2) Refuse("Type mismatch.");
  if (index.integer < 1 || index.integer > count) Refuse("The requested member of the collection does not exist.");
  return index.integer;
}

// A link's text, whole or one of its characters: the font's colour is the
// link's marker once marked, else automatic (0).
class LinkRange : public dispatch::DispatchObject {
 public:
  // The link is kept as an index next to the shared content, which keeps the link list alive for
  // as long as this range exists.
  LinkRange(std::shared_ptr<WordContent> content, size_t link, bool whole)
      : content_(std::move(content)), link_(link), whole_(whole) {}
  Variant Invoke(DispId id, InvokeKind kind, const std::vector<Variant>& args) override {
    FlatLink& link = content_->flat.links()[link_];
    const int length = static_cast<int>(link.display.size());
    // whole_ tells a range from its list of characters. A range answers 0x35 with the list; the
    // list answers its count and its items, and each item is a range again.
    if (id == 0x35 && kind == InvokeKind::kPropertyGet && whole_)
      return Variant::Dispatch(std::make_shared<LinkRange>(content_, link_, false));
    if (id == 0x2 && kind == InvokeKind::kPropertyGet && !whole_) return Variant::I4(length);
    if (id == 0x0 && kind == InvokeKind::kMethod && !whole_) {
      // Called for its check alone. The position is then dropped, because a link has one colour
      // and any character can stand for the whole.
      IndexArg(args, length);
      return Variant::Dispatch(std::make_shared<LinkRange>(content_, link_, true));
    }
    if (id == 0x5 && kind == InvokeKind::kPropertyGet)
      return Variant::Dispatch(std::make_shared<LinkFont>(content_, link_));
    Unknown();
  }

 private:
  // Reading and setting the colour go straight to the FlatLink, so ranges and fonts made
  // separately for one link agree. Invoke above can use this class before its definition, since
  // member function bodies see the complete outer class.
  class LinkFont : public dispatch::DispatchObject {
   public:
    LinkFont(std::shared_ptr<WordContent> content, size_t link) : content_(std::move(content)), link_(link) {}
    Variant Invoke(DispId id, InvokeKind kind, const std::vector<Variant>& args) override {
      FlatLink& link = content_->flat.links()[link_];
      // An unmarked link (-1) reads as 0. One marked with colour 0 reads the same but still gets
      // its span when saved.
      if (id == 0x9F && kind == InvokeKind::kPropertyGet) return Variant::I4(link.marker < 0 ? 0 : link.marker);
      if (id == 0x9F && kind == InvokeKind::kPropertyPut) {
        // Keeping 24 bits also keeps the marker from being negative, which would mean unmarked: a
        // value of -1 is stored as 0xFFFFFF.
        link.marker = Arg(args, 0).integer & 0xFFFFFF;
        return Variant();
      }
      if (id == 0xA6 && kind == InvokeKind::kPropertyPut) return Variant();
      Unknown();
    }

   private:
    std::shared_ptr<WordContent> content_;
    size_t link_;
  };

  std::shared_ptr<WordContent> content_;
  size_t link_;
  bool whole_;
};

class Hyperlink : public dispatch::DispatchObject {
 public:
  Hyperlink(std::shared_ptr<WordContent> content, size_t link) : content_(std::move(content)), link_(link) {}
  Variant Invoke(DispId id, InvokeKind kind, const std::vector<Variant>&) override {
    const FlatLink& link = content_->flat.links()[link_];
    if (kind == InvokeKind::kPropertyGet) {
      if (id == 0x3F4) return Variant::Bstr(link.display);
      if (id == 0x44C) return Variant::Bstr(link.address);
      // The name falls back to the bookmark for a link into the document: "#Chapter" has no
      // address and gives "Chapter".
      if (id == 0x3EB) return Variant::Bstr(link.address.empty() ? link.subAddress : link.address);
      if (id == 0x44D) return Variant::Bstr(link.subAddress);
      if (id == 0x3EE) return Variant::Dispatch(std::make_shared<LinkRange>(content_, link_, true));
    }
    Unknown();
  }

 private:
  std::shared_ptr<WordContent> content_;
  size_t link_;
};

class Hyperlinks : public dispatch::DispatchObject {
 public:
  explicit Hyperlinks(std::shared_ptr<WordContent> content) : content_(std::move(content)) {}
  Variant Invoke(DispId id, InvokeKind kind, const std::vector<Variant>& args) override {
    const int count = static_cast<int>(content_->flat.links().size());
    if (id == 0x1 && kind == InvokeKind::kPropertyGet) return Variant::I4(count);
    // Callers count from 1 and the vector from 0; for 3 links, index 3 reaches element 2 and index
    // 4 is refused.
    if (id == 0x0 && kind == InvokeKind::kMethod)
      return Variant::Dispatch(std::make_shared<Hyperlink>(content_, IndexArg(args, count) - 1));
    Unknown();
  }

 private:
  std::shared_ptr<WordContent> content_;
};

// Bookmarks of this format mark a position: their range holds no characters.
class Bookmarks : public dispatch::DispatchObject {
 public:
  explicit Bookmarks(std::shared_ptr<WordContent> content) : content_(std::move(content)) {}
  Variant Invoke(DispId id, InvokeKind kind, const std::vector<Variant>& args) override {
    const auto& names = content_->flat.bookmarks();
    const int count = static_cast<int>(names.size());
    if (id == 0x4 && kind == InvokeKind::kPropertyGet) return Variant::Bool(showHidden_);
    if (id == 0x4 && kind == InvokeKind::kPropertyPut) {
      // The setting is kept to be read back; the count and the items come from the full list
      // either way.
      showHidden_ = Arg(args, 0).integer != 0;
      return Variant();
    }
    if (id == 0x2 && kind == InvokeKind::kPropertyGet) return Variant::I4(count);
    if (id == 0x0 && kind == InvokeKind::kMethod) {
      // The reference stays good during the call, because the content was loaded before it was
      // shared and is not loaded again.
      const std::u16string& name = names[IndexArg(args, count) - 1];
      // The range answers only its characters, and that list answers only a count of 0.
      auto range = std::make_shared<FixedObject>(
          std::vector<std::pair<DispId, Variant>>{{0x35, Variant::Dispatch(EmptyCollection(0x2))}});
      return Variant::Dispatch(std::make_shared<FixedObject>(
          std::vector<std::pair<DispId, Variant>>{{0x0, Variant::Bstr(name)}, {0x1, Variant::Dispatch(range)}}));
    }
    Unknown();
  }

 private:
  std::shared_ptr<WordContent> content_;
  bool showHidden_ = false;
};

// Keeps the path from Open and reads the content only when links or bookmarks are asked for, so
// plain printing or saving costs no extra conversion. Content and markers belong to this object:
// opening one file twice gives two independent sets.
class WordDocument : public dispatch::DispatchObject {
 public:
  WordDocument(std::shared_ptr<WordState> word, std::string path) : word_(std::move(word)), path_(std::move(path)) {}

  Variant Invoke(DispId id, InvokeKind kind, const std::vector<Variant>& args) override {
    if (closed_) Refuse("The object has been deleted.");
    if (kind == InvokeKind::kPropertyGet) {
      if (id == 0x3D) return Variant::Dispatch(std::make_shared<Hyperlinks>(Content()));
      if (id == 0x4) return Variant::Dispatch(std::make_shared<Bookmarks>(Content()));
      // Inline shapes and sentences: their colours are not read from this
      // format; the links' markers are drawn apart from all greys anyway.
      if (id == 0x44) return Variant::Dispatch(EmptyCollection(0x1));
      if (id == 0x12) return Variant::Dispatch(EmptyCollection(0x2));
    }
    if (id == 0x13C && kind == InvokeKind::kPropertyPut) return Variant();
    if (id == 0x6D && kind == InvokeKind::kMethod) {  // PrintOut, in the foreground
      if (word_->printer.empty()) Refuse("No printer is installed.");
      // Prints the file at path_, not the marked copy that SaveAs works from.
      PrintThroughSpooler(word_->suite, path_, platform::Utf16ToUtf8(word_->printer));
      return Variant();
    }
    if ((id == 0x66 || id == 0x178) && kind == InvokeKind::kMethod) {  // SaveAs
      const std::string target = PathArg(args, 0);
      const Variant& format = Arg(args, 1);
      // A missing format counts as 0, so a plain SaveAs writes a doc file.
      const int code = format.IsMissing() ? 0 : format.integer;
      // What is saved carries the markers put so far.
      const std::string source = content_ ? content_->Marked(BaseName()) : path_;
      // The code alone decides the format; the extension of the target is not looked at.
      if (code == 17) {
        SaveConverted(word_->suite, source, "pdf", target);
      } else if (code == 0) {
        SaveConverted(word_->suite, source, "doc", target);
      } else {
        Refuse("This file format is not supported.");
      }
      return Variant();
    }
    if (id == 0x451 && kind == InvokeKind::kMethod) {  // Close: nothing is ever saved back
      closed_ = true;
      return Variant();
    }
    Unknown();
  }

 private:
  // Keeps the saved copy named after the document: "/docs/letter.v2.doc" gives "letter.v2".
  std::string BaseName() const {
    const size_t slash = path_.rfind('/');
    std::string name = slash == std::string::npos ? path_ : path_.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  }

  // Loads on the first call and gives the same content afterwards, which is what lets markers set
  // through one object be seen by another and by SaveAs.
  const std::shared_ptr<WordContent>& Content() {
    if (content_) return content_;
    // Built aside and stored only once loaded, so a failed conversion leaves content_ empty and
    // the next call tries again.
    auto content = std::make_shared<WordContent>();
    std::string error;
    const std::string flat =
        content->work.ok() ? word_->suite.Convert(path_, "fodt", content->work.path(), &error) : std::string();
    if (flat.empty() || !content->flat.Load(flat)) Refuse("The document could not be read: " + error);
    content_ = std::move(content);
    return content_;
  }

  std::shared_ptr<WordState> word_;
  std::string path_;
  std::shared_ptr<WordContent> content_;
  bool closed_ = false;
};

class WordDocuments : public dispatch::DispatchObject {
 public:
  explicit WordDocuments(std::shared_ptr<WordState> word) : word_(std::move(word)) {}

  Variant Invoke(DispId id, InvokeKind kind, const std::vector<Variant>& args) override {
    if ((id == 0x0C || id == 0x13) && kind == InvokeKind::kMethod) {  // Open
      const std::string path = PathArg(args, 0);
      if (!platform::IsRegularFile(path)) Refuse("Sorry, we couldn't find your file. (" + path + ")");
      return Variant::Dispatch(std::make_shared<WordDocument>(word_, path));
    }
    Unknown();
  }

 private:
  std::shared_ptr<WordState> word_;
};

class WordApplicationObject : public dispatch::DispatchObject {
 public:
  // Each application object starts with its own state, so a printer chosen or a quit in one does
  // not touch another.
  WordApplicationObject() : word_(std::make_shared<WordState>()) {}

  Variant Invoke(DispId id, InvokeKind kind, const std::vector<Variant>& args) override {
    if (word_->quit) Refuse("The remote server machine does not exist or is unavailable.");
    if ((id == 0x17 || id == 0x5E) && kind == InvokeKind::kPropertyPut) return Variant();  // never visible, no alerts
    if (id == 0x06 && kind == InvokeKind::kPropertyGet)
      return Variant::Dispatch(std::make_shared<WordDocuments>(word_));
    if (id == 0x42 && kind == InvokeKind::kPropertyGet) return Variant::Bstr(word_->printer);
    if (id == 0x42 && kind == InvokeKind::kPropertyPut) {
      const std::string name = PathArg(args, 0);
      // An empty name skips the lookup and clears the choice. Otherwise the queue is opened just
      // to learn whether it exists.
      if (!name.empty() && !print::PrinterQueue::Open(name)) Refuse("There is no printer named \"" + name + "\".");
      // Set only after the check, so a refused name leaves the earlier printer in place.
      word_->printer = Arg(args, 0).text;
      return Variant();
    }
    if (id == 0x451 && kind == InvokeKind::kMethod) {
      // Documents already handed out hold the shared state themselves and do not test this flag.
      word_->quit = true;
      return Variant();
    }
    Unknown();
  }

 private:
  std::shared_ptr<WordState> word_;
};

}  // namespace

std::shared_ptr<dispatch::DispatchObject> CreateWordApplication() { return std::make_shared<WordApplicationObject>(); }

}  // namespace office
