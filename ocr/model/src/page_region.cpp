/*
 * Copies and measures page regions, compares text styles, and decides how two list numbers relate.
 * The statistics walk each line's characters and count runs of recognised ones as words. The three
 * ListNumbering tests take the earlier item first and the later one second, and tell whether the
 * list goes on at the same level, one level deeper or one level back up.
 */
#include <cmath>

#include "ocr/model/page.h"

namespace ocr {
namespace {

// Punctuation that misread ink often turns into.
bool IsSuspicious(char16_t c) {
  switch (c) {
    case u'!':
    case u'$':
    case u'(':
    case u')':
    case u',':
    case u'-':
    case u'.':
    case u':':
    case u';':
    case u'?':
    case u'[':
    case u']':
    case u'_':
    case u'{':
    case u'|':
    case u'}':
    case u'~':
      return true;
    default:
      return false;
  }
}

}  // namespace

// The copy points to the same page but is not added to its regions, so the caller owns it until
// AddRegion takes it.
PageRegion* PageRegion::CopyConstruct(const PageRegion& source) {
  auto* copy = new PageRegion(source.page);
  copy->box = source.box;
  copy->secondBox = source.secondBox;
  copy->kind = source.kind;
  copy->lines = source.lines;
  copy->analysisCount = source.analysisCount;
  copy->analysisPair[0] = source.analysisPair[0];
  copy->analysisPair[1] = source.analysisPair[1];
  return copy;
}

// A word is an unbroken run of recognised characters, punctuation included. Three recognised, one
// other and two recognised give 6 elements, 2 words and a wordLength of 5.
TextStatistics PageRegion::CountTextStatistics() const {
  TextStatistics s;
  for (const TextLine& line : lines) {
    int32_t run = 0;
    for (const CharRecord& c : line.characters) {
      ++s.elements;
      if (c.kind == kCharRecognised) {
        ++s.recognised;
        if (c.validated == 255) ++s.validated;
        if (IsSuspicious(c.code)) ++s.suspicious;
        ++run;
        continue;
      }
      if (run > 0) {
        ++s.words;
        s.wordLength += run;
        run = 0;
      }
    }
    // The line end closes the last run, so a word split over two lines counts twice.
    if (run > 0) {
      ++s.words;
      s.wordLength += run;
    }
  }
  return s;
}

bool TextStyle::Equals(const TextStyle& a, const TextStyle& b) {
  return a.bold == b.bold && a.italic == b.italic && a.underline == b.underline &&
         a.verticalPosition == b.verticalPosition && a.family == b.family &&
         std::trunc(a.size + 0.5) == std::trunc(b.size + 0.5) &&
         std::trunc(a.scale + 0.5) == std::trunc(b.scale + 0.5) && a.textColour.SameChannels(b.textColour) &&
         a.backgroundColour.SameChannels(b.backgroundColour);
}

namespace {

bool SamePrefix(const std::vector<int32_t>& a, const std::vector<int32_t>& b, size_t count) {
  if (a.size() < count || b.size() < count) return false;
  for (size_t i = 0; i < count; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace

bool ListNumbering::IsNextSibling(const ListNumbering& a, const ListNumbering& b) {
  if (a.kind != b.kind || a.delimiter != b.delimiter || a.upperCase != b.upperCase) return false;
  // Items of kind 1 are siblings whatever their numbers hold.
  if (a.kind == 1) return true;
  const size_t n = a.numbers.size();
  // The last number goes up by one and the rest stay equal, as from 2.3 to 2.4.
  return n > 0 && n == b.numbers.size() && b.numbers.back() == a.numbers.back() + 1 &&
         SamePrefix(a.numbers, b.numbers, n - 1);
}

bool ListNumbering::IsFirstChild(const ListNumbering& a, const ListNumbering& b) {
  if (a.kind == 1) return false;
  // A lower-case 1 right after a single upper-case number is a child although both hold one
  // number.
  if (a.upperCase && !b.upperCase && a.numbers.size() == 1 && b.numbers.size() == 1 && b.numbers[0] == 1 &&
      a.kind == b.kind && a.delimiter == b.delimiter)
    return true;
  // Otherwise the child repeats the parent's numbers and adds a 1: 2.3 leads to 2.3.1.
  return !b.numbers.empty() && b.numbers.size() == a.numbers.size() + 1 && (a.upperCase || !b.upperCase) &&
         b.numbers.back() == 1 && SamePrefix(a.numbers, b.numbers, a.numbers.size());
}

bool ListNumbering::IsNextAfterChild(const ListNumbering& a, const ListNumbering& b) {
  if (b.kind == 1) return false;
  // With single numbers the parent's own number is not in a, so b cannot be checked against it;
  // both must merely differ from 1.
  if (!a.upperCase && b.upperCase && a.numbers.size() == 1 && b.numbers.size() == 1 && a.numbers[0] != 1 &&
      b.numbers[0] != 1 && a.kind == b.kind && a.delimiter == b.delimiter)
    return true;
  const size_t na = a.numbers.size();
  const size_t nb = b.numbers.size();
  // Drops a's last number and raises the one before it: 2.3.1 is followed by 2.4.
  return nb > 0 && na == nb + 1 && a.upperCase == b.upperCase && b.numbers.back() == a.numbers[na - 2] + 1 &&
         SamePrefix(a.numbers, b.numbers, nb - 1);
}

}  // namespace ocr
