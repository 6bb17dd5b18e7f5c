/*
 * Turns drawn pages or a finished PDF into a print job in the spool folder and passes that job to
 * a queue. A caller creates a device context for a queue, then goes through StartDoc, StartPage,
 * EndPage and EndDoc in that order, with Reset allowed between pages. One flag for an open
 * document and one for an open page refuse calls made out of order. Pages stay in memory until
 * EndDoc, where SpoolJob has them written as a PDF; SpoolPdfDocument reaches the same function
 * with the bytes of an existing file.
 */
#include "print/spooler.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/special_folders.h"
#include "platform/text_codec.h"
#include "print/profile.h"

namespace print {
namespace {

// Fits a configured number into a 16-bit field: with a low of 1, a 0 becomes 1 and 40000 becomes
// 32767.
std::int16_t Clamp16(int value, int low) { return static_cast<std::int16_t>(std::clamp(value, low, 32767)); }

// A name unique to this process and job, for the spooled files.
std::string JobName() {
  static std::atomic<unsigned> counter{0};
  const auto now = std::chrono::system_clock::now().time_since_epoch().count();
  // The counter keeps two names apart even when both jobs read the same clock value.
  return "job-" + std::to_string(getpid()) + "-" + std::to_string(now) + "-" + std::to_string(++counter);
}

}  // namespace

std::string SpoolFolder() {
  // A variable that is set but empty counts as unset, so the application data folder is used.
  if (const char* folder = std::getenv("ORVANT_SPOOL_DIR"); folder != nullptr && *folder != '\0') return folder;
  const std::string data = platform::SpecialFolderPath(platform::SpecialFolder::kAppData);
  return data.empty() ? std::string() : data + "/orvant-spool";
}

std::string QueueDefinitionPath(const std::string& queue) {
  // The name must be a single file name below queues; a slash would lead into another folder.
  if (queue.empty() || queue.find('/') != std::string::npos) return std::string();
  const std::string folder = SpoolFolder();
  return folder.empty() ? std::string() : folder + "/queues/" + queue + ".ini";
}

// True when the system's print service has a queue of that name.
static bool IsSystemQueue(const std::string& queue) {
  // The name is passed to lpstat and lp as an argument, where a leading dash would be read as an
  // option.
  if (queue.empty() || queue.find_first_of("/ \t") != std::string::npos || queue[0] == '-') return false;
  const std::string lpstat = platform::FindProgramInPath("lpstat");
  // lp is looked for as well because SpoolJob needs it later to submit the job.
  return !lpstat.empty() && !platform::FindProgramInPath("lp").empty() &&
         platform::RunProcess({lpstat, "-p", queue}) == 0;
}

std::unique_ptr<PrinterQueue> PrinterQueue::Open(const std::string& queue) {
  const std::string definition = QueueDefinitionPath(queue);
  if (definition.empty() || !platform::IsRegularFile(definition)) {
    // A definition file takes precedence over a system queue of the same name.
    if (!IsSystemQueue(queue)) return nullptr;
    auto printer = std::make_unique<PrinterQueue>();
    printer->name_ = queue;
    printer->system_ = true;
    return printer;
  }
  auto printer = std::make_unique<PrinterQueue>();
  printer->name_ = queue;
  printer->driver_ = platform::Utf16ToUtf8(GetPrivateProfileString(u"Queue", u"Driver", u"", definition));
  // Sizes are in tenths of a millimetre, as the division by 254 in StartPage shows: the fallbacks
  // mean 210 by 297 mm at 300 dots per inch.
  printer->defaults_.paperWidth = Clamp16(GetPrivateProfileInt(u"Queue", u"PaperWidth", 2100, definition), 1);
  printer->defaults_.paperLength = Clamp16(GetPrivateProfileInt(u"Queue", u"PaperLength", 2970, definition), 1);
  printer->defaults_.printQuality = Clamp16(GetPrivateProfileInt(u"Queue", u"PrintQuality", 300, definition), 1);
  return printer;
}

// A caller's setting counts only when its flag is set and its value is at least 1. With just the
// width flagged, as 1000, the result is 1000 wide with the queue's own length and quality.
DevMode PrinterQueue::Merge(const DevMode& in) const {
  DevMode out = in;
  if (!(in.fields & DevMode::kPaperWidthField) || in.paperWidth < 1) out.paperWidth = defaults_.paperWidth;
  if (!(in.fields & DevMode::kPaperLengthField) || in.paperLength < 1) out.paperLength = defaults_.paperLength;
  if (!(in.fields & DevMode::kPrintQualityField) || in.printQuality < 1) out.printQuality = defaults_.printQuality;
  return out;
}

std::unique_ptr<PrinterDC> PrinterDC::Create(const std::string& queue) {
  std::unique_ptr<PrinterQueue> printer = PrinterQueue::Open(queue);
  if (!printer) return nullptr;
  auto dc = std::make_unique<PrinterDC>();
  dc->mode_ = printer->DefaultDevMode();
  dc->queue_ = std::move(printer);
  return dc;
}

bool PrinterDC::StartDoc(const std::string& documentName) {
  if (inDoc_) return false;
  inDoc_ = true;
  documentName_ = documentName;
  pages_.clear();
  return true;
}

bool PrinterDC::Reset(const DevMode& mode) {
  if (inPage_) return false;
  // The merge starts from the queue's defaults, not from the current mode, so a setting from an
  // earlier Reset is dropped unless it is given again.
  mode_ = queue_->Merge(mode);
  return true;
}

bool PrinterDC::StartPage() {
  if (!inDoc_ || inPage_) return false;
  // The canvas at the page's resolution; its pixel count is bounded by the
  // image kit, so absurd paper at high quality fails here instead of later.
  const double inchesWide = mode_.paperWidth / 254.0;
  const double inchesLong = mode_.paperLength / 254.0;
  // Adding 0.5 rounds to the nearest pixel: 2100 at 300 dpi is 8.268 inches, or 2480 pixels, and a
  // length of 2970 gives 3508.
  const int width = std::max(1, static_cast<int>(inchesWide * mode_.printQuality + 0.5));
  const int height = std::max(1, static_cast<int>(inchesLong * mode_.printQuality + 0.5));
  page_ = SpooledPage();
  if (!page_.canvas.Create(width, height, 24)) return false;
  page_.canvas.Clear(255);
  page_.canvas.SetXDpi(mode_.printQuality);
  page_.canvas.SetYDpi(mode_.printQuality);
  // Points come from the unrounded inches, so the PDF page keeps its exact size: 2100 gives about
  // 595.3 points.
  page_.widthPt = inchesWide * 72.0;
  page_.heightPt = inchesLong * 72.0;
  inPage_ = true;
  return true;
}

bool PrinterDC::EndPage() {
  if (!inPage_) return false;
  inPage_ = false;
  pages_.push_back(std::move(page_));
  // The old page was moved from, so a fresh one takes its place.
  page_ = SpooledPage();
  return true;
}

namespace {

// Writes the job's PDF (through `write`) and its ticket into the jobs folder
// and hands them to the queue's driver; nothing of the job stays behind on
// failure.
template <typename WritePdf>
bool SpoolJob(const PrinterQueue& queue, const std::string& documentName, WritePdf write, std::string& spooledPdf,
              std::string& ticket) {
  const std::string jobs = SpoolFolder() + "/jobs";
  if (!platform::CreateDirectories(jobs)) return false;
  const std::string name = JobName();
  spooledPdf = jobs + "/" + name + ".pdf";
  ticket = jobs + "/" + name + ".ini";
  const bool spooled =
      write(spooledPdf) && WritePrivateProfileString(u"Document", u"Name", platform::Utf8ToUtf16(documentName), ticket);
  // Either file may exist by now, whichever write failed, so both are removed.
  if (!spooled) {
    platform::RemoveTree(spooledPdf);
    platform::RemoveTree(ticket);
    return false;
  }
  if (queue.system()) {
    // The print service takes its own copy of the job.
    const bool printed = platform::RunProcess({platform::FindProgramInPath("lp"), "-d", queue.name(), "-t",
                                               documentName, "--", spooledPdf}) == 0;
    platform::RemoveTree(spooledPdf);
    platform::RemoveTree(ticket);
    return printed;
  }
  if (queue.driver().empty()) return true;  // a queue without a driver keeps its jobs
  // Success means the driver was started, not that it has printed; both files stay because it
  // still has to read them.
  if (platform::SpawnDetached({queue.driver(), ticket, spooledPdf})) return true;
  platform::RemoveTree(spooledPdf);
  platform::RemoveTree(ticket);
  return false;
}

}  // namespace

bool PrinterDC::EndDoc() {
  if (!inDoc_ || inPage_) return false;
  // The document ends here even if spooling fails; a new attempt has to begin with StartDoc and
  // draw the pages again.
  inDoc_ = false;
  const bool spooled = SpoolJob(
      *queue_, documentName_, [this](const std::string& path) { return WriteImagePagesPdf(pages_, path); }, spooledPdf_,
      ticket_);
  pages_.clear();
  return spooled;
}

bool SpoolPdfDocument(const std::string& queue, const std::string& documentName, const std::string& pdfPath) {
  std::unique_ptr<PrinterQueue> printer = PrinterQueue::Open(queue);
  std::string bytes;
  // A file shorter than five bytes fails the comparison too, so it is refused like other files
  // without a PDF header.
  if (!printer || !platform::ReadFile(pdfPath, bytes) || bytes.compare(0, 5, "%PDF-") != 0) return false;
  std::string spooledPdf, ticket;
  return SpoolJob(
      *printer, documentName, [&bytes](const std::string& path) { return platform::WriteFileAtomic(path, bytes); },
      spooledPdf, ticket);
}

}  // namespace print
