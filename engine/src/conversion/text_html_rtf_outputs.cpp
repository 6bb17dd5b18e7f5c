// The RTF entry point, and the plain-text and positioned HTML outputs that
// reuse the page analysis without the writer interface.
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "content/page_font_resources.h"
#include "conversion/conversion_driver.h"
#include "conversion/conversion_failure.h"
#include "fonts/windows_fonts.h"
#include "output/html_page_writer.h"
#include "output/line_reading_order.h"
#include "pagemodel/table.h"
#include "platform/files.h"
#include "platform/text_codec.h"
#include "platform/utf16_text.h"
#include "writers/html_writer.h"
#include "writers/rtf_writer.h"

namespace engine {

using pagemodel::PDFObject;
using pagemodel::PDFObjectDomain;
using pagemodel::PDFTable;
using pagemodel::PDFTextRun;
using pagemodel::kOutputHtml;
using pagemodel::kOutputRtf;
using pagemodel::kOutputText;
using pagemodel::kTypeDomain;
using pagemodel::kTypeTable;
using pagemodel::kTypeTextRun;

namespace {

// What the page's analysis left out (damaged content...), told to the user
// as the book conversions tell it.
void TellPageNotes(const ConversionContext& context, int pageIndex, const std::vector<std::string>& notes) {
  if (context.notice)
    for (const std::string& note : notes) context.notice(pageIndex + 1, note);
}

void CollectDomainText(PDFObjectDomain* domain, std::u16string* out);

// A table's text, a line per row with its cells parted by tabs; the lines
// of one cell are joined by spaces, so that every row stays one line.
void CollectTableText(PDFTable* table, std::u16string* out) {
  for (int row = 0; row < table->GetRowCount(); ++row) {
    for (int column = 0; column < table->GetCellCountInRow(row); ++column) {
      if (column > 0) *out += u'\t';
      const int index = table->FindCell(row, column);
      if (index < 0) continue;
      std::u16string cell;
      CollectDomainText(table->GetCell(index)->GetContentDomain(), &cell);
      while (!cell.empty() && cell.back() == u'\n') cell.pop_back();
      for (char16_t& c : cell)
        if (c == u'\n') c = u' ';
      *out += cell;
    }
    *out += u'\n';
  }
}

// The text of every line of the domain and its nested domains and tables,
// one chain per line in reading order, each ended by a line feed (written
// as CR LF).
void CollectDomainText(PDFObjectDomain* domain, std::u16string* out) {
  if (!domain) return;
  for (int i = 0; i < domain->GetCount(); ++i) {
    PDFObject* o = domain->GetAt(i);
    if (!o || o->deleted || o->prev) continue;
    if (o->GetType() == kTypeTextRun) {
      *out += LineText(static_cast<PDFTextRun*>(o));
      *out += u'\n';
    } else if (o->GetType() == kTypeDomain) {
      CollectDomainText(static_cast<PDFObjectDomain*>(o), out);
    } else if (o->GetType() == kTypeTable) {
      CollectTableText(static_cast<PDFTable*>(o), out);
    }
  }
}

// The output path for the n-th file (0-based) of a per-page HTML output:
// the number goes before the extension of the file name.
std::u16string PerPagePath(const std::u16string& path, int n) {
  if (n == 0) return path;
  const std::u16string number = platform::Utf8ToUtf16(std::to_string(n));
  const std::size_t slash = path.find_last_of(u"/\\");
  const std::size_t dot = path.find_last_of(u'.');
  if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return path + number;
  return path.substr(0, dot) + number + path.substr(dot);
}

void WriteHtmlHead(HTMLWriter& html, const PDFDocument& doc, const platform::Clock& clock) {
  html.BeginHead();
  const platform::DateTime now = clock.LocalNow();
  char date[64];
  std::snprintf(date, sizeof date, "%02d/%02d/%04d %02d:%02d:%02d", now.day, now.month, now.year, now.hour, now.minute,
                now.second);
  html.WriteMeta("creation-date", date);
  if (const auto& title = doc.GetInfo(kInfoTitle)) html.WriteTitle(*title);
  html.EndHead();
}

// The pages of the ranges, and whether the output may be written: why not
// in *failure. Text and HTML are checked as the writers' outputs are, so
// that a file named like its output is never written over.
std::vector<int> PagesToWrite(PDFDocument& doc, const std::u16string& outputPath, int rangeCount,
                              const PageRange* ranges, Failure* failure) {
  std::vector<int> pages;
  if (doc.IsOpen() && doc.GetPageCount() > 0) pages = BuildPageList(doc.GetPageCount(), rangeCount, ranges);
  if (pages.empty()) {
    *failure = Failure::kNoPages;
    return pages;
  }
  *failure = CheckOutput(platform::Utf16ToPath(outputPath), platform::Utf16ToPath(doc.GetInputPath()));
  if (*failure == Failure::kNone && !doc.ReportProgress(0, static_cast<int>(pages.size()), 0))
    *failure = Failure::kStopped;
  if (*failure != Failure::kNone) pages.clear();
  return pages;
}

// Why a file of the output could not be written.
Failure WriteFailure(int error, const std::u16string& outputPath) {
  const Failure failure = FailureOfError(error);
  if (failure != Failure::kWriteFailed) return failure;
  return WriterFailure(error, platform::Utf16ToPath(outputPath));
}

}  // namespace

bool DocumentConverter::ConvertToRtf(const std::u16string& outputPath, int rangeCount, const PageRange* ranges) {
  document_.SetOutputType(kOutputRtf);
  RTFWriter writer;
  writer.SetClock(Context().clock);
  return ConvertDocument(&writer, outputPath, rangeCount, ranges);
}

bool DocumentConverter::ConvertToText(const std::u16string& outputPath, int rangeCount, const PageRange* ranges) {
  PDFDocument& doc = document_;
  doc.SetOutputType(kOutputText);
  analysedPages_ = 0;
  const std::vector<int> pages = PagesToWrite(doc, outputPath, rangeCount, ranges, &failure_);
  if (pages.empty()) return false;
  const int total = static_cast<int>(pages.size());
  if (!BeginWithoutOcrRoad(total)) return false;
  platform::Utf16TextWriter file(platform::Utf16ToPath(outputPath));
  if (!file.ok()) {
    failure_ = WriteFailure(file.error(), outputPath);
    return false;
  }
  EnumerateWindowsFonts();
  doc.ClearPageData();
  TableHandover tables(total);
  for (int i = 0; i < total; ++i) {
    std::u16string text;
    if (i > 0) text += u'\f';
    int width = 0, height = 0;
    const int page = pages[static_cast<std::size_t>(i)];
    analyzer_.SetTableHandover(&tables, i);
    if (analyzer_.AnalyzePage(page, &width, &height, nullptr, nullptr)) {
      ++analysedPages_;
      CountPageLines(doc.GetPageDomain());
      CollectDomainText(&doc.GetPageDomain(), &text);
    }
    TellPageNotes(Context(), page, analyzer_.TakePageNotes());
    // A write the disk refuses fails the whole output.
    if (!file.Write(text)) break;
    if (!doc.ReportProgress(i + 1, total, 0)) {
      doc.ClearPageData();
      failure_ = Failure::kStopped;
      return false;
    }
  }
  doc.ClearPageData();
  if (!InputIntact()) return false;
  if (!file.ok() || !file.Commit()) {
    failure_ = WriteFailure(file.error(), outputPath);
    return false;
  }
  EndWithoutOcrRoad();
  return true;
}

bool DocumentConverter::ConvertToHtml(const std::u16string& outputPath, int rangeCount, const PageRange* ranges,
                                      bool filePerPage, bool rasterize) {
  PDFDocument& doc = document_;
  doc.SetOutputType(kOutputHtml);
  analysedPages_ = 0;
  const std::vector<int> pages = PagesToWrite(doc, outputPath, rangeCount, ranges, &failure_);
  if (pages.empty()) return false;
  const int total = static_cast<int>(pages.size());
  if (!BeginWithoutOcrRoad(total)) return false;

  HtmlPagePlacement placement;
  const std::size_t slash = outputPath.find_last_of(u"/\\");
  if (slash != std::u16string::npos) placement.folder = outputPath.substr(0, slash + 1);
  // Each HTML file is written under a temporary name and moved into place
  // when its last page is in it; a failure or a stop leaves the file as it
  // was and removes nothing that an earlier file of this output holds.
  std::unique_ptr<platform::AtomicFileWriter> file;
  HTMLWriter html;
  struct PageDataReset {
    PDFDocument& doc;
    ~PageDataReset() { doc.ClearPageData(); }
  } pageDataReset{doc};
  TableHandover tables(total);
  for (int n = 0; n < total; ++n) {
    const bool last = n + 1 == total;
    if (n == 0 || filePerPage) {
      file = std::make_unique<platform::AtomicFileWriter>(platform::Utf16ToPath(PerPagePath(outputPath, n)));
      if (!file->ok() || !html.Open(platform::PathToUtf16(file->temp_path()))) {
        failure_ = WriteFailure(file->error(), outputPath);
        return false;
      }
      WriteHtmlHead(html, doc, Context().GetClock());
      if (!doc.ReportProgress(0, total, 0)) {
        failure_ = Failure::kStopped;
        return false;
      }
      EnumerateWindowsFonts();
      doc.ClearPageData();
      // Every font of the document is known before the body.
      if (!LoadDocumentFonts(&doc)) {
        failure_ = Failure::kDamaged;
        return false;
      }
      html.BeginBody();
    }
    int width = 0, height = 0;
    const int page = pages[static_cast<std::size_t>(n)];
    doc.SetHtmlRasterFallback(rasterize);
    analyzer_.SetTableHandover(&tables, n);
    const bool analysed = analyzer_.AnalyzePage(page, &width, &height, nullptr, nullptr);
    doc.SetHtmlRasterFallback(false);
    if (analysed) {
      ++analysedPages_;
      CountPageLines(doc.GetPageDomain());
      placement.pageWidth = width;
      placement.pageHeight = height;
      placement.pageScale = analyzer_.GetPageGeometry().pageScale;
      EmitDomainAsHtml(doc, html, &doc.GetPageDomain(), placement);
      placement.verticalOffset = filePerPage ? 0 : placement.verticalOffset + height;
    }
    TellPageNotes(Context(), page, analyzer_.TakePageNotes());
    if (!doc.ReportProgress(n + 1, total, 0)) {
      failure_ = Failure::kStopped;
      return false;
    }
    if (last || filePerPage) {
      html.EndBody();
      if (!InputIntact()) return false;
      errno = 0;
      const bool closed = html.Close();
      const int closeError = errno;
      if (!closed || !file->Commit()) {
        failure_ = closed ? WriteFailure(file->error(), outputPath)
                          : WriterFailure(closeError, platform::Utf16ToPath(outputPath));
        return false;
      }
    }
  }
  EndWithoutOcrRoad();
  return true;
}

}  // namespace engine
