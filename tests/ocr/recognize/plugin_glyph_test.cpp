// The glyph entry points of the built plug-in, loaded as the converter loads
// it, with the language pack the build renders: a whole-document run first,
// then glyph requests in the same process.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model_fixture.h"
#include "ocr_api/ocr_abi.h"
#include "platform/text_codec.h"

namespace ocr {
namespace {

uint8_t NoPage(void*, char16_t*, int32_t, int32_t, uint8_t) { return 0; }

TEST(PluginGlyphs, GlyphRequestsWorkAfterADocumentRun) {
  void* library = dlopen(ORVANT_OCR_PLUGIN, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  ASSERT_NE(library, nullptr) << dlerror();
  auto run = reinterpret_cast<RunDocumentFn>(dlsym(library, ocr_abi::kRunDocument));
  auto recognise = reinterpret_cast<RecognizeCharFn>(dlsym(library, ocr_abi::kRecognizeChar));
  auto clear = reinterpret_cast<ClearRecognitionCacheFn>(dlsym(library, ocr_abi::kClearRecognitionCache));
  ASSERT_TRUE(run && recognise && clear);

  const std::u16string folder = platform::Utf8ToUtf16(ORVANT_BINARY_DIR) + u"/";
  const std::u16string output = platform::Utf8ToUtf16(::testing::TempDir()) + u"plugin-glyphs-out.rtf";
  DocumentParams params;
  std::memset(&params, 0, sizeof params);
  params.outputPath = output.c_str();
  params.pageImage = NoPage;
  params.libDir = folder.c_str();
  run(&params);  // no pages: whatever it answers, the process goes on

  // A glyph 'e' of a pack face, 8 bits, rows of 4 bytes.
  testing::RenderedGlyph g = testing::RenderGlyph(testing::kSerifRegular, u'e', 40);
  ASSERT_NE(g.image, nullptr);
  const int32_t stride = (g.image->width + 3) / 4 * 4;
  std::vector<uint8_t> rows(static_cast<size_t>(stride) * g.image->height, 255);
  for (int32_t y = 0; y < g.image->height; ++y)
    for (int32_t x = 0; x < g.image->width; ++x) rows[y * stride + x] = g.image->GetPixel(x, y).blue;
  CharRecognitionRequest request;
  std::memset(&request, 0, sizeof request);
  request.params.libDir = folder.c_str();
  request.params.image = rows.data();
  request.params.width = g.image->width;
  request.params.height = g.image->height;
  request.params.lineSize = stride;
  request.params.alignment = 4;
  request.params.bitsPerPixel = 8;
  request.params.rectRight = g.image->width - 1;
  request.params.rectBottom = g.image->height - 1;
  request.params.baseLineY = g.baseline;
  request.params.cellEndX = g.image->width - 1;
  OImage::Release(g.image);

  ASSERT_EQ(recognise(&request.params), 0);
  ASSERT_GE(request.result.count, 1);
  EXPECT_LE(request.result.count, 30);
  EXPECT_EQ(request.result.candidates[0].character, u'e');
  EXPECT_EQ(clear(), 0);
  ASSERT_EQ(recognise(&request.params), 0);
  EXPECT_EQ(request.result.candidates[0].character, u'e');
  dlclose(library);
}

}  // namespace
}  // namespace ocr
