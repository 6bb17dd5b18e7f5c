// What a text run needs of its font. The document's font class implements it
// over the PDF font and the installed faces; tests use a fixture font.
#pragma once

#include <cstdint>

namespace pagemodel {

class TextRunFont {
 public:
  virtual ~TextRunFont() = default;

  // The clean font name, compared byte by byte by the duplicate test.
  virtual const char* GetName() const = 0;
  // Copies the family name with its terminator into out (128 bytes);
  // returns the bytes copied.
  virtual int CopyFamilyName(char* out) const = 0;
  virtual bool IsBold() const = 0;
  // False only when a bold face was loaded whose style name is not bold.
  virtual bool BoldFaceAgrees() const = 0;
  virtual bool IsItalic() const = 0;
  virtual bool IsSmallCaps() const = 0;
  virtual bool IsAllCaps() const = 0;
  virtual bool IsFixedPitch() const = 0;
  virtual int GetFamilyClass() const = 0;
  virtual void GetPanose(std::uint8_t out[10]) const = 0;
  virtual bool GetFontSignature(std::uint8_t out[24]) const = 0;
  // Space width of the regular face in thousandths of the em (0 = none).
  virtual int GetFaceSpaceWidth() const = 0;
  // Ascent, descent (negative) and leading per em; false when unknown.
  virtual bool GetFaceLineMetrics(double* ascent, double* descent, double* leading) const = 0;
  // Width of the NUL-terminated text in ems (times the size in twips gives
  // twips); negative when the text cannot be measured.
  virtual double MeasureText(const char16_t* text, bool bold, bool italic) const = 0;
  // Thousandths of the em (700 when unknown).
  virtual int GetSubscriptScale() const = 0;
  virtual int GetSuperscriptScale() const = 0;
};

// Scale of the font's horizontal metrics; always 1.0 in this system.
inline double GetFontScale() { return 1.0; }

}  // namespace pagemodel
