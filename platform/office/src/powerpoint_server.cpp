// PowerPoint's application, presentations, slides and picture shapes. A
// presentation is kept as its slides' pictures and written, when saved, as
// LibreOffice's flat presentation format converted to the file's own kind.
#include <memory>
#include <mutex>

#include "office/office_servers.h"
#include "platform/files.h"
#include "platform/text_codec.h"
#include "server_support.h"

namespace office {
namespace {

using dispatch::DispId;
using dispatch::InvokeKind;
using dispatch::Variant;

// Takes a float or either integer kind as a number and throws a type mismatch for other kinds, so
// callers can use the result unchecked.
float Real(const Variant& value) {
  if (value.type == dispatch::VarType::kR4) return value.real;
  if (value.type == dispatch::VarType::kI4 || value.type == dispatch::VarType::kI2)
    return static_cast<float>(value.integer);
  throw dispatch::OleException(dispatch::kTypeMismatch);
}

// Each three bytes become four digits of six bits; a shorter last group is filled up with "=". For
// "Ma" the triple is 0x4D6100, whose six-bit values 19, 22 and 4 give "TWE", and the missing third
// byte gives "=".
std::string Base64(const std::string& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // The cast matters for bytes above 0x7F: where char is signed they would widen to negative
    // values and spoil the bits of their neighbours.
    const unsigned a = static_cast<unsigned char>(bytes[i]);
    const unsigned b = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    const unsigned c = i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0;
    const unsigned triple = (a << 16) | (b << 8) | c;
    out += kDigits[(triple >> 18) & 63];
    out += kDigits[(triple >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(triple >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[triple & 63] : '=';
  }
  return out;
}

// Position and size are in points, the unit FlatPresentation writes them with.
struct Picture {
  std::string image;  // the file's bytes: the picture is stored, not linked
  float left = 0, top = 0, width = 0, height = 0;
};

// Shares its Picture with the slide, so a change made through this object shows in the next save
// without being copied back.
class Shape : public dispatch::DispatchObject {
 public:
  explicit Shape(std::shared_ptr<Picture> picture) : picture_(std::move(picture)) {}
  Variant Invoke(DispId id, InvokeKind kind, const std::vector<Variant>& args) override {
    Picture& p = *picture_;
    // Scales one side by the factor given, 19 the height and 20 the width. The factor applies to
    // the present size, not to the size at insertion: a height of 100 scaled twice by 0.5 ends at
    // 25. The other side is left alone, so keeping the proportions takes two calls.
    if (kind == InvokeKind::kMethod && (id == 19 || id == 20)) {
      (id == 19 ? p.height : p.width) *= Real(Arg(args, 0));
      return Variant();
    }
    if (kind == InvokeKind::kPropertyGet && id == 109) return Variant::R4(p.height);
    if (kind == InvokeKind::kPropertyGet && id == 128) return Variant::R4(p.width);
    if (kind == InvokeKind::kPropertyPut && id == 111) {
      p.left = Real(Arg(args, 0));
      return Variant();
    }
    if (kind == InvokeKind::kPropertyPut && id == 123) {
      p.top = Real(Arg(args, 0));
      return Variant();
    }
    Unknown();
  }

 private:
  std::shared_ptr<Picture> picture_;
};

// Held jointly by the presentation and by the objects a caller got for this slide, so those
// objects stay usable however the slide list changes.
struct SlideData {
  std::vector<std::shared_ptr<Picture>> pictures;
  std::int32_t color = 0xFFFFFF;
};

// Colour scheme, its entry and the advance settings: values are taken and kept.
class Settings : public dispatch::DispatchObject {
 public:
  explicit Settings(std::shared_ptr<SlideData> slide) : slide_(std::move(slide)) {}
  Variant Invoke(DispId id, InvokeKind kind, const std::vector<Variant>& args) override {
    // One class plays both the scheme and its entry: asking for an entry gives another object on
    // the same slide, and a put on that one sets the colour.
    if (kind == InvokeKind::kMethod && id == 0) return Variant::Dispatch(std::make_shared<Settings>(slide_));
    if (kind == InvokeKind::kPropertyPut && id == 0) {
      slide_->color = Arg(args, 0).integer;
      return Variant();
    }
    // Acknowledged without changing the slide's data.
    if (kind == InvokeKind::kPropertyPut && id >= 2003 && id <= 2005) return Variant();
    Unknown();
  }

 private:
  std::shared_ptr<SlideData> slide_;
};

class Shapes : public dispatch::DispatchObject {
 public:
  explicit Shapes(std::shared_ptr<SlideData> slide) : slide_(std::move(slide)) {}
  Variant Invoke(DispId id, InvokeKind kind, const std::vector<Variant>& args) override {
    if (kind == InvokeKind::kMethod && id == 15) {  // AddPicture, stored in the presentation
      // The picture joins the slide only after the file and all four numbers have been read. A
      // failure on the way throws and leaves the slide as it was.
      auto picture = std::make_shared<Picture>();
      const std::string path = PathArg(args, 0);
      if (!platform::ReadFile(path, picture->image)) Refuse("The picture \"" + path + "\" cannot be read.");
      // Arguments 3 to 6, counted from 0, are left, top, width and height. Arguments 1 and 2 are
      // not looked at, as the picture is embedded in either case.
      picture->left = Real(Arg(args, 3));
      picture->top = Real(Arg(args, 4));
      picture->width = Real(Arg(args, 5));
      picture->height = Real(Arg(args, 6));
      slide_->pictures.push_back(picture);
      // The shape gets the same Picture that the slide holds, not a copy, so later moves and
      // scaling reach the saved file.
      return Variant::Dispatch(std::make_shared<Shape>(picture));
    }
    Unknown();
  }

 private:
  std::shared_ptr<SlideData> slide_;
};

// Hands out views of one slide and keeps nothing itself; two objects made for the same slide see
// each other's changes.
class Slide : public dispatch::DispatchObject {
 public:
  explicit Slide(std::shared_ptr<SlideData> slide) : slide_(std::move(slide)) {}
  Variant Invoke(DispId id, InvokeKind kind, const std::vector<Variant>&) override {
    if (kind == InvokeKind::kPropertyGet && (id == 2005 || id == 2006))
      return Variant::Dispatch(std::make_shared<Settings>(slide_));
    if (kind == InvokeKind::kPropertyGet && id == 2003) return Variant::Dispatch(std::make_shared<Shapes>(slide_));
    Unknown();
  }

 private:
  std::shared_ptr<SlideData> slide_;
};

// The default page is landscape, 720 by 540 points, which is 10 by 7.5 inches.
struct PresentationData {
  std::vector<std::shared_ptr<SlideData>> slides;
  float width = 720, height = 540;
  bool closed = false;
};

class Slides : public dispatch::DispatchObject {
 public:
  explicit Slides(std::shared_ptr<PresentationData> data) : data_(std::move(data)) {}
  Variant Invoke(DispId id, InvokeKind kind, const std::vector<Variant>& args) override {
    if (kind == InvokeKind::kMethod && id == 2004) {
      const int index = Arg(args, 0).integer;
      // Positions count from 1, and one past the end is allowed, which appends. With two slides, 1
      // inserts in front, 3 appends and 4 is refused. The check also keeps the iterator below
      // within the vector.
      if (index < 1 || index > static_cast<int>(data_->slides.size()) + 1) Refuse("Slide index out of range.");
      auto slide = std::make_shared<SlideData>();
      data_->slides.insert(data_->slides.begin() + (index - 1), slide);
      return Variant::Dispatch(std::make_shared<Slide>(slide));
    }
    Unknown();
  }

 private:
  std::shared_ptr<PresentationData> data_;
};

// Writes straight into the shared presentation data, so a new size counts for all slides at the
// next save. Pictures already placed keep their position and size.
class PageSetup : public dispatch::DispatchObject {
 public:
  explicit PageSetup(std::shared_ptr<PresentationData> data) : data_(std::move(data)) {}
  Variant Invoke(DispId id, InvokeKind kind, const std::vector<Variant>& args) override {
    if (kind == InvokeKind::kPropertyPut && id == 2008) {
      // 2 is portrait; anything else keeps the landscape 4:3 page.
      const bool portrait = Arg(args, 0).integer == 2;
      data_->width = portrait ? 540 : 720;
      data_->height = portrait ? 720 : 540;
      return Variant();
    }
    if (kind == InvokeKind::kPropertyGet && id == 2004) return Variant::R4(data_->height);
    if (kind == InvokeKind::kPropertyGet && id == 2005) return Variant::R4(data_->width);
    Unknown();
  }

 private:
  std::shared_ptr<PresentationData> data_;
};

// Builds the complete document as one string. Slides refer to the master page "Default", which
// refers to the layout "PM1", which carries the page size; these names have to agree in all three
// places. An empty presentation gives a document without pages.
std::string FlatPresentation(const PresentationData& data) {
  char page[256];
  std::string styles, pages;
  std::snprintf(page, sizeof page,
                "<style:page-layout style:name=\"PM1\"><style:page-layout-properties fo:page-width=\"%gpt\" "
                "fo:page-height=\"%gpt\" fo:margin-top=\"0pt\" fo:margin-bottom=\"0pt\" fo:margin-left=\"0pt\" "
                "fo:margin-right=\"0pt\"/></style:page-layout>",
                data.width, data.height);
  styles = page;
  for (size_t s = 0; s < data.slides.size(); ++s) {
    // The buffer is used only for short pieces of markup with numbers in them; picture data is
    // appended to the string directly, since it has no fixed bound.
    std::snprintf(page, sizeof page, "<draw:page draw:name=\"Slide %zu\" draw:master-page-name=\"Default\">", s + 1);
    pages += page;
    // The order of insertion is kept, and in this format a later frame lies above an earlier one.
    for (const auto& p : data.slides[s]->pictures) {
      // %g writes no needless zeros: 720 becomes "720pt" and 12.5 becomes "12.5pt".
      std::snprintf(page, sizeof page,
                    "<draw:frame svg:x=\"%gpt\" svg:y=\"%gpt\" svg:width=\"%gpt\" svg:height=\"%gpt\">", p->left,
                    p->top, p->width, p->height);
      pages += page;
      // Embedding the bytes makes the flat file complete in itself, so the conversion does not
      // need the original picture files.
      pages +=
          "<draw:image><office:binary-data>" + Base64(p->image) + "</office:binary-data></draw:image></draw:frame>";
    }
    pages += "</draw:page>";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
         "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
         "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
         "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
         "xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\" office:version=\"1.3\" "
         "office:mimetype=\"application/vnd.oasis.opendocument.presentation\">"
         "<office:automatic-styles>" +
         styles +
         "</office:automatic-styles><office:master-styles><style:master-page style:name=\"Default\" "
         "style:page-layout-name=\"PM1\"/></office:master-styles><office:body><office:presentation>" +
         pages + "</office:presentation></office:body></office:document>\n";
}

// The order of the open list is what callers see as the presentation index. The state lives as
// long as the running instance or an object that came from it holds it.
struct PowerPointState {
  OfficeSuite suite;
  std::vector<std::shared_ptr<PresentationData>> open;
};

// Joins one presentation's data with the application state: the state supplies the converter for
// saving and the list to leave on closing.
class Presentation : public dispatch::DispatchObject {
 public:
  Presentation(std::shared_ptr<PowerPointState> app, std::shared_ptr<PresentationData> data)
      : app_(std::move(app)), data_(std::move(data)) {}
  Variant Invoke(DispId id, InvokeKind kind, const std::vector<Variant>& args) override {
    // The flag sits in the shared data, so closing through one object also shuts other
    // Presentation objects for the same presentation.
    if (data_->closed) Refuse("The presentation has been closed.");
    if (kind == InvokeKind::kPropertyGet && id == 2012) return Variant::Dispatch(std::make_shared<PageSetup>(data_));
    if (kind == InvokeKind::kPropertyGet && id == 2011) return Variant::Dispatch(std::make_shared<Slides>(data_));
    if (kind == InvokeKind::kMethod && id == 2036) {  // SaveAs
      const std::string target = PathArg(args, 0);
      // The extension alone picks the format: "out/show.ppt" asks for "ppt". For "dir.v1/show" the
      // last dot lies in a folder name and the cut gives "v1/show", which the test for a slash
      // refuses; "show." gives an empty format and is refused too.
      const size_t dot = target.rfind('.');
      const std::string format = dot == std::string::npos ? std::string() : target.substr(dot + 1);
      if (format.empty() || format.find('/') != std::string::npos) Refuse("The file name needs an extension.");
      platform::TempFolder work = platform::TempFolder::ForThisProcess("orvant-office-ppt-");
      const std::string flat = work.path() + "/presentation.fodp";
      // The folder is tested first, so nothing is written to a path built from a failed folder.
      if (!work.ok() || !platform::WriteFileAtomic(flat, FlatPresentation(*data_)))
        Refuse("The presentation cannot be saved.");
      // The flat file lies in this call's own folder, which stays in scope until the conversion is
      // finished. The result is made in a second folder and then written to the target.
      SaveConverted(app_->suite, flat, format, target);
      return Variant();
    }
    if (kind == InvokeKind::kMethod && id == 2039) {
      data_->closed = true;
      auto& open = app_->open;
      // Finds the entry by identity, not by content. Erasing invalidates the iterator, so the loop
      // must end at once. Presentations behind the removed one move down by one index.
      for (auto it = open.begin(); it != open.end(); ++it)
        if (*it == data_) {
          open.erase(it);
          break;
        }
      return Variant();
    }
    Unknown();
  }

 private:
  std::shared_ptr<PowerPointState> app_;
  std::shared_ptr<PresentationData> data_;
};

class Presentations : public dispatch::DispatchObject {
 public:
  explicit Presentations(std::shared_ptr<PowerPointState> app) : app_(std::move(app)) {}
  Variant Invoke(DispId id, InvokeKind kind, const std::vector<Variant>& args) override {
    // Read afresh on each call, because other objects on the same state can add or close
    // presentations in between.
    const int count = static_cast<int>(app_->open.size());
    if (kind == InvokeKind::kPropertyGet && id == 11) return Variant::I4(count);
    if (kind == InvokeKind::kMethod && id == 0) {
      const int index = Arg(args, 0).integer;
      // Indices count from 1; with nothing open every index is refused.
      if (index < 1 || index > count) Refuse("The presentation index is out of range.");
      return Variant::Dispatch(std::make_shared<Presentation>(app_, app_->open[index - 1]));
    }
    if (kind == InvokeKind::kMethod && id == 2003) {
      // The new presentation goes to the end, so its index equals the new count.
      app_->open.push_back(std::make_shared<PresentationData>());
      return Variant::Dispatch(std::make_shared<Presentation>(app_, app_->open.back()));
    }
    Unknown();
  }

 private:
  std::shared_ptr<PowerPointState> app_;
};

// A thin handle on the shared state. Several may exist for one running instance, and they see the
// same open presentations.
class PowerPointApplication : public dispatch::DispatchObject {
 public:
  explicit PowerPointApplication(std::shared_ptr<PowerPointState> app) : app_(std::move(app)) {}
  Variant Invoke(DispId id, InvokeKind kind, const std::vector<Variant>&) override {
    if (kind == InvokeKind::kPropertyGet && id == 2001) return Variant::Dispatch(std::make_shared<Presentations>(app_));
    if (kind == InvokeKind::kMethod && id == 2021) {
      // Lets go of the running instance, so the next creation starts with an empty list. Objects
      // still held by a caller keep the old state alive until they are released.
      Running().reset();
      return Variant();
    }
    Unknown();
  }

  // PowerPoint runs once: a second creation gets the running instance.
  static std::shared_ptr<PowerPointState>& Running() {
    // Returned by reference, because creation fills this pointer and quitting empties it.
    static std::shared_ptr<PowerPointState> running;
    return running;
  }

 private:
  std::shared_ptr<PowerPointState> app_;
};

}  // namespace

std::shared_ptr<dispatch::DispatchObject> CreatePowerPointApplication() {
  static std::mutex mutex;
  // Without the lock, two threads creating at the same time could both find no instance and start
  // two.
  std::lock_guard<std::mutex> lock(mutex);
  std::shared_ptr<PowerPointState>& running = PowerPointApplication::Running();
  if (!running) running = std::make_shared<PowerPointState>();
  // The handle is new each time; only the state behind it is shared.
  return std::make_shared<PowerPointApplication>(running);
}

}  // namespace office
