// A font with fixed advances for tests: 500/1000 em by default, 250 for the
// space, ascent 0.8 and descent -0.2 em. U+FFFF cannot be measured.
#pragma once

#include <map>
#include <string>

#include "pagemodel/text_run_font.h"

namespace layoutkit {

// Tests set the traits through the setters, and layout code reads them through the TextRunFont
// overrides. The inline getters read the fields at each call, so a later change shows at once.
class FixtureFont : public pagemodel::TextRunFont {
 public:
  explicit FixtureFont(std::string family = "Fixture Sans") : family_(std::move(family)) {}

  // Advances are in 1/1000 em, so 250 at size 12 is 3 units wide. A second call for the same
  // character replaces the first. The key is one UTF-16 unit, so a surrogate pair has no entry of
  // its own.
  void SetAdvance(char16_t c, int thousandths) { advances_[c] = thousandths; }
  int Advance(char16_t c) const;
  void SetBold(bool on) { bold_ = on; }
  void SetItalic(bool on) { italic_ = on; }
  void SetSmallCaps(bool on) { smallCaps_ = on; }
  void SetAllCaps(bool on) { allCaps_ = on; }
  void SetLineMetrics(bool known) { lineMetrics_ = known; }
  void SetSubscriptScale(int s) { subscriptScale_ = s; }

  // The pointer is into family_, so it must not be used after the font is gone.
  const char* GetName() const override { return family_.c_str(); }
  int CopyFamilyName(char* out) const override;
  bool IsBold() const override { return bold_; }
  // Stays true whatever SetBold chose.
  bool BoldFaceAgrees() const override { return true; }
  bool IsItalic() const override { return italic_; }
  bool IsSmallCaps() const override { return smallCaps_; }
  bool IsAllCaps() const override { return allCaps_; }
  bool IsFixedPitch() const override { return false; }
  int GetFamilyClass() const override { return 2; }
  void GetPanose(std::uint8_t out[10]) const override;
  bool GetFontSignature(std::uint8_t out[24]) const override;
  // Goes through Advance, so SetAdvance for the space changes this width as well.
  int GetFaceSpaceWidth() const override { return Advance(u' '); }
  bool GetFaceLineMetrics(double* ascent, double* descent, double* leading) const override;
  double MeasureText(const char16_t* text, bool bold, bool italic) const override;
  int GetSubscriptScale() const override { return subscriptScale_; }
  // Superscripts share the subscript scale; SetSubscriptScale changes both.
  int GetSuperscriptScale() const override { return subscriptScale_; }

  static constexpr double kAscent = 0.8;
  // Negative because it lies below the baseline: ascent minus descent is 0.8 + 0.2 = 1 em.
  static constexpr double kDescent = -0.2;

 private:
  std::string family_;
  std::map<char16_t, int> advances_;
  bool bold_ = false, italic_ = false, smallCaps_ = false, allCaps_ = false;
  bool lineMetrics_ = true;
  int subscriptScale_ = 700;
};

}  // namespace layoutkit
