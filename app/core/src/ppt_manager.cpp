/*
 * Turns a run of images into a PowerPoint presentation, one slide each, by driving PowerPoint
 * through its dispatch interface. Both entry points start it with its add-ins switched off, open a
 * new presentation, read the slide size, hand each image to PlaceImage, save, drop their dispatch
 * objects and call QuitPowerpoint. ImagesToPpt gets its images from a callback and deletes each
 * one once placed, while ImagesToPptFromFolder reads numbered files and leaves them there. Slide
 * colour and advance settings travel in members, so they must be set before PlaceImage runs.
 */
#include "app/ppt_manager.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

#include "app/diagnostic_log.h"
#include "imagekit/picture_loader.h"
#include "office/office_servers.h"
#include "platform/cvo_registry.h"
#include "platform/files.h"
#include "platform/text_codec.h"

namespace app {

using dispatch::DispatchDriver;
using dispatch::InvokeKind;
using dispatch::Variant;

namespace {

// Ends in a backslash because the add-in's subkey name is appended directly.
constexpr char16_t kAddinsKey[] = u"SOFTWARE\\Microsoft\\Office\\Powerpoint\\Addins\\";
// A himetric unit is 0.01 mm, 2540 to the inch, so this is about 96 pixels per inch: 25400 units
// come to 960 pixels.
constexpr double kPixelsPerHimetric = 0.03779575175750246;

// Switches one add-in off for PowerPoint's start and back on when it ends.
class AddinLoadBehaviorSaver {
 public:
  explicit AddinLoadBehaviorSaver(const std::u16string& keyPath)
      : key_(platform::RegistryRoot::kLocalMachine, keyPath.c_str(), false) {
    DiagnosticLog::Write(u"Saving Add-in: '%s'", keyPath);
    saved_ = key_.ReadDWORD(u"LoadBehavior", 0xFFFFFFFF);
    key_.WriteDWORD(u"LoadBehavior", 0);
  }
  ~AddinLoadBehaviorSaver() {
    DiagnosticLog::Write(u"Restoring Add-in: '%s'", std::u16string(u"LoadBehavior"));
    key_.WriteDWORD(u"LoadBehavior", saved_);
  }
  // A copy would write the saved value back a second time, so copying is ruled out.
  AddinLoadBehaviorSaver(const AddinLoadBehaviorSaver&) = delete;
  AddinLoadBehaviorSaver& operator=(const AddinLoadBehaviorSaver&) = delete;

 private:
  platform::CVORegistry key_;
  std::uint32_t saved_ = 0xFFFFFFFF;
};

// Reals are cut toward zero, so 540.75 becomes 540. A variant of another type raises a type
// mismatch, which ImagesToPpt treats as a failed step.
int Points(const Variant& value) {
  if (value.type == dispatch::VarType::kR4) return static_cast<int>(value.real);
  if (value.type == dispatch::VarType::kI4 || value.type == dispatch::VarType::kI2) return value.integer;
  throw dispatch::OleException(dispatch::kTypeMismatch);
}

int GetPoints(DispatchDriver& object, dispatch::DispId id) {
  return Points(object.InvokeHelper(id, InvokeKind::kPropertyGet));
}

// Applies the same factor to both dimensions. PlaceImage calls it a second time with a factor
// worked out from the size the shape has by then.
void Scale(DispatchDriver& shape, double factor) {
  const float f = static_cast<float>(factor);
  for (dispatch::DispId id : {19, 20})
    shape.InvokeHelper(id, InvokeKind::kMethod, {Variant::R4(f), Variant::I4(0), Variant::I4(0)});
}

// A file that is already gone counts as deleted; false means that it exists and could not be
// removed.
bool DeleteIfExists(const PathBuffer& path) { return !path.Exists() || std::remove(path.ToUtf8().c_str()) == 0; }

}  // namespace

struct CPptManager::Slides {
  DispatchDriver application, presentations, presentation, pageSetup, slides;
  int height = 0, width = 0;

