// What a PDFDocument holds; only the document's own files see it.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/color_collector.h"
#include "common/image_records.h"
#include "common/text_font.h"
#include "document/pdf_document.h"

namespace engine {

struct PDFDocument::Members {
  // The image records keep to one document from the start: the owning document is handed over
  // here, before any file is open.
  explicit Members(PDFDocument* document) : imageRecords(document) {}

  // The file.
  std::u16string inputPath;
  std::u16string inputFolder;
  std::u16string inputBaseName;
  PDDoc doc = nullptr;
  int pageCount = -1;
  Failure openFailure = Failure::kNone;
  std::array<std::optional<std::u16string>, kInfoKeyCount> info;

  // Passwords.
  std::string acceptedPassword;
  // Borrowed, not owned: it points at a password held elsewhere, so it must not be read once that
  // call has ended.
  const std::string* presetPassword = nullptr;  // while OpenWithPassword runs
  int passwordsRefused = 0;                     // while a file opens
  PasswordCallback passwordCallback = nullptr;
  void* passwordUserData = nullptr;

  // The conversion's settings.
  ProgressCallback progressCallback = nullptr;
  void* progressUserData = nullptr;
  // A depth, not a flag, so that muted stretches can nest; progress is reported again once it is
  // back at 0.
  int progressMute = 0;
  const ConversionContext* conversionContext = nullptr;
  // Atomic because it is noted by compare-and-swap and taken by exchange: the first problem stays
  // until it is taken.
  std::atomic<OcrProblem> glyphOcrProblem{OcrProblem::kNone};
  ConversionOptions options;
  bool cropEnabled = false;
  platform::POINT cropFirst{}, cropSecond{};
  std::vector<int> bookPages;
  bool exportFlag = true;
  int exportResolution = 300;
  bool htmlRasterFallback = false;

  // The page being converted.
  pagemodel::PDFObjectDomain clipDomain;
  pagemodel::PDFObjectDomain pageDomain;
  PDFColorTransformCollection colorTransforms;
  ImageRecordStore imageRecords;
  ASFixedRect pageBox{};
  std::unique_ptr<TextFontSource> ownFontSource;
  // The source in use, not owned through this pointer. While it is null, ClearPageData clears no
  // fonts.
  TextFontSource* fontSource = nullptr;
  // The next number to hand out: after a reset the first character takes 0.
  int characterNumber = 0;
  ASUns32 contentDamage = 0;
  // NoteShapePoints can only raise this, and ClearPageData leaves it as it is.
  int maxPoints = 0;
};

}  // namespace engine
