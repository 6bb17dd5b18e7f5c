#pragma once
// The local print spooler and its printer devices. A printer queue is a
// definition file "<spool>/queues/<queue name>.ini" whose [Queue] section
// names the driver program (Driver=), and may give the default paper in
// tenths of a millimetre (PaperWidth=, PaperLength=; A4 otherwise). The spool
// folder is $ORVANT_SPOOL_DIR, else "<application data>/orvant-spool".
//
// A job's pages are drawn into a software canvas (a 24-bit device-independent
// bitmap at the page's print quality in dots per inch) and, when the job
// ends, written as one PDF into "<spool>/jobs" together with a job ticket.
// The queue's driver is then started as "<driver> <ticket> <spooled PDF>";
// what it makes of the job is its own affair.
//
// A name with no definition there may be a queue of the system's print
// service (CUPS): when `lpstat -p NAME` knows it, the job's PDF is handed to
// `lp -d NAME` and leaves nothing in the spool folder.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imagekit/image.h"

namespace print {

// The device-mode fields this program sets, with their flags and values.
struct DevMode {
  static constexpr std::uint32_t kPaperSizeField = 0x2;
  static constexpr std::uint32_t kPaperLengthField = 0x4;
  static constexpr std::uint32_t kPaperWidthField = 0x8;
  static constexpr std::uint32_t kPrintQualityField = 0x400;
  static constexpr std::int16_t kUserPaper = 256;
  static constexpr std::int16_t kA4Paper = 9;

  std::uint32_t fields = 0;
  std::int16_t orientation = 1;  // portrait
  std::int16_t paperSize = kA4Paper;
  std::int16_t paperLength = 2970;  // tenths of a millimetre
  std::int16_t paperWidth = 2100;
  std::int16_t printQuality = 300;  // dots per inch
  std::int16_t copies = 1;
};

std::string SpoolFolder();
std::string QueueDefinitionPath(const std::string& queue);

// An open printer queue (OpenPrinter / DocumentProperties / ClosePrinter).
class PrinterQueue {
 public:
  // Null when the queue has no definition.
  static std::unique_ptr<PrinterQueue> Open(const std::string& queue);
  const std::string& name() const { return name_; }
  // The queue's default settings.
  const DevMode& DefaultDevMode() const { return defaults_; }
  // Merges `in` into the queue's settings the way a driver validates them
  // (paper sides between 1 and 32767 tenths of a millimetre, quality at least
  // 1 dpi) and returns them.
  DevMode Merge(const DevMode& in) const;
  const std::string& driver() const { return driver_; }
  // A queue of the system's print service rather than a local definition.
  bool system() const { return system_; }

 private:
  std::string name_;
  std::string driver_;
  bool system_ = false;
  DevMode defaults_;
};

// One printed page as the spooler keeps it.
struct SpooledPage {
  imagekit::Image canvas;
  double widthPt = 0;  // paper size in points
  double heightPt = 0;
};

// A printer device context for one queue.
class PrinterDC {
 public:
  // Null when the queue cannot be opened.
  static std::unique_ptr<PrinterDC> Create(const std::string& queue);

  // Each false on misuse (a job or page already started or not started) or failure.
  bool StartDoc(const std::string& documentName);
  // Paper for the pages that follow; ignored inside a page.
  bool Reset(const DevMode& mode);
  bool StartPage();
  bool EndPage();
  // Spools the job and starts the queue's driver on it.
  bool EndDoc();

  // The page being drawn, white at StartPage.
  imagekit::Image* Canvas() { return inPage_ ? &page_.canvas : nullptr; }
  int DotsPerInch() const { return mode_.printQuality; }
  // The printable area in millimetres (the whole paper: a PDF has no margins).
  double HorzSizeMm() const { return mode_.paperWidth / 10.0; }
  double VertSizeMm() const { return mode_.paperLength / 10.0; }
  // Where EndDoc left the job: its PDF and its ticket.
  const std::string& spooledPdf() const { return spooledPdf_; }
  const std::string& ticketPath() const { return ticket_; }

 private:
  std::unique_ptr<PrinterQueue> queue_;
  DevMode mode_;
  bool inDoc_ = false;
  bool inPage_ = false;
  std::string documentName_;
  SpooledPage page_;
  std::vector<SpooledPage> pages_;
  std::string spooledPdf_;
  std::string ticket_;
};

// Spools a job whose pages come already laid out as a PDF (the office
// programs render their own pages) and starts the queue's driver on it, as
// EndDoc does. The PDF is copied; false when the queue cannot be opened or the
// job cannot be spooled.
bool SpoolPdfDocument(const std::string& queue, const std::string& documentName, const std::string& pdfPath);

// Writes pages as a PDF, each page's canvas as a JPEG image filling its
// paper, through a temporary file moved into place. False on failure.
bool WriteImagePagesPdf(const std::vector<SpooledPage>& pages, const std::string& path);

}  // namespace print
