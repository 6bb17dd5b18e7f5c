/*
 * Builds the process's list of font faces and answers requests for one of them. Enumerate gathers
 * records and family names, through the face cache or straight from a folder, then adds the
 * Windows aliases, applies the adjuster and keeps the faces whose family is listed. The questions
 * first call BuildIfAsked, which builds the lists if EnumerateOnFirstUse asked for that.
 * FindBestFace remembers what Match answered as indexes into faces_, so the two must be cleared
 * together. A recursive lock guards building and lookup, but returned references and pointers
 * outlive it and hold only until Clear.
 */
#include "gdi/font_enumerator.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <thread>
#include <unordered_set>

#include <fontconfig/fontconfig.h>

#include "gdi/installed_face_cache.h"
#include "platform/special_folders.h"
#include "windows_font_aliases.h"

namespace gdi {
namespace {

// The family names fontconfig gives a face: what an application may ask for.
void AddDeviceFamilies(const WINDOWS_FONT& face, std::vector<std::string>* families) {
  int count = 0;
  FcPattern* pattern = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(face.file_path.c_str()),
                                       static_cast<unsigned>(face.face_index), nullptr, &count);
  if (!pattern) return;
  FcChar8* family = nullptr;
  // A face may carry several family names, for instance one per language; the loop ends at the
  // first index without one. The strings belong to the pattern and are copied before it is
  // destroyed.
  for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
    families->push_back(reinterpret_cast<const char*>(family));
  }
  FcPatternDestroy(pattern);
}

// The faces of each file and the families fontconfig gives them, one
// result per file in file order. Opening a font file costs a millisecond or
// more and a system has hundreds of them, so a few threads read them (each
// read has its own FreeType library).
std::vector<InstalledFontFile> ReadFontFiles(const std::vector<std::string>& files) {
  // Sized before the threads start, so that each writes to its own elements and needs no lock.
  std::vector<InstalledFontFile> perFile(files.size());
  std::atomic<std::size_t> next{0};
  auto read = [&] {
    // The atomic counter gives each index to one thread; a thread stops when its index is past the
    // end.
    for (std::size_t i; (i = next++) < files.size();) {
      // No adjuster here: these records may go into the cache, and Enumerate adjusts them after
      // they come back.
      ReadInstalledFontFile(files[i], nullptr, &perFile[i].faces);
      for (const WINDOWS_FONT& face : perFile[i].faces) AddDeviceFamilies(face, &perFile[i].families);
    }
  };
  // The calling thread reads too, so 8 cores give 3 helpers and 4 readers. hardware_concurrency
  // may answer 0, which counts as 1 and gives no helper.
  const unsigned helpers = std::min(std::max(std::thread::hardware_concurrency(), 1u), 4u) - 1;
  std::vector<std::thread> threads;
  // An exception that left a thread's function would end the process, so each helper stores its
  // own for the caller to throw again.
  std::vector<std::exception_ptr> failures(helpers);
  // No more readers than files: two files start one helper at most.
  for (unsigned k = 0; k < helpers && k + 1 < files.size(); ++k)
    threads.emplace_back([&, k] {
      try {
        read();
      } catch (...) {
        failures[k] = std::current_exception();
      }
    });
  std::exception_ptr own;
  try {
    read();
  } catch (...) {
    own = std::current_exception();
  }
  // Every helper is joined before anything is thrown again, since they use this function's locals
  // and destroying a joinable thread ends the process.
  for (std::thread& t : threads) t.join();
  if (own) std::rethrow_exception(own);
  for (const std::exception_ptr& f : failures)
    if (f) std::rethrow_exception(f);
  return perFile;
}

// The files directly in the folder, links followed; subfolders are not entered. A folder that
// cannot be opened gives an empty list.
std::vector<std::string> FolderFiles(const std::string& folder) {
  std::vector<std::string> files;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string path = folder + "/" + entry->d_name;
      struct stat info;
      if (stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) files.push_back(path);
    }
    closedir(dir);
  }
  // readdir gives no fixed order, and the order of the files decides the order of the faces and so
  // which of several equal matches wins.
  std::sort(files.begin(), files.end());
  return files;
}

// Appends the strings of a fontconfig list and frees it.
void AppendStrings(FcStrList* list, std::vector<std::string>* out) {
  if (!list) return;
  while (FcChar8* text = FcStrListNext(list)) out->push_back(reinterpret_cast<const char*>(text));
  FcStrListDone(list);
}

