// Grey glyph pictures drawn in text: '.' white, '#' black, 'g' grey (contrast
// 140 against white), 'f' faint (contrast 100), 't' a trace (contrast 15).
#pragma once

#include <string>
#include <vector>

#include "ocr/model/image.h"
#include "ocr/model/image_view.h"

namespace inkpic {

inline uint8_t Level(char c) {
  switch (c) {
    case '#':
      return 0;
    case 'g':
      return 115;
    case 'f':
      return 155;
    case 't':
      return 240;
    default:
      return 255;
  }
}

// A view over the whole picture, owning its image, white background,
// contrast measured.
inline void MakeView(const std::vector<std::string>& rows, ocr::ImageView& view) {
  auto* image = new ocr::OImage();
  const int32_t w = static_cast<int32_t>(rows[0].size()), h = static_cast<int32_t>(rows.size());
  image->Create(ocr::kFormatGrey, nullptr, w, h, ocr::OColor::Grey(255));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) image->SetPixel(y, x, ocr::OColor::Grey(Level(rows[y][x])));
  ocr::ImageView::InitFromRect(ocr::ORect{0, 0, w - 1, h - 1}, image, view);
  view.background = ocr::OColor::Grey(255);
  view.threshold = ocr::kMinInkContrast * 255;
  ocr::ImageView::MeasureContrast(view);
}

inline std::vector<std::string> Picture(const ocr::ImageView& view) {
  std::vector<std::string> rows;
  for (int32_t y = 0; y < view.image->height; ++y) {
    std::string row;
    for (int32_t x = 0; x < view.image->width; ++x) {
      const uint8_t v = view.image->GetPixel(x, y).blue;
      row += v == 0 ? '#' : v == 255 ? '.' : v == 115 ? 'g' : v == 155 ? 'f' : v == 240 ? 't' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace inkpic
