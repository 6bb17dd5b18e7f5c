// Faint print brought up to the darkest print of a region before its lines
// are cut. Grey and coloured text (a listing's strings, a link) reaches a
// fraction of the contrast that black text beside it reaches, and the ink
// test at half the region's largest contrast keeps only the cores of its
// strokes: letters fall apart or vanish. Every stroke is lifted by the
// factor that brings the darkest ink near it to the region's largest
// contrast; black print, and paper with its noise, stay as they are.
#pragma once

#include <cstdint>

namespace ocr {

class ImageView;

// Lifts the faint ink of the view's own image, within its rectangle; true
// when a pixel changed. `dpi` sizes the neighbourhood a stroke is judged in.
// Bi-level images and views without contrast are left alone.
bool EvenOutInkLevels(ImageView& view, int32_t dpi);

}  // namespace ocr