// Every font file fontconfig knows, and what fontconfig builds that list
// from: its configuration files and their folders, the user's
// configuration places (which may not exist yet) and the font folders with
// their subfolders.
FontFileListing FontconfigListing() {
  FontFileListing listing;
  // An empty pattern matches every font; only the file property is asked for.
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
  if (FcFontSet* set = FcFontList(nullptr, pattern, objects)) {
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* file = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch) {
        listing.files.push_back(reinterpret_cast<const char*>(file));
      }
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  // Sorted for a fixed order and so that unique, which drops only neighbours, leaves each path
  // once.
  std::sort(listing.files.begin(), listing.files.end());
  listing.files.erase(std::unique(listing.files.begin(), listing.files.end()), listing.files.end());

  std::vector<std::string>& watched = listing.watched;
  FcConfig* config = FcConfigGetCurrent();
  AppendStrings(FcConfigGetConfigFiles(config), &watched);
  // The loop appends to the list it walks, so the count is taken first and only the configuration
  // files are visited.
  const std::size_t configFiles = watched.size();
  for (std::size_t i = 0; i < configFiles; ++i) {
    const std::size_t slash = watched[i].rfind('/');
    // /etc/fonts/fonts.conf adds /etc/fonts. A file directly under the root adds nothing.
    if (slash != std::string::npos && slash > 0) watched.push_back(watched[i].substr(0, slash));
  }
  AppendStrings(FcConfigGetConfigDirs(config), &watched);
  AppendStrings(FcConfigGetFontDirs(config), &watched);
  const std::string config_home = platform::SpecialFolderPath(platform::SpecialFolder::kConfig);
  if (!config_home.empty()) {
    // These are watched even when missing, so that creating one of them makes the cached list out
    // of date.
    for (const char* place : {"/fontconfig", "/fontconfig/conf.d", "/fontconfig/fonts.conf"})
      watched.push_back(config_home + place);
  }
  const std::string home = platform::SpecialFolderPath(platform::SpecialFolder::kHome);
  if (!home.empty()) {
    for (const char* place : {"/.fonts.conf", "/.fonts.conf.d"}) watched.push_back(home + place);
  }
  std::sort(watched.begin(), watched.end());
  watched.erase(std::unique(watched.begin(), watched.end()), watched.end());
  return listing;
}


std::string WithoutSpaces(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != ' ') out.push_back(c);
  }
  return out;
}

// Compares without regard to ASCII case; an empty prefix fits every text.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && strncasecmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
  return strcasecmp(a.c_str(), b.c_str()) == 0;
}

}  // namespace

void CFontEnumerator::Enumerate(const FaceAdjuster& given) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // The test is on the faces, not on built_: after a build that found none, another call reads the
  // fonts again.
  if (!faces_.empty()) return;
  // Whoever comes first builds the list the way it was asked for.
  const FaceAdjuster adjust = given ? given : firstUseAdjust_;
  device_faces_.clear();
  matches_.clear();
  // The system's fonts are read through the cache; a font folder (tests,
  // developers) is read afresh.
  const char* folder = std::getenv(kFontsFolderVariable);
  // A variable that is set but empty counts as not set.
  const bool system = !(folder && *folder);
  std::vector<InstalledFontFile> perFile =
      system ? ReadThroughFaceCache(FontconfigListing, InstalledFaceCacheContext(), InstalledFaceCachePath(), ReadFontFiles)
             : ReadFontFiles(FolderFiles(folder));
  std::vector<WINDOWS_FONT> faces;
  std::vector<std::string> families;
  for (InstalledFontFile& file : perFile) {
    faces.insert(faces.end(), std::make_move_iterator(file.faces.begin()), std::make_move_iterator(file.faces.end()));
    families.insert(families.end(), std::make_move_iterator(file.families.begin()),
                    std::make_move_iterator(file.families.end()));
  }
  perFile = std::vector<InstalledFontFile>();

  // The alias families join the list before the filter below, which would otherwise drop faces
  // carrying those names.
  for (const std::string& family : internal::AddWindowsAliases(&faces)) families.push_back(family);
  // The PostScript style words apply to the names the faces now carry.
  if (adjust) {
    for (WINDOWS_FONT& face : faces) adjust(&face);
  }
  std::unordered_set<std::string> listed;
  for (std::string& family : families) {
    // The set keeps its own copy, so the string can be moved on. The first appearance of a family
    // decides its place.
    if (listed.insert(family).second) device_faces_.push_back(std::move(family));
  }
  // Only faces whose family the device lists are kept.
  faces_.reserve(faces.size());
  for (WINDOWS_FONT& face : faces) {
    if (face.family_name.empty()) continue;
    if (listed.count(face.family_name) == 0) continue;
    // "Times New Roman" becomes "TimesNewRoman", so that a request written without spaces matches
    // in step D of Match.
    if (face.device_face_name.empty()) face.device_face_name = WithoutSpaces(face.family_name);
    faces_.push_back(std::move(face));
  }
  // Stored last: whoever reads true in BuildIfAsked without the lock finds the lists complete. If
  // reading throws, the flag stays false.
  built_.store(true, std::memory_order_release);
}

