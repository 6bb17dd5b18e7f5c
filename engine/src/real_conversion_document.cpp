#include "engine/real_conversion_document.h"

#include <vector>

namespace engine {

namespace {

class RealConversionDocument : public app::ConversionDocument {
 public:
  RealConversionDocument(const ConversionHooks& hooks, int analysisThreads) : converter_(document_, hooks) {
    converter_.SetAnalysisThreads(analysisThreads);
  }

  void SetPasswordCallback(app::PasswordCallback callback, void* userData) override {
    document_.SetPasswordCallback(callback, userData);
  }
  void SetProgressCallback(app::ProgressCallback callback, void* userData) override {
    document_.SetProgressCallback(callback, userData);
  }
  bool Open(const std::u16string& path) override { return document_.Open(path); }
  int GetPageCount() const override { return document_.GetPageCount(); }
  std::optional<std::u16string> GetTitle() const override { return document_.GetTitle(); }
  std::optional<std::u16string> GetAuthor() const override { return document_.GetAuthor(); }
  void SetTitle(const std::u16string& title) override { document_.SetTitle(title); }
  void SetAuthor(const std::u16string& author) override { document_.SetAuthor(author); }
  void SetCropArea(bool enable, const app::CropPoint& first, const app::CropPoint& second) override {
    const platform::POINT a{first.x, first.y}, b{second.x, second.y};
    document_.SetCropArea(enable, &a, &b);
  }
  void SetConversionOptions(const app::DocumentConversionOptions& o) override {
    ConversionOptions options;
    options.layoutMode = o.layout_mode;
    options.images = o.images;
    options.shapes = o.shapes;
    options.text = o.text;
    options.shadings = o.shadings;
    options.mergeImages = o.merge_images;
    options.chainShapes = o.chain_shapes;
    options.hiddenObjects = o.hidden_objects;
    options.mediaBox = o.media_box;
    options.orientationVote = o.orientation_vote;
    options.clipping = o.clipping;
    options.ocrMode = o.ocr_mode;
    options.optionBits = o.option_bits;
    document_.SetConversionOptions(options);
  }
  bool ConvertToEpub(const std::u16string& outputPath, int count, const app::PageRange* ranges) override {
    const std::vector<PageRange> own = Ranges(count, ranges);
    return converter_.ConvertToEpub(outputPath, static_cast<int>(own.size()), own.data());
  }
  bool ConvertToMobi(const std::u16string& outputPath, int count, const app::PageRange* ranges) override {
    const std::vector<PageRange> own = Ranges(count, ranges);
    return converter_.ConvertToMobi(outputPath, static_cast<int>(own.size()), own.data());
  }
  // The scanned-document tests come with the OCR plug-in; until then no
  // document counts as scanned.
  bool IsScannedDocument() override { return false; }

 private:
  static std::vector<PageRange> Ranges(int count, const app::PageRange* ranges) {
    std::vector<PageRange> own;
    for (int i = 0; ranges && i < count; ++i) own.push_back(PageRange{ranges[i].first, ranges[i].last});
    return own;
  }

  PDFDocument document_;
  DocumentConverter converter_;
};

}  // namespace

std::unique_ptr<app::ConversionDocument> CreateRealConversionDocument(const ConversionHooks& hooks,
                                                                       int analysisThreads) {
  return std::make_unique<RealConversionDocument>(hooks, analysisThreads);
}

void InstallRealConversionDocuments() {
  app::SetConversionDocumentFactory([] { return CreateRealConversionDocument(); });
}

}  // namespace engine
