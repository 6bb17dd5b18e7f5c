// The body of a document run: prepare, recognise the pages in their order
// (the next ones made ready and started while the one before is read), and
// write the recognised document in the job's output format.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "imagekit/image.h"
#include "ocr/api/document_job.h"
#include "ocr/api/log_timed_block.h"
#include "ocr/api/page_log.h"
#include "ocr/api/page_preparation.h"
#include "ocr/model/log_location.h"
#include "ocr/model/output_settings.h"
#include "ocr/model/page.h"
#include "ocr/model/page_result_cache.h"
#include "ocr/model/text_metrics.h"
#include "platform/diagnostic_log.h"
#include "platform/files.h"
#include "platform/special_folders.h"
#include "platform/text_codec.h"

namespace ocr {
namespace {

// Pages whose recognition may run ahead of the one the driver waits for. A
// page's regions are read by few workers at a time (its largest region
// alone first, its last ones while the others are done): with a page
// ahead for every processor each worker has a page to read, as when
// pages are read one per processor, while no more page images are held
// than there are processors to read them.
int32_t PagesAhead(const ODocument& document) {
  const int32_t processors = document.systemAnalyzer ? document.systemAnalyzer->processorCount : 1;
  return std::max(2, processors);
}

std::atomic<uint32_t> g_runCounter{0};

// The shared parent of the runs' folders, made for this user alone. A parent
// that someone else owns or can enter is refused rather than used.
bool MakePrivateParent(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// "<temp>/OCRTempDir-<uid>/_<pid>_<counter>_/": unique within the process
// and across processes, never a name another run may already use.
std::string MakeRunFolder() {
  std::string temp = platform::SpecialFolderPath(platform::SpecialFolder::kTemp);
  if (temp.empty()) return std::string();
  const std::string parent = temp + "/OCRTempDir-" + std::to_string(::geteuid());
  for (int attempt = 0; attempt < 1000; ++attempt) {
    if (!MakePrivateParent(parent)) return std::string();
    // Folders of runs killed before they could remove them go first.
    if (attempt == 0) platform::RemoveEntriesOfDeadProcesses(parent, "_", '_');
    const std::string run = parent + "/_" + std::to_string(::getpid()) + "_" + std::to_string(++g_runCounter) + "_";
    if (::mkdir(run.c_str(), 0700) == 0) return run + "/";
    // ENOENT: the last run of another process took the parent away after we
    // made sure of it; make it again.
    if (errno != EEXIST && errno != ENOENT) return std::string();
  }
  return std::string();
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "rbe");
  if (!f) return false;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

int32_t RoundedResolution(int dpi) {
  // The kit already rounds the file's real resolution (+0.5, truncated).
  return dpi <= 72 ? 72 : dpi;
}

// The glyph models and the pixel measures of the recognition are made for
// pages of 300 dpi; at 200 dpi letters touch and thin strokes break at
// those measures. A scan of a lower stated resolution is read from an image
// enlarged to 300 dpi, as the converter draws its pages for the OCR. Below
// half of it (a resolution of 72 is no statement) the page stays as it is:
// more than twice enlarged, the letters are guessed rather than seen.
constexpr int kReadingResolution = 300;

void EnlargeToReadingResolution(imagekit::Image& picture) {
  const int dx = picture.XDpi(), dy = picture.YDpi();
  if (2 * dx < kReadingResolution || 2 * dy < kReadingResolution) return;
  if (dx >= kReadingResolution && dy >= kReadingResolution) return;
  const int nx = std::max(dx, kReadingResolution), ny = std::max(dy, kReadingResolution);
  const int64_t w = static_cast<int64_t>(picture.Width()) * nx / dx;
  const int64_t h = static_cast<int64_t>(picture.Height()) * ny / dy;
  // Too large for the kit: the page is read as it is.
  if (static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > imagekit::kMaxPixels) return;
  // The sharp cubic for two levels and grey alike: a soft one blurs the
  // pixel of paper between two letters of a 200 dpi grey scan below the ink
  // threshold and they are read as one ("in" as "m"); Lanczos rings, and
  // its halo hooks the foot of an "l" ("J"). A grey page stays one channel.
  if (picture.IsGrey() && !picture.GrayScale()) return;
  if (!picture.Resample(static_cast<int>(w), static_cast<int>(h), imagekit::ResampleFilter::CatmullRom)) return;
  picture.SetXDpi(nx);
  picture.SetYDpi(ny);
}

}  // namespace

void DocumentJob::Log(const std::u16string& text) const { platform::DiagnosticLog::Write(u"%s", text); }

int32_t DocumentJob::Execute() {
  int32_t r = InitDocument();
  if (logEnabled) {
    if (const std::u16string log = OcrLogPath(); !log.empty()) platform::DiagnosticLog::Open(log.c_str());
    platform::DiagnosticLog::SetTimePrefix(true);
    Log(u"Product Version: v1.0");
    platform::DiagnosticLog::WriteOsVersion();
    platform::DiagnosticLog::WriteProcessorInfo();
    platform::DiagnosticLog::WriteDisplayInfo();
  }
  if (r != 0) {
    if (logEnabled) Log(u"!! Failed in InitDocument !!");
    return r;
  }
  Log(u"Document processing started...");
  if (params) {
    params->textRegions = 0;
    params->pictureRegions = 0;
  }
  r = ProcessDocument();
  if (r != 0) {
    if (logEnabled) Log(u"!! Failed in ProcessDocument !!");
    return r;
  }
  Log(u"Document processing completed.");
  if (logEnabled) Log(u"Document export started...");
  r = Export();
  if (r != 0) {
    if (logEnabled) Log(u"!! Failed in ExportDocumentTo !!");
    return r;
  }
  Log(u"Document export completed.");
  return 0;
}

int32_t DocumentJob::Export() {
  RecognitionStages& stages = document.Stages();
  switch (formatId) {
    case kOutPdf: {
      OPDFCreatorSettings settings;
      settings.pictureMode = layout > 0 ? 3 : 2;
      return stages.ExportDocumentTo(outputPath, document.exportHolder, &settings, formatId);
    }
    case kOutRtf:
    case kOutRtf2:
    case kOutRtf3: {
      if (!params) return stages.ExportDocumentTo(outputPath, document.exportHolder, nullptr, formatId);
      ORTFCreatorSettings settings;
      settings.pictureMode = params->images == 0 ? 3 : 0;
      return stages.ExportDocumentTo(outputPath, document.exportHolder, &settings, formatId);
    }
    case kOutExcel:
    case kOutEpub:
    case kOutMobi:
    case kOutWord: {
      OEXCELCreatorSettings settings;
      if (params) {
        settings.writerFlags = params->writerOptions;
        if (params->author) settings.SetAuthor(params->author);
        if (params->title) settings.SetTitle(params->title);
      }
      settings.writerKind = formatId - kOutExcel;
      return stages.ExportThroughWriters(outputPath, settings, document);
    }
    default:
      // Text and HTML go to their own creators like every other format, so a
      // run never reports a file it did not write.
      return stages.ExportDocumentTo(outputPath, document.exportHolder, nullptr, formatId);
  }
}

int32_t DocumentJob::InitDocument() {
  const std::string run = MakeRunFolder();
  if (run.empty()) return -1;
  temporaryFolder = platform::PathToUtf16(run);
  if (libraryFolder.empty()) libraryFolder = platform::PathToUtf16(platform::ProgramFolder()) + u"/";
  LogTimedBlock block(u"Document init");
  const int32_t r = document.Init(libraryFolder, temporaryFolder);
  // The exports that set text anew in the installed fonts measure it; their
  // font list is read while the pages are recognised, not after.
  const bool measures = formatId != kOutText && formatId != kOutPdf;
  if (r == 0 && measures && !fontsAhead_) fontsAhead_ = std::make_unique<FontListAhead>();
  return r;
}

int32_t DocumentJob::LoadPageImage(OPage* page, const std::u16string& path, PageLog& log) {
  const std::string native = platform::Utf16ToPath(path);
  int32_t result = -1;
  {
    std::vector<uint8_t> bytes;
    imagekit::Image picture;
    bool decoded = false;
    try {
      decoded =
          ReadWholeFile(native, bytes) && picture.Decode(bytes.data(), bytes.size(), imagekit::ImageType::Unknown);
    } catch (...) {
      decoded = false;  // a loader failure is an unusable page, never an escape
    }
    if (!decoded) {
      if (logEnabled) log.Write(u"%s", u"!! Not valid image file !!");
    } else if (picture.Width() <= 16 || picture.Height() < 16) {
      if (logEnabled)
        log.Write(u"!! Not valid image dimensions: width = %d, height = %d", picture.Width(), picture.Height());
    } else {
      EnlargeToReadingResolution(picture);
      result = page->image->LoadFromKitImage(picture);
      if (result == 0) {
        page->dpiX = RoundedResolution(picture.XDpi());
        page->dpiY = RoundedResolution(picture.YDpi());
        page->status = kPageImagePresent;
      } else if (logEnabled) {
        log.Write(u"%s", u"!! Not valid image file !!");
      }
    }
  }
  std::remove(native.c_str());
  return result;
}

void DocumentJob::ReplaceByPicture(OPage* page) {
  const double dx = page->GetDpiX();
  const double dy = page->GetDpiY();
  page->ClearRegions();
  PageRegion* picture = page->AddRegion(nullptr);
  picture->kind = kRegionPicture;
  picture->box = ORectD{0, 0, (page->image->width - 2) / dx, (page->image->height - 2) / dy};
}

int32_t DocumentJob::ProcessDocument() {
  OFileProgressHandler listener;
  const int32_t n = static_cast<int32_t>(document.pages.size());
  listener.phase = kPhaseDocument;
  listener.pageCount = n;
  listener.timeoutMs = watchdogTimeoutMs;
  listener.watchdogEnabled = 255;
  listener.consoleOutput = 255;
  listener.progressFileOutput = progressFileOutput;
  listener.progressCallback = progressCallback;
  listener.callbackContext = callbackContext;
  listener.params = params;
  platform::DiagnosticLog::Write(u" Total page count: %d", n);
  const double threshold = n > 2 ? 0.49 : 0.51;
  int32_t problems = 0;
  if (params) {
    params->retriesRun = 0;
    params->retryQuarterTurns = 0;
  }
  const bool retries = params && params->rotationAllowed != 0;
  int32_t r = 0;
  // The next pages are asked for, loaded, straightened and localised while
  // page p is recognised, and their recognition starts then too: they take
  // the workers that page p's last regions leave idle. What they write waits
  // until their turn.
  PagePreparer preparer(*this, listener);
  const int32_t ahead = PagesAhead(document);
  for (int32_t p = 1; p <= n; ++p) {
    OPage* page = document.pages[p - 1];
    PreparedPage ready = preparer.Take(p);
    PageLog::WriteHeld(ready.lines);
    if (ready.outcome != kPreparedReady) {
      r = -1;
      break;
    }
    listener.reporting = 255;
    document.currentPageNumber = p;
    document.pageResultCache->LoadPage(page->image);

    // Pages that are read count against the window; pages read to their
    // end wait for their turn outside it, up to as many again.
    const auto feed = [&] {
      for (int32_t q = p + 1; q <= std::min(n, p + 2 * ahead); ++q) {
        if (!preparer.Prepared(q) && preparer.Unfinished() >= ahead) break;
        preparer.PrepareAhead(q);
        preparer.RecogniseAhead(q);
      }
    };
    r = ProcessPreparedPage(page, ready, listener, feed);
    if (r == 0) {
      if (retries) RetryInQuarterTurns(listener, page, p, false, feed);
      // A good page leaves no flag behind for a later failure to be taken by.
      if (params) {
        StoreFlag(&params->timedOut, 0);
        StoreFlag(&params->poorPage, 0);
      }
      continue;
    }
    // The caller's stop ends the run, whatever the flags say.
    const bool timed_out = params && LoadFlag(&params->timedOut);
    bool poor = params && LoadFlag(&params->poorPage);
    if (listener.CancelledByCaller() || (!timed_out && !poor)) {
      Log(u" !! Recognition cancelled due to previous problems !!");
      break;
    }
    if (!timed_out && poor && retries) {
      r = RetryInQuarterTurns(listener, page, p, true, feed);
      if (r == 0) {
        StoreFlag(&params->timedOut, 0);
        StoreFlag(&params->poorPage, 0);
        continue;
      }
    }
    ++problems;
    const double ratio = static_cast<double>(problems) / n;
    Log(u" ! Page recognition problem !");
    if (LoadFlag(&params->timedOut)) {
      platform::DiagnosticLog::Write(u" ! Time out page: %d!", p);
    } else {
      platform::DiagnosticLog::Write(u" ! Poor recognized page: %d!", p);
    }
    if (ratio >= threshold) {
      Log(u" !! Recognition cancelled due to previous problems !!");
      break;
    }
    poor = LoadFlag(&params->poorPage);
    if (LoadFlag(&params->timedOut) || (poor && !page->regions.empty())) ReplaceByPicture(page);
    StoreFlag(&params->timedOut, 0);
    StoreFlag(&params->poorPage, 0);
    r = 0;
  }
  return r;
}

}  // namespace ocr