// Only records the wish. It has no effect once the lists are built; before that, a later call
// replaces the adjuster of an earlier one.
void CFontEnumerator::EnumerateOnFirstUse(const FaceAdjuster& adjust) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (built_.load(std::memory_order_relaxed)) return;
  onFirstUse_ = true;
  firstUseAdjust_ = adjust;
}

// Called by every question before it takes the lock itself. If nobody asked for a build on first
// use, the lists stay as they are, possibly empty.
void CFontEnumerator::BuildIfAsked() const {
  if (built_.load(std::memory_order_acquire)) return;
  // Waits for a build under way; builds when asked to and nobody has.
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // Checked again under the lock, as another thread may have finished the build meanwhile.
  // Enumerate takes the same lock again, which is why it is recursive.
  if (onFirstUse_ && !built_.load(std::memory_order_relaxed))
    const_cast<CFontEnumerator*>(this)->Enumerate(firstUseAdjust_);
}

// References from faces() and device_face_names() and the strings returned by the Find methods
// must not be used after this.
void CFontEnumerator::Clear() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  device_faces_.clear();
  faces_.clear();
  matches_.clear();
  built_.store(false, std::memory_order_relaxed);
  onFirstUse_ = false;
  firstUseAdjust_ = nullptr;
}

const std::vector<WINDOWS_FONT>& CFontEnumerator::faces() const {
  BuildIfAsked();
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // The reference is used after the lock is released, which works because a built list stays
  // unchanged until Clear.
  return faces_;
}

const std::vector<std::string>& CFontEnumerator::device_face_names() const {
  BuildIfAsked();
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return device_faces_;
}

const char* CFontEnumerator::FindByPostScriptName(const char* name, int* face_index) const {
  if (!name) return nullptr;
  BuildIfAsked();
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // The comparison respects case, unlike Match. When nothing matches, *face_index is left as it
  // was.
  for (const WINDOWS_FONT& face : faces_) {
    if (face.postscript_name == name) {
      if (face_index) *face_index = face.face_index;
      return face.file_path.c_str();
    }
  }
  return nullptr;
}

const char* CFontEnumerator::FindBestFace(const char* name, int weight, int width_class, bool italic,
                                          bool style_only, bool* found, WINDOWS_FONT* out) const {
  const WINDOWS_FONT* face = nullptr;
  if (name) {
    BuildIfAsked();
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // Weight 700, width class 5, italic and not style_only for Arial give "700,5,10Arial". The
    // name comes last, after fields of clear extent, so two different requests cannot share a key.
    std::string request = std::to_string(weight) + ',' + std::to_string(width_class) + ',' +
                          (italic ? '1' : '0') + (style_only ? '1' : '0') + name;
    auto known = matches_.find(request);
    if (known == matches_.end()) {
      face = Match(name, weight, width_class, italic, style_only);
      // A miss is kept as -1, so that a font that is not there is not searched for again.
      matches_.emplace(std::move(request), face ? static_cast<int>(face - faces_.data()) : -1);
    } else if (known->second >= 0) {
      face = &faces_[known->second];
    }
  }
  if (found) *found = face != nullptr;
  if (!face) return nullptr;
  if (out) *out = *face;
  return face->family_name.c_str();
}

