// The conversion's settings as the document keeps them: progress, the
// conversion's context and plug-in, the options, the crop area and the
// pages that make the book.
#include <algorithm>

#include "document/pdf_document.h"
#include "document/pdf_document_members.h"

namespace engine {

void PDFDocument::SetProgressCallback(ProgressCallback callback, void* userData) {
  m_->progressCallback = callback;
  m_->progressUserData = userData;
}

// A muted document, or one without a callback, answers true, so the conversion goes on. A stop
// request can therefore only come through while nothing is muted.
bool PDFDocument::ReportProgress(int done, int total, int kind) {
  if (m_->progressMute > 0 || !m_->progressCallback) return true;
  return m_->progressCallback(m_->progressUserData, done, total, kind);
}

void PDFDocument::MuteProgress() { ++m_->progressMute; }

// An unmute without a matching mute is ignored; a negative count would swallow the next mute.
void PDFDocument::UnmuteProgress() {
  if (m_->progressMute > 0) --m_->progressMute;
}

void PDFDocument::SetConversionContext(const ConversionContext* context) { m_->conversionContext = context; }

const ConversionContext* PDFDocument::GetConversionContext() const { return m_->conversionContext; }

std::optional<PluginLocation> PDFDocument::LocatePlugin(PluginUse use) const {
  const ConversionContext* context = m_->conversionContext;
  if (!context || !context->plugins) return std::nullopt;
  return context->plugins(use);
}

// Stores the problem only while none is noted, so of several problems, even from different
// threads, the first is the one reported.
void PDFDocument::NoteGlyphOcrProblem(OcrProblem problem) {
  OcrProblem none = OcrProblem::kNone;
  m_->glyphOcrProblem.compare_exchange_strong(none, problem);
}

// Reads and clears in one step, so a problem noted at the same moment is either returned now or
// kept for the next take.
OcrProblem PDFDocument::TakeGlyphOcrProblem() { return m_->glyphOcrProblem.exchange(OcrProblem::kNone); }

// Layout mode and hidden-object handling are also kept outside the options, so they are passed on
// here; writing m_->options directly would leave them at their old values.
void PDFDocument::SetConversionOptions(const ConversionOptions& options) {
  m_->options = options;
  SetLayoutMode(options.layoutMode);
  SetHiddenObjectOption(options.hiddenObjects);
}

const ConversionOptions& PDFDocument::GetConversionOptions() const { return m_->options; }

// The corners change only when the area is enabled and both are given. Disabling keeps the old
// corners, and enabling with a null corner uses them again.
void PDFDocument::SetCropArea(bool enable, const platform::POINT* first, const platform::POINT* second) {
  if (enable && first && second) {
    m_->cropFirst = *first;
    m_->cropSecond = *second;
  }
  m_->cropEnabled = enable;
}

// The corners are filled in even when the area is off; the result tells whether they apply.
bool PDFDocument::GetCropArea(platform::POINT* first, platform::POINT* second) const {
  if (first) *first = m_->cropFirst;
  if (second) *second = m_->cropSecond;
  return m_->cropEnabled;
}

void PDFDocument::SetBookPages(std::vector<int> pages) { m_->bookPages = std::move(pages); }

// With book pages {4, 2, 7}, page 7 gives 2 and page 3 gives -1. A page listed twice gives its
// first place.
int PDFDocument::GetBookPage(int pdfPage) const {
  const std::vector<int>& pages = m_->bookPages;
  if (pages.empty()) return pdfPage;
  const auto found = std::find(pages.begin(), pages.end(), pdfPage);
  return found == pages.end() ? -1 : static_cast<int>(found - pages.begin());
}

void PDFDocument::SetExportFlag(bool on) { m_->exportFlag = on; }

bool PDFDocument::GetExportFlag() const { return m_->exportFlag; }

void PDFDocument::SetExportResolution(int dpi) { m_->exportResolution = dpi; }

int PDFDocument::GetExportResolution() const { return m_->exportResolution; }

void PDFDocument::SetHtmlRasterFallback(bool on) { m_->htmlRasterFallback = on; }

bool PDFDocument::GetHtmlRasterFallback() const { return m_->htmlRasterFallback; }

// Goes through SetConversionOptions so that the layout mode and the hidden-object option follow
// too. The progress callback, its mute count and the conversion context are not taken over; a new
// setting has to be added here by hand.
void PDFDocument::CopyConversionSettings(const PDFDocument& source) {
  SetConversionOptions(source.m_->options);
  SetOutputType(source.GetOutputType());
  m_->cropEnabled = source.m_->cropEnabled;
  m_->cropFirst = source.m_->cropFirst;
  m_->cropSecond = source.m_->cropSecond;
  m_->bookPages = source.m_->bookPages;
  m_->exportFlag = source.m_->exportFlag;
  m_->exportResolution = source.m_->exportResolution;
  m_->htmlRasterFallback = source.m_->htmlRasterFallback;
}

}  // namespace engine