  // Used by the folder route. ImagesToPpt makes the same calls itself, in two steps, so that it
  // can log which one failed.
  void Open(std::int32_t orientation) {
    presentations = application.GetObject(2001);
    presentation = presentations.GetObject(2003, InvokeKind::kMethod, {Variant::I4(0)});
    pageSetup = presentation.GetObject(2012);
    slides = presentation.GetObject(2011);
    pageSetup.Put(2008, Variant::I4(orientation));
    // Read after the orientation is set, so that the sizes belong to the orientation in which the
    // slides are laid out.
    height = GetPoints(pageSetup, 2004);
    width = GetPoints(pageSetup, 2005);
  }
  void Save(const PathBuffer& output) {
    presentation.InvokeHelper(2036, InvokeKind::kMethod,
                              {Variant::Bstr(output.Text()), Variant::I4(1), Variant::I4(-2)});
  }
};

CPptManager::CPptManager() {
  workingFolder_.SetTempFolder().Append(u"DazEvAzi");
  // Mode 0700 keeps the folder to the current user.
  if (!workingFolder_.Exists()) mkdir(workingFolder_.ToUtf8().c_str(), 0700);
}

void CPptManager::NotifyProgress(int percent) {
  if (notify_) notify_(percent);
}

bool CPptManager::CreatePowerPointWithoutAddins(DispatchDriver& application) {
  // The savers must live until CreateDispatch has returned, since destroying one switches its
  // add-in back on. They are held by pointer because the class can be neither copied nor moved
  // when the vector grows.
  std::vector<std::unique_ptr<AddinLoadBehaviorSaver>> savers;
  {
    platform::CVORegistry addins(platform::RegistryRoot::kLocalMachine, kAddinsKey, false);
    std::u16string name;
    for (bool more = addins.GetFirstSubKey(name); more; more = addins.GetNextSubKey(name))
      savers.push_back(std::make_unique<AddinLoadBehaviorSaver>(kAddinsKey + name));
  }
  office::RegisterOfficeServers();
  dispatch::OleException failure;
  const bool created = application.CreateDispatch(u"Powerpoint.Application", &failure);
  if (!created)
    DiagnosticLog::Write(u"\tCreateDispatch() failed w/err 0x%08lx", static_cast<std::uint32_t>(failure.code()));
  savers.clear();  // restored in the order they were saved
  return created;
}

// Takes its own application object instead of one from the caller, so callers drop theirs first.
// It closes all open presentations, not just the one made here, before it ends PowerPoint.
bool CPptManager::QuitPowerpoint() {
  DiagnosticLog::Write(u"CPptManager::QuitPowerpoint()");
  DispatchDriver application;
  if (!CreatePowerPointWithoutAddins(application)) {
    DiagnosticLog::Write(u"Failed to create dispatch %s %d", std::u16string(u"" __FILE__), __LINE__);
    return false;
  }
  DispatchDriver presentations = application.GetObject(2001);
  // Read once before the loop, because the number shrinks with each close.
  const int count = presentations.GetInt(11);
  // Always the first: closing one moves the rest up, and every presentation
  // open at the start must be closed.
  for (int i = 1; i <= count; ++i) {
    DispatchDriver presentation = presentations.GetObject(0, InvokeKind::kMethod, {Variant::I4(1)});
    presentation.InvokeHelper(2039, InvokeKind::kMethod);
  }
  presentations.ReleaseDispatch();
  application.InvokeHelper(2021, InvokeKind::kMethod);
  return true;
}

// Adds slide n, counted from 1, and fits the image to it with its proportions kept. The image is
// scaled to the slide along its longer side, shrunk again if the other side still sticks out, and
// then centred along that other side. Failures leave as exceptions.
void CPptManager::PlaceImage(Slides& s, const PathBuffer& image, int n) {
  imagekit::PictureLoader picture;
  picture.LoadFromPath(image.ToUtf8());
  // An image that cannot be decoded must not go on as an empty picture.
  if (!picture.IsLoaded()) throw std::runtime_error("the image cannot be read");
  std::int32_t himetricWidth = 0, himetricHeight = 0;
  picture.GetSizeHimetric(himetricWidth, himetricHeight);
  picture.Unload();
  const int w = static_cast<int>(himetricWidth * kPixelsPerHimetric);
  const int h = static_cast<int>(himetricHeight * kPixelsPerHimetric);
  // Catches sizes that truncate to zero as well; both values are divisors further down.
  if (w <= 0 || h <= 0) throw std::runtime_error("the image cannot be read");

  DispatchDriver slide = s.slides.GetObject(2004, InvokeKind::kMethod, {Variant::I4(n), Variant::I4(12)});
  slide.GetObject(2006).GetObject(0, InvokeKind::kMethod, {Variant::I4(1)}).Put(0, Variant::I4(slideColor_));
  DispatchDriver advance = slide.GetObject(2005);
  // Modes 2 and 4 advance by time and 1 and 4 set the flag 2003; mode 3 clears both flags. A mode
  // outside 1 to 4 leaves the new slide's settings untouched.
  const bool timed = advanceMode_ == 2 || advanceMode_ == 4;
  if (advanceMode_ >= 1 && advanceMode_ <= 4) {
    advance.Put(2003, Variant::I4(advanceMode_ == 1 || advanceMode_ == 4 ? 1 : 0));
    advance.Put(2004, Variant::I4(timed ? 1 : 0));
    if (timed) advance.Put(2005, Variant::R4(static_cast<float>(advanceTime_)));
  }
  DispatchDriver shape = slide.GetObject(2003).GetObject(
      15, InvokeKind::kMethod,
      {Variant::Bstr(image.Text()), Variant::I4(0), Variant::I4(1), Variant::R4(0), Variant::R4(0),
       Variant::R4(static_cast<float>(w)), Variant::R4(static_cast<float>(h))});
  // A square image counts as landscape: it is fitted to the slide's width first.
  const bool portrait = h > w;
  // On a 720 by 540 slide, a 600 by 800 image gets 540 / 800 = 0.675. If the shape then reads 405
  // wide, it fits, and its left offset is (720 - 405) / 2 = 157 in whole numbers.
  Scale(shape, portrait ? static_cast<double>(s.height) / h : static_cast<double>(s.width) / w);
  // Asked of the shape instead of computed, so the checks below work with the size PowerPoint
  // really gave it.
  int shapeHeight = GetPoints(shape, 109);
  int shapeWidth = GetPoints(shape, 128);
  if (portrait) {
    if (shapeWidth > s.width) {
      Scale(shape, static_cast<double>(s.width) / shapeWidth);
      shapeWidth = GetPoints(shape, 128);
    }
    shape.Put(111, Variant::R4(static_cast<float>((s.width - shapeWidth) / 2)));
  } else {
    if (shapeHeight > s.height) {
      Scale(shape, static_cast<double>(s.height) / shapeHeight);
      shapeHeight = GetPoints(shape, 109);
    }
    shape.Put(123, Variant::R4(static_cast<float>((s.height - shapeHeight) / 2)));
  }
}

// Returns true only if the callback supplied every image, the file was saved and PowerPoint was
// quit. Failing to start PowerPoint throws instead. With an image count of zero, a presentation
// without slides is saved.
bool CPptManager::ImagesToPpt(const ImagesToPptParams* params) {
  DiagnosticLog::Write(u"CPptManager::ImagesToPpt()");
  Slides s;
  if (!CreatePowerPointWithoutAddins(s.application))
    throw std::runtime_error("You must have Microsoft Office PowerPoint installed.");
  slideColor_ = params->slideColor;
  advanceMode_ = params->advanceMode;
  advanceTime_ = params->advanceTime;
  // Clears the dispatch objects before quitting, and yields false whatever QuitPowerpoint returns.
  auto endAfterFailure = [&] {
    DiagnosticLog::Write(u"quit PowerPoint");
    s = Slides();
    QuitPowerpoint();
    return false;
  };
  // Turns the three listed exception types into false, so that the caller can log the failure and
  // still quit PowerPoint. Other types pass through.
  auto step = [](auto body) {
    try {
      body();
      return true;
    } catch (const dispatch::OleException&) {
    } catch (const dispatch::DispatchException&) {
    } catch (const std::runtime_error&) {
    }
    return false;
  };
  if (!step([&] {
        s.presentations = s.application.GetObject(2001);
        s.presentation = s.presentations.GetObject(2003, InvokeKind::kMethod, {Variant::I4(0)});
        DiagnosticLog::Write(u"get page setup");
        s.pageSetup = s.presentation.GetObject(2012);
        DiagnosticLog::Write(u"get slides");
        s.slides = s.presentation.GetObject(2011);
      })) {
    DiagnosticLog::Write(u"Error getting presentation or setup or slides");
    return endAfterFailure();
  }
  DiagnosticLog::Write(u"set slide oriantation");
  if (!step([&] {
        s.pageSetup.Put(2008, Variant::I4(params->orientation));
        s.height = GetPoints(s.pageSetup, 2004);
        s.width = GetPoints(s.pageSetup, 2005);
      })) {
    DiagnosticLog::Write(u"Error gettin slide orientation");
    return endAfterFailure();
  }
  bool allSupplied = true;
  PathBuffer image;
  DiagnosticLog::Write(u"add images into slides");
  for (int n = 1; n <= params->imageCount; ++n) {
    bool stop = false;
    if (!step([&] {
          // When the callback returns false, the image file is removed, the loop ends and nothing
          // is saved. That is not a failed step, so PowerPoint is quit on the normal path, but the
          // method still returns false.
          allSupplied = params->getSlideImage(params->userData, n, &image);
          if (!allSupplied) {
            if (!DeleteIfExists(image)) throw std::runtime_error("cannot delete");
            stop = true;
            return;
          }
          PlaceImage(s, image, n);
          if (!DeleteIfExists(image)) throw std::runtime_error("cannot delete");
        })) {
      DiagnosticLog::Write(u"Error adding pics and slides");
      return endAfterFailure();
    }
    if (stop) break;
  }
  DiagnosticLog::Write(u"save PPT");
  bool saved = true;
  if (allSupplied) saved = step([&] { s.Save(params->outputPath); });
  if (saved) {
    DiagnosticLog::Write(u"save PPT result is: %d", allSupplied ? 1 : 0);
  } else {
    DiagnosticLog::Write(u"Error saving PPT");
  }
  DiagnosticLog::Write(u"quit PowerPoint");
  s = Slides();
  const bool quit = QuitPowerpoint();
  return allSupplied && saved && quit;
}

// Catches nothing itself: an exception from opening, placing or saving goes to the caller. False
// means that PowerPoint could not be started, or not reached again for quitting.
bool CPptManager::ImagesToPptFromFolder(const PathBuffer& folder, const PathBuffer& output, std::int32_t orientation,
                                        std::int32_t slideColor, std::int32_t advanceMode, std::int32_t advanceTime) {
  slideColor_ = slideColor;
  advanceMode_ = advanceMode;
  advanceTime_ = advanceTime;
  NotifyProgress(0);
  Slides s;
  if (!CreatePowerPointWithoutAddins(s.application)) return false;
  double progress = 5.0;
  NotifyProgress(5);
  s.Open(orientation);
  const int count = CountFilesByExtension(folder.Text(), u"jpg", false);
  // Numbered images in other letter case are not counted: no step then.
  const double step = count > 0 ? 85.0 / count : 0.0;
  for (int n = 1;; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "/image_%04d.jpg", n);
    PathBuffer image(folder.Text() + platform::Utf8ToUtf16(name));
    // The first missing number ends the run: with images 1, 2 and 4 present, two slides are made.
    if (!image.Exists()) break;
    PlaceImage(s, image, n);
    progress += step;
    NotifyProgress(static_cast<int>(progress));
  }
  s.Save(output);
  NotifyProgress(95);
  s = Slides();
  if (!QuitPowerpoint()) return false;
  NotifyProgress(100);
  return true;
}

// Letter case matters, and "*" matches every file. Names starting with a dot are skipped, which
// also keeps "." and ".." out of the recursion. A folder that cannot be opened counts as 0.
std::int32_t CPptManager::CountFilesByExtension(const std::u16string& folder, const std::u16string& extension,
                                                bool recurse) {
  DIR* dir = opendir(platform::Utf16ToUtf8(folder).c_str());
  if (!dir) return 0;
  std::int32_t count = 0;
  const std::string wanted = platform::Utf16ToUtf8(extension);
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;
    const std::string full = platform::Utf16ToUtf8(folder) + "/" + name;
    if (platform::IsDirectory(full)) {
      if (recurse) count += CountFilesByExtension(platform::Utf8ToUtf16(full), extension, true);
      continue;
    }
    const size_t dot = name.rfind('.');
    // A name without a dot is compared whole, so a file called just "jpg" counts as one.
    const std::string own = dot == std::string::npos ? name : name.substr(dot + 1);
    if (wanted == "*" || own == wanted) ++count;
  }
  closedir(dir);
  return count;
}

}  // namespace app
