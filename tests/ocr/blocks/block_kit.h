// A document with the three model fonts and a text region whose elements
// are glyph matches made to measure.
#pragma once

#include <cstring>
#include <memory>

#include "ocr/glyphs/glyph_model.h"
#include "ocr/glyphs/language_pack.h"
#include "ocr/model/document.h"
#include "ocr/model/page.h"

namespace ocr_test {

class BlockKit {
 public:
  BlockKit() {
    document_.classCount = ocr::kGlyphClasses;
    document_.glyphModels = std::make_shared<ocr::GlyphModels>();
    page_ = document_.AddPage();
    region_ = page_->AddRegion(nullptr);
    region_->kind = ocr::kRegionText;
  }

  // PANOSE serif styles: 2 cove (serif), 11 normal sans.
  ocr::FontModel& AddFont(int32_t index, const char16_t* name, uint8_t serifStyle) {
    auto& fonts = document_.glyphModels->fonts;
    if (fonts.size() <= static_cast<size_t>(index)) fonts.resize(index + 1);
    fonts[index] = std::make_unique<ocr::FontModel>();
    ocr::FontModel& font = *fonts[index];
    font.faceName = name;
    font.fontIndex = index;
    font.classCount = ocr::kGlyphClasses;
    font.metrics.assign(sizeof(ocr::OutlineTextMetricsA), 0);
    reinterpret_cast<ocr::OutlineTextMetricsA*>(font.metrics.data())->otmPanoseNumber.bSerifStyle = serifStyle;
    return font;
  }
  void AddModelFonts() {
    AddFont(0, u"Times New Roman", 2);
    AddFont(1, u"Arial", 11);
    AddFont(2, u"Courier New", 2);
  }
  ocr::FontModel& Font(int32_t index) { return *document_.glyphModels->fonts[index]; }

  // The font's model of `code` (ASCII 33..126) in a style.
  ocr::GlyphModel& Model(int32_t fontIndex, char code, bool bold = false, bool italic = false) {
    const int32_t glyphClass = code - 33;
    ocr::GlyphModel& m = Font(fontIndex).Slot(ocr::StyleOf(bold, italic), glyphClass);
    m.present = ocr::kSlotOwnModel;
    m.code = code;
    m.glyphClass = glyphClass;
    m.fontIndex = fontIndex;
    m.bold = bold ? 255 : 0;
    m.italic = italic ? 255 : 0;
    m.isLetter = (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') ? 255 : 0;
    m.isLower = code >= 'a' && code <= 'z' ? 1 : 0;
    m.isDigit = code >= '0' && code <= '9' ? 255 : 0;
    m.isQuoteMark = std::strchr("\"',.`", code) ? 255 : 0;
    m.hasBody = std::strchr("',-._`", code) ? 0 : 255;
    if (m.extentFigure == 0) m.extentFigure = m.auxFigure = 1.0f;
    if (m.sizeFactor == 0) m.sizeFactor = m.widthSizeFactor = 1.0f;
    return m;
  }

  struct Glyph {
    const ocr::GlyphModel* model;
    ocr::ORectD box;          // top, left, right, bottom
    double shapeFit = 0.05;   // of the hypothesis
    float widthRatio = 1.0f;  // modelExtent / auxFigure of the match
    double penalty = 1.0;     // penalised over shape distance
  };

  // Appends one recognised element reading `glyph` to the last line (a new
  // line when there is none or `newLine`).
  ocr::CharRecord& Add(const Glyph& glyph, bool newLine = false) {
    if (newLine || region_->lines.empty()) region_->lines.emplace_back();
    ocr::CharRecord record(ocr::kCharRecognised);
    ocr::CharHypothesis h;
    h.shapeFit = glyph.shapeFit;
    ocr::GlyphMatch g;
    g.model = glyph.model;
    g.box = glyph.box;
    g.shapeDistance = 0.05;
    g.penalizedDistance = 0.05 * glyph.penalty;
    g.auxFigure = 10.0f;
    g.modelExtent = 10.0f * glyph.widthRatio;
    h.glyphMatches.push_back(g);
    record.hypotheses.push_back(h);
    record.code = glyph.model ? static_cast<char16_t>(glyph.model->code) : 0;
    record.box = glyph.box;
    region_->lines.back().characters.push_back(record);
    return region_->lines.back().characters.back();
  }

  ocr::ODocument& document() { return document_; }
  ocr::PageRegion& region() { return *region_; }

 private:
  ocr::ODocument document_;
  ocr::OPage* page_ = nullptr;
  ocr::PageRegion* region_ = nullptr;
};

}  // namespace ocr_test