// Tries steps A to D twice: first counting only faces that meet weight, width class and slant,
// then counting all. Take "Arial" at weight 700, upright, with ArialMT (400) and Arial-BoldMT
// (700) in the list: A counts only the bold face, whose name is not equal, so B is skipped, and C
// returns it because "-BoldMT" follows the request.
const WINDOWS_FONT* CFontEnumerator::Match(const std::string& name, int weight, int width_class,
                                           bool italic, bool style_only) const {
  auto criteria = [&](const WINDOWS_FONT& f) {
    return (weight == 0 || f.weight == weight) && (width_class == 0 || f.width_class == width_class) &&
           f.italic == italic;
  };
  for (int stage = 0; stage < 2; ++stage) {
    auto counts = [&](const WINDOWS_FONT& f) { return stage == 1 || criteria(f); };
    int counted = 0;
    const WINDOWS_FONT* single = nullptr;
    if (!style_only) {
      // A: the PostScript name begins with the request.
      for (const WINDOWS_FONT& f : faces_) {
        if (StartsWithNoCase(f.postscript_name, name) && counts(f)) {
          ++counted;
          single = &f;
        }
      }
      // An exact name is not enough: if another counted face also begins with the request, the
      // choice is left to C and D.
      if (counted == 1 && EqualsNoCase(single->postscript_name, name)) return single;
      // B: the full name begins with it, only when A found none.
      if (counted == 0) {
        for (const WINDOWS_FONT& f : faces_) {
          if ((StartsWithNoCase(f.full_name, name) || StartsWithNoCase(f.full_name_no_spaces, name)) &&
              counts(f)) {
            ++counted;
            single = &f;
          }
        }
        if (counted == 1 &&
            (EqualsNoCase(single->full_name, name) || EqualsNoCase(single->full_name_no_spaces, name))) {
          return single;
        }
      }
    }
    // C: the PostScript name is the request followed by "-" or "MT".
    counted = 0;
    // For "Arial", ArialMT and Arial-BoldMT count but ArialNarrow does not, nor does a face named
    // exactly Arial. The suffix is compared with case.
    for (const WINDOWS_FONT& f : faces_) {
      if (!StartsWithNoCase(f.postscript_name, name)) continue;
      const std::string rest = f.postscript_name.substr(name.size());
      if ((rest.compare(0, 1, "-") == 0 || rest.compare(0, 2, "MT") == 0) && counts(f)) {
        ++counted;
        single = &f;
      }
    }
    if (counted == 1) return single;
    // D: the family or device face is the request.
    std::vector<const WINDOWS_FONT*> family;
    for (const WINDOWS_FONT& f : faces_) {
      if (EqualsNoCase(f.family_name, name) || EqualsNoCase(f.device_face_name, name)) {
        if (stage == 1 || criteria(f)) family.push_back(&f);
      }
    }
    if (family.size() == 1) return family[0];
    // Several faces in the first stage are left for the second, where the family is narrowed by
    // distance.
    if (stage == 1 && !family.empty()) {
      // Keeps the faces at the smallest distance in their order. For weight 550, faces of 400 and
      // 700 are both 150 away and both stay; for 600 only the 700 stays. At least one face is left
      // each time.
      auto keep_closest = [&family](auto distance) {
        int best = 1 << 30;
        for (const WINDOWS_FONT* f : family) best = std::min(best, distance(*f));
        std::vector<const WINDOWS_FONT*> kept;
        for (const WINDOWS_FONT* f : family) {
          if (distance(*f) == best) kept.push_back(f);
        }
        family.swap(kept);
      };
      // Weight narrows first, so it outranks width class, and both outrank slant.
      if (weight != 0) keep_closest([weight](const WINDOWS_FONT& f) { return std::abs(f.weight - weight); });
      if (width_class != 0) {
        keep_closest([width_class](const WINDOWS_FONT& f) { return std::abs(f.width_class - width_class); });
      }
      // If no remaining face has the wanted slant, all are equally far and stay, and the first in
      // list order is taken.
      keep_closest([italic](const WINDOWS_FONT& f) { return f.italic == italic ? 0 : 1; });
      return family.front();
    }
  }
  return nullptr;
}

CFontEnumerator& InstalledFonts() {
  // Created by the first call; the language makes sure that threads calling at once get the same
  // finished object.
  static CFontEnumerator enumerator;
  return enumerator;
}

}  // namespace gdi
