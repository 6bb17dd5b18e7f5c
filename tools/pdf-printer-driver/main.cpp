// orvant-pdf-printer-driver TICKET SPOOLED-PDF
//
// The driver the local spooler starts for a job of the PDF printer queue. It
// asks the print task through the Preprocess pipe whether to go on and where
// the PDF goes, records that path in the job ticket, writes the PDF there
// (under a temporary name, moved into place), reports one progress record
// per page and a finished record on the Progress pipe, and connects the
// Printer Client pipe when it is done. When the task drops the Progress
// connection (it was stopped), the driver drops the job, its PDF included,
// and signals the stop event. The spooled
// files are removed on every path. Exit code 0 when the job was written or
// dropped on request, 1 on failure.
#include <cstdio>
#include <string>

#include "ipc/named_event.h"
#include "ipc/named_pipe.h"
#include "ipc/printer_pipes.h"
#include "platform/files.h"
#include "platform/text_codec.h"
#include "print/job_ticket.h"

namespace {

// The page count of a spooled PDF, from its page tree's /Count.
int CountPages(const std::string& pdf) {
  size_t tree = pdf.find("/Type /Pages");
  if (tree == std::string::npos) tree = pdf.find("/Type/Pages");  // writers that save the space
  const size_t count = pdf.find("/Count ", tree == std::string::npos ? 0 : tree);
  return count == std::string::npos ? 0 : std::atoi(pdf.c_str() + count + 7);
}

bool Send(ipc::NamedPipeEndpoint& pipe, const ipc::PrinterProgressRecord& record) {
  const auto bytes = record.Encode();
  return pipe.Write(bytes.data(), bytes.size()) == static_cast<int>(bytes.size());
}

int Drive(const std::string& ticketPath, const std::string& spooled) {
  print::JobTicketIni ticket(ticketPath);
  ticket.SetPreprocessedByMainApp(true);
  ipc::NamedPipeEndpoint preprocess = ipc::NamedPipeEndpoint::OpenClient(ipc::kPreprocessPipe);
  std::uint8_t go = 0;
  if (!preprocess.IsValid() || preprocess.Read(&go, 1) != 1) {
    std::fprintf(stderr, "orvant-pdf-printer-driver: no print task answered\n");
    return 1;
  }
  if (go == 0) {
    ticket.SetPreprocessingResult(false);
    return 0;
  }
  ticket.SetPreprocessingResult(true);
  const std::u16string output = preprocess.ReadString();
  if (output.empty() || !ticket.SetPdfFile(output)) {
    std::fprintf(stderr, "orvant-pdf-printer-driver: no output path\n");
    return 1;
  }
  std::string pdf;
  if (!platform::ReadFile(spooled, pdf)) return 1;
  const int pages = CountPages(pdf);

  ipc::NamedPipeEndpoint progress = ipc::NamedPipeEndpoint::OpenClient(ipc::kProgressPipe);
  if (!progress.IsValid()) return 1;
  for (int page = 1; page <= pages; ++page) {
    if (!Send(progress, {false, page, pages})) {
      ipc::NamedEvent(ipc::kHelperStopEvent).Set();  // the task stopped: let it go
      return 0;
    }
  }
  // The ticket names the PDF; it is written before the job is reported finished.
  platform::AtomicFileWriter writer(platform::Utf16ToUtf8(ticket.GetPdfFile()));
  if (!writer.ok() || !writer.Write(pdf) || !writer.Commit()) {
    std::fprintf(stderr, "orvant-pdf-printer-driver: cannot write the PDF\n");
    return 1;
  }
  if (!Send(progress, {true, pages, pages})) {
    // The task stopped meanwhile: its PDF is not wanted.
    platform::RemoveTree(platform::Utf16ToUtf8(ticket.GetPdfFile()));
    ipc::NamedEvent(ipc::kHelperStopEvent).Set();
    return 0;
  }
  ipc::NamedPipeEndpoint client = ipc::NamedPipeEndpoint::OpenClient(ipc::kPrinterClientPipe);
  return client.IsValid() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: orvant-pdf-printer-driver TICKET SPOOLED-PDF\n");
    return 2;
  }
  const int result = Drive(argv[1], argv[2]);
  platform::RemoveTree(argv[2]);
  platform::RemoveTree(argv[1]);
  return result;
}
