/*
 * Builds RTF text by appending control words to string streams. Content goes to the body, while a
 * table row gathers in two side streams that EndRow joins to it. Fonts and colours collect in
 * tables as formats ask for them, so FinishHeader runs after the content although GetText puts the
 * header first. The usual order is default tables, document and section format, content,
 * FinishHeader, FinishBody, then the ready flag. Text is appended as it comes, so callers pass it
 * through EncodeRtfText beforehand.
 */
#include "ocr/output/rtf_document_writer.h"

#include <string>

#include "ocr/model/image.h"
#include "ocr/model/image_encoding.h"
#include "platform/text_codec.h"

namespace ocr {
namespace {

// Joins a control word and its number, so "\fs" and 24 give "\fs24". No delimiter follows: the
// next thing written must be a control word, a brace, a semicolon, a line break or a space, or it
// would run into the number.
void Append(std::string& s, const char* word, int32_t value) {
  s += word;
  s += std::to_string(value);
}

// The kind is the index into the list, from 0, which turns underlining off, to 17. Other values
// give an empty string, so nothing is written.
const char* UnderlineWord(int32_t kind) {
  static const char* const kWords[] = {"\\ulnone",     "\\ul",        "\\uldb",   "\\uld",      "\\uldash",
                                       "\\uldashd",    "\\uldashdd",  "\\ulwave", "\\ulhwave",  "\\ululdbwave",
                                       "\\ulldash",    "\\ulth",      "\\ulthd",  "\\ulthdash", "\\ulthdashd",
                                       "\\ulthdashdd", "\\ulthldash", "\\ulw"};
  if (kind < 0 || kind >= static_cast<int32_t>(sizeof(kWords) / sizeof(kWords[0]))) return "";
  return kWords[kind];
}

// The eight on/off character properties in the order RTF writes them.
struct ToggleWord {
  // A pointer to the member lets WriteDefaultCharFormat and WriteCharFormatDelta share one table;
  // a property added to it is handled by both.
  uint8_t ORTFCharFormat::*field;
  const char* word;
};
constexpr ToggleWord kToggles[] = {{&ORTFCharFormat::bold, "\\b"},       {&ORTFCharFormat::italic, "\\i"},
                                   {&ORTFCharFormat::allCaps, "\\cap"},  {&ORTFCharFormat::emboss, "\\embo"},
                                   {&ORTFCharFormat::imprint, "\\impr"}, {&ORTFCharFormat::outline, "\\outl"},
                                   {&ORTFCharFormat::shadow, "\\shad"},  {&ORTFCharFormat::smallCaps, "\\scaps"}};

// Values other than 1 and 2 write nothing for either property.
void AppendPositionAndStrike(std::string& s, const ORTFCharFormat& f) {
  if (f.verticalPosition == 1) s += "\\sub";
  if (f.verticalPosition == 2) s += "\\super";
  if (f.strikeKind == 1) s += "\\strike";
  if (f.strikeKind == 2) s += "\\striked1";
}

// The background is given twice with the same colour index, as character shading and as \cb,
// because readers differ in which of the two they honour.
void AppendShading(std::string& s, int32_t index) {
  Append(s, "\\chshdng0\\chcbpat", index);
  Append(s, "\\cb", index);
}

}  // namespace

// WriteFormattedText relies on this to decide that a run needs no group of its own. A field left
// out here would let a run that differs only in that field take on the default look. The on/off
// fields are compared as raw bytes, so 1 and 255 count as different although both mean on.
bool ORTFCharFormat::operator==(const ORTFCharFormat& o) const {
  return bold == o.bold && italic == o.italic && underline == o.underline && allCaps == o.allCaps &&
         emboss == o.emboss && imprint == o.imprint && outline == o.outline && shadow == o.shadow &&
         smallCaps == o.smallCaps && underlineKind == o.underlineKind && strikeKind == o.strikeKind &&
         verticalPosition == o.verticalPosition && backgroundIndex == o.backgroundIndex && colorIndex == o.colorIndex &&
         horizontalScale == o.horizontalScale && expansion == o.expansion && fontIndex == o.fontIndex &&
         fontSize == o.fontSize && kerning == o.kerning;
}

// A default image source is in place from the start, so WritePicture works without a call to
// SetImageSource.
ORTFDocumentWriter::ORTFDocumentWriter() : imageSource_(std::make_unique<OWinImageSource>()) {}

ORTFDocumentWriter::~ORTFDocumentWriter() = default;

// Takes ownership and destroys the previous source. After a null source, WritePicture returns -1.
void ORTFDocumentWriter::SetImageSource(std::unique_ptr<OImageSource> source) { imageSource_ = std::move(source); }

// A font's index is its position in the table, and entry 0 is the one that \deff0 in the header
// names. Arial is listed twice under different families; GetFontIndex stops at the first, index 0.
// The entries are appended, so a second call without Reset would list them again.
void ORTFDocumentWriter::InitDefaultFonts() {
  static const struct {
    int32_t family;
    int32_t charset;
    const char* name;
  } kFonts[] = {{kFamilyNil, 0, "Arial"},
                {kFamilySwiss, 0, "Arial"},
                {kFamilyRoman, 0, "Times New Roman"},
                {kFamilyModern, 0, "Courier New"},
                {kFamilyRoman, 0, "Bookman Old Style"},
                {kFamilySwiss, 0, "Cordia New"},
                {kFamilySwiss, 0, "Microsoft Sans Serif"},
                {kFamilySwiss, 0, "MS Reference Sans Serif"},
                {kFamilyRoman, 0, "Gramond"},
                {kFamilyRoman, 0, "Georgia"},
                {kFamilyModern, 0, "Consolas"},
                {kFamilyModern, 0, "Lucida Console"},
                {kFamilySwiss, 0, "Century Gothic"},
                {kFamilySwiss, 0, "Impact"},
                {kFamilyDecorative, 0, "Broadway"},
                {kFamilyTechnical, 2, "Symbol"}};
  for (const auto& f : kFonts) {
    fonts_.push_back({static_cast<int32_t>(fonts_.size()), f.family, f.charset, f.name});
  }
}

// Colours count from 1 because the colour table in the header opens with an empty entry that takes
// index 0. White, the eighth here, therefore has index 8.
void ORTFDocumentWriter::InitDefaultColors() {
  static const int32_t kColors[][3] = {{0, 0, 0},     {255, 0, 0},   {0, 255, 0},     {0, 0, 255},
                                       {255, 255, 0}, {255, 0, 255}, {0, 255, 255},   {255, 255, 255},
                                       {128, 0, 0},   {0, 128, 0},   {0, 0, 128},     {128, 128, 0},
                                       {128, 0, 128}, {0, 128, 128}, {128, 128, 128}, {192, 192, 192}};
  for (const auto& c : kColors) {
    colors_.push_back({static_cast<int32_t>(colors_.size()) + 1, c[0], c[1], c[2]});
  }
}

// Goes to the body stream, not the header, and has to be written first there so that it follows
// the font and colour tables in the joined text.
void ORTFDocumentWriter::WriteDocumentFormat() {
  std::string& s = bodyStream_;
  const ORTFDocumentFormat& d = documentFormat;
  s += "\n";
  Append(s, "\\viewkind", d.viewKind);
  Append(s, "\\viewscale", d.viewScale);
  Append(s, "\\paperw", d.paperWidth);
  Append(s, "\\paperh", d.paperHeight);
  Append(s, "\\margl", d.marginLeft);
  Append(s, "\\margr", d.marginRight);
  Append(s, "\\margt", d.marginTop);
  Append(s, "\\margb", d.marginBottom);
  Append(s, "\\gutter", d.gutter);
  if (d.facingPages) s += "\\facingp";
  if (d.annotationProtection) s += "\\annotprot";
  if (d.expandShortenedLines) s += "\\expshrtn";
}

// The order matters: \sect ends the section before, \sectd returns the new one to defaults, and
// the properties after that apply to the new section. Written later, \sectd would wipe them out.
void ORTFDocumentWriter::WriteSectionFormat() {
  std::string& s = bodyStream_;
  const ORTFSectionFormat& f = sectionFormat;
  s += "\n";
  if (f.newSection) s += "\\sect";
  if (f.resetSection) s += "\\sectd";
  if (f.pageNumberPositionOn) {
    Append(s, "\\pgnx", f.pageNumberX);
    Append(s, "\\pgny", f.pageNumberY);
  }
  static const char* const kBreaks[] = {"\\sbknone", "\\sbkcol", "\\sbkpage", "\\sbkeven", "\\sbkodd"};
  // A break kind outside 0 to 4 writes no break word, which leaves the choice to the reader's
  // default.
  if (f.breakKind >= 0 && f.breakKind <= 4) s += kBreaks[f.breakKind];
  if (f.columnsOn) {
    Append(s, "\\cols", f.columnCount);
    Append(s, "\\colsx", f.columnSpacing);
    if (f.lineBetweenColumns) s += "\\linebetcol";
  }
  if (f.landscape) s += "\\lndscpsxn";
  Append(s, "\\pgwsxn", f.pageWidth);
  Append(s, "\\pghsxn", f.pageHeight);
  Append(s, "\\marglsxn", f.marginLeft);
  Append(s, "\\margrsxn", f.marginRight);
  Append(s, "\\margtsxn", f.marginTop);
  Append(s, "\\margbsxn", f.marginBottom);
  Append(s, "\\guttersxn", f.gutter);
  Append(s, "\\headery", f.headerDistance);
  Append(s, "\\footery", f.footerDistance);
}

// The character format must come second, since outside a table WriteParagraphFormat writes \plain,
// which resets the character properties.
void ORTFDocumentWriter::BeginParagraph() {
  WriteParagraphFormat(CurrentStream());
  WriteDefaultCharFormat(CurrentStream());
}

// The stream is a parameter because WriteCellDefinition sends the format to the row's cell stream
// while other callers pass the current one.
void ORTFDocumentWriter::WriteParagraphFormat(std::string& s) {
  const ORTFParagraphFormat& p = paragraphFormat;
  s += "\n";
  if (p.resetParagraph) s += "\\pard";
  s += (inTable_ || p.inTable) ? "\\intbl" : "\\plain";
  if (p.listOn) {
    const ORTFListFormat& l = p.list;
    // A list item is written twice: \pntext holds ready-made text for readers that don't number
    // lists themselves, and the \pn group, marked with \* so that others may skip it, describes
    // the bullet or number.
    if (l.kind == kListBullet) {
      Append(s, "{\\pntext\\f", l.fontIndex);
      s += l.fallbackText + "\\tab}";
      Append(s, "{\\*\\pn\\pnlvlblt\\pnf", l.fontIndex);
      Append(s, "\\pnindent", l.numberIndent);
      s += "{\\pntxtb" + l.numberText + "}}";
    } else if (l.kind == kListNumbered) {
      Append(s, "{\\pntext\\f", l.fontIndex);
      s += " " + l.fallbackText + "\\tab}";
      Append(s, "{\\*\\pn\\pnlvlbody\\pnf", l.fontIndex);
      Append(s, "\\pnindent", l.numberIndent);
      Append(s, "\\pnstart", l.startNumber);
      static const char* const kStyles[] = {"\\pncard",  "\\pndec",  "\\pnucltr", "\\pnucrm",
                                            "\\pnlcltr", "\\pnlcrm", "\\pnord",   "\\pnordt"};
      if (l.numberStyle >= 0 && l.numberStyle <= 7) s += kStyles[l.numberStyle];
      s += "{\\pntxta " + l.numberText + "}}";
    }
  }
  // Alignments 0 and 1 both come out as left.
  static const char* const kAlign[] = {"\\ql", "\\ql", "\\qr", "\\qc", "\\qj"};
  if (p.alignment >= 0 && p.alignment <= 4) s += kAlign[p.alignment];
  Append(s, "\\fi", p.firstIndent);
  Append(s, "\\li", p.leftIndent);
  Append(s, "\\ri", p.rightIndent);
  Append(s, "\\sb", p.spaceBefore);
  Append(s, "\\sa", p.spaceAfter);
  Append(s, "\\sl", p.lineSpacing);
  // With \slmult1 the spacing is a multiple of single line spacing, where 240 is one line, so 360
  // means one and a half lines. With \slmult0 it is a height in twips. A spacing of 0 leaves the
  // height to the reader and needs no rule.
  if (p.lineSpacing != 0) {
    Append(s, "\\slmult", (p.lineSpacingRule >= 1 && p.lineSpacingRule <= 3) ? 1 : 0);
  }
}

// Writes the whole of charFormat, the base that WriteCharFormatDelta later measures runs against.
// If charFormat changes, it must be written again before more runs, or their differences are taken
// from a format the reader never saw.
void ORTFDocumentWriter::WriteDefaultCharFormat(std::string& s) {
  const ORTFCharFormat& c = charFormat;
  Append(s, "\\expndtw", c.expansion);
  Append(s, "\\kerning", c.kerning);
  Append(s, "\\charscalex", c.horizontalScale);
  Append(s, "\\f", c.fontIndex);
  Append(s, "\\fs", c.fontSize);
  Append(s, "\\cf", c.colorIndex);
  // A white background counts as none, so no shading is written for it.
  if (c.backgroundIndex != GetColorIndex(255, 255, 255)) AppendShading(s, c.backgroundIndex);
  for (const ToggleWord& t : kToggles) {
    if (c.*(t.field)) s += t.word;
  }
  AppendPositionAndStrike(s, c);
  if (c.underline) s += UnderlineWord(c.underlineKind);
  // The space ends the last control word and is swallowed by the reader; without it, text starting
  // with a letter or digit would be read as part of that word.
  s += " ";
}

// Appends the text unchanged, so braces and backslashes in it must already be escaped.
void ORTFDocumentWriter::WriteText(const std::string& text) { CurrentStream() += text; }

// The braces confine the changes to this run, and the reader falls back to the base format at the
// closing one. That is why a run is compared with charFormat and not with the run before it. On a
// base of size 24, a bold run of size 32 becomes "{\fs32\b text}".
void ORTFDocumentWriter::WriteFormattedText(const ORTFCharFormat& format, const std::string& text) {
  if (format == charFormat) {
    WriteText(text);
    return;
  }
  CurrentStream() += "{";
  WriteCharFormatDelta(format);
  CurrentStream() += text;
  CurrentStream() += "}";
}

void ORTFDocumentWriter::WriteCharFormatDelta(const ORTFCharFormat& f) {
  const ORTFCharFormat& base = charFormat;
  std::string& s = CurrentStream();
  if (f.expansion != base.expansion) Append(s, "\\expndtw", f.expansion);
  if (f.kerning != base.kerning) Append(s, "\\kerning", f.kerning);
  if (f.fontIndex != base.fontIndex) Append(s, "\\f", f.fontIndex);
  if (f.fontSize != base.fontSize) Append(s, "\\fs", f.fontSize);
  if (f.colorIndex != base.colorIndex) Append(s, "\\cf", f.colorIndex);
  if (f.backgroundIndex != base.backgroundIndex) {
    const int32_t white = GetColorIndex(255, 255, 255);
    if (f.backgroundIndex != white) AppendShading(s, f.backgroundIndex);
  }
  // The group inherits the base format, so a property that is on there has to be switched off by
  // name: a plain run on a bold base gets \b0.
  for (const ToggleWord& t : kToggles) {
    const bool on = f.*(t.field) != 0;
    const bool baseOn = base.*(t.field) != 0;
    if (on && !baseOn) s += t.word;
    if (!on && baseOn) {
      s += t.word;
      s += "0";
    }
  }
  AppendPositionAndStrike(s, f);
  if (f.underline) {
    s += UnderlineWord(f.underlineKind);
  } else if (base.underline) {
    s += "\\ulnone";
  }
  s += " ";
}

// The \par stands inside the group so that the paragraph ends while the drop cap settings still
// hold. It is written straight to the body stream.
void ORTFDocumentWriter::WriteDropCap(const ORTFDropCap& dropCap, const std::string& text) {
  std::string& s = bodyStream_;
  s += "{\\sb0\\sa0\\wraparound";
  Append(s, "\\dropcapli", dropCap.lines);
  Append(s, "\\dropcapt", dropCap.kind);
  Append(s, "\\fs", dropCap.fontSize);
  s += " " + text + "\\par}";
}

// Matches on family and charset 2 as well as the name, so a symbol font for bullets gets its own
// entry even if a text font has the same name. With the default tables "Symbol" is found at index
// 15, and the first new name gets 16.
void ORTFDocumentWriter::SetListFont(const std::string& name) {
  for (const ORTFFontEntry& f : fonts_) {
    if (f.family == kFamilyTechnical && f.charset == 2 && f.name == name) {
      paragraphFormat.list.fontIndex = f.index;
      return;
    }
  }
  const int32_t index = static_cast<int32_t>(fonts_.size());
  fonts_.push_back({index, kFamilyTechnical, 2, name});
  paragraphFormat.list.fontIndex = index;
}

// Compares names exactly, case included, and adds an unknown font with no family. A font must be
// asked for before FinishHeader, or its index will point to nothing in the written table.
int32_t ORTFDocumentWriter::GetFontIndex(const std::string& name) {
  for (size_t i = 0; i < fonts_.size(); ++i) {
    if (fonts_[i].name == name) return static_cast<int32_t>(i);
  }
  const int32_t index = static_cast<int32_t>(fonts_.size());
  fonts_.push_back({index, kFamilyNil, 0, name});
  return index;
}

// The arguments run blue, green, red, while the table holds red, green, blue; swapping them
// silently gives another colour. With the default table, (0, 0, 255) is red and returns 2. A
// colour not found is added, so this too has to happen before FinishHeader.
int32_t ORTFDocumentWriter::GetColorIndex(uint8_t blue, uint8_t green, uint8_t red) {
  for (size_t i = 0; i < colors_.size(); ++i) {
    const ORTFColorEntry& c = colors_[i];
    if (c.red == red && c.green == green && c.blue == blue) return static_cast<int32_t>(i) + 1;
  }
  const int32_t index = static_cast<int32_t>(colors_.size()) + 1;
  colors_.push_back({index, red, green, blue});
  return index;
}

// The image is encoded before anything is appended, so a failure returns -1 with the body stream
// unchanged.
int32_t ORTFDocumentWriter::WritePicture(const OImage* image) {
  if (image == nullptr || !imageSource_) return -1;
  std::vector<uint8_t> bytes;
  const int32_t type = pictureFormat == kPictureMetafile ? kEncodeMetafile : kEncodePng;
  if (imageSource_->EncodeImage(image, bytes, type, nullptr) != 0 || bytes.empty()) return -1;
  static const char kHex[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  // RTF carries picture data as hexadecimal text, high digit first: the byte 79 becomes "4F".
  for (uint8_t b : bytes) {
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  std::string& s = bodyStream_;
  s += "\n{\\*\\shppict{\\pict";
  Append(s, "\\picw", image->width);
  Append(s, "\\pich", image->height);
  s += pictureFormat == kPictureMetafile ? "\\wmetafile8\\picbmp " : "\\pngblip ";
  s += hex;
  s += "}}";
  return 0;
}

// Opens a shape positioned in twips from the page's edges and leaves its groups open for the
// content. The number of braces to close is put on a stack, so shapes may nest as long as each
// call is matched by an EndShape.
void ORTFDocumentWriter::BeginShape(const ORTFShape& shape) {
  std::string& s = bodyStream_;
  ++shapeDepth_;
  s += "\n\n{\\shp{\\*\\shpinst";
  s += "\\shpbxpage\\shpbypage";
  if (shape.wrapKind >= 1 && shape.wrapKind <= 6) {
    // Translates wrapKind to RTF's own numbers: 1 becomes \shpwr2, wrapping around the shape, and
    // 4 becomes \shpwr1, text above and below. The side is written only for 2, 4 and 5, the kinds
    // where text runs beside the shape, and counts from 0 there, so wrapSide 1 gives \shpwrk0,
    // both sides.
    static const int32_t kWrap[] = {2, 4, 5, 1, 3, 3};
    const int32_t w = kWrap[shape.wrapKind - 1];
    Append(s, "\\shpwr", w);
    if ((w == 2 || w == 4 || w == 5) && shape.wrapSide >= 1 && shape.wrapSide <= 4) {
      Append(s, "\\shpwrk", shape.wrapSide - 1);
    }
    s += shape.belowText ? "\\shpfblwtxt1" : "\\shpfblwtxt0";
  }
  Append(s, "\\shpleft", shape.left);
  Append(s, "\\shptop", shape.top);
  Append(s, "\\shpright", shape.right);
  Append(s, "\\shpbottom", shape.bottom);
  s += "\n";
  Append(s, "{\\sp{\\sn shapeType}{\\sv ", shape.type);
  s += "}}\n";
  if (shape.type == kShapeTextBox) {
    if (shape.autofit == 2) s += "{\\sp{\\sn fFitShapeToText}{\\sv 1}}\n";
    if (shape.autofit == 3) s += "{\\sp{\\sn fFitTextToShape}{\\sv 1}}\n";
  }
  s += shape.line ? "{\\sp{\\sn fLine}{\\sv 1}}\n" : "{\\sp{\\sn fLine}{\\sv 0}}\n";
  s += shape.behindDocument ? "{\\sp{\\sn fBehindDocument}{\\sv 1}}\n" : "{\\sp{\\sn fBehindDocument}{\\sv 0}}\n";
  s += shape.filled ? "{\\sp{\\sn fFilled}{\\sv 1}}\n" : "{\\sp{\\sn fFilled}{\\sv 0}}\n";
  if (shape.type == kShapePictureFrame || shape.type == kShapeTextEffect) {
    s += "{\\sp{\\sn pib}{\\sv";
    // Four groups are open at this point: \shp, \shpinst, \sp and \sv. The picture is written as
    // the value of the pib property.
    closingBraces_.push_back(4);
  } else if (shape.type == kShapeTextBox) {
    Append(s, "{\\sp{\\sn dxTextLeft}{\\sv ", shape.insetLeft);
    s += "}}\n";
    Append(s, "{\\sp{\\sn dxTextRight}{\\sv ", shape.insetRight);
    s += "}}\n";
    Append(s, "{\\sp{\\sn dyTextTop}{\\sv ", shape.insetTop);
    s += "}}\n";
    Append(s, "{\\sp{\\sn dyTextBottom}{\\sv ", shape.insetBottom);
    s += "}}\n";
    s += "{\\shptxt ";
    // Three groups are open here: \shp, \shpinst and \shptxt. The box's text goes inside the last.
    closingBraces_.push_back(3);
  } else {
    closingBraces_.push_back(0);
  }
}

namespace {
// The wrap settings come out as \shpwr2 and \shpwrk0. An autofit of 3 fits the text to the shape
// and has an effect on text boxes only, as BeginShape ignores it for other types.
ORTFShape FloatingShape(int32_t type, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  ORTFShape shape;
  shape.type = type;
  shape.wrapKind = 1;
  shape.wrapSide = 1;
  shape.left = left;
  shape.top = top;
  shape.right = right;
  shape.bottom = bottom;
  shape.behindDocument = 255;
  shape.autofit = 3;
  return shape;
}
}  // namespace

// Body content written from here on belongs to the box until EndShape is called.
void ORTFDocumentWriter::BeginTextBox(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  BeginShape(FloatingShape(kShapeTextBox, left, top, right, bottom));
}

void ORTFDocumentWriter::BeginPictureFrame(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  BeginShape(FloatingShape(kShapePictureFrame, left, top, right, bottom));
}

// Closes the shape opened last by taking its brace count from the stack, four for a picture frame
// and three for a text box. Returns -1 and writes nothing if no shape is open.
int32_t ORTFDocumentWriter::EndShape() {
  if (shapeDepth_ < 1 || closingBraces_.empty()) return -1;
  --shapeDepth_;
  const int32_t count = closingBraces_.back();
  closingBraces_.pop_back();
  bodyStream_.append(static_cast<size_t>(count), '}');
  bodyStream_ += "\n";
  return 0;
}

// The position is only stored here, and BeginRow repeats it in each row's definition. Leftovers of
// an earlier row are cleared so that they can't slip into this table.
void ORTFDocumentWriter::BeginTable(int32_t top, int32_t left) {
  tableY_ = top;
  tableX_ = left;
  inTable_ = 255;
  rowDefinitionStream_.clear();
  rowCellStream_.clear();
  paragraphFormat.inTable = 255;
  bodyStream_ += "\n";
}

// RTF wants the definitions of a row's cells before the first cell's content, but the cells arrive
// one at a time with both. Definitions and content are therefore kept in separate streams until
// EndRow.
void ORTFDocumentWriter::BeginRow(const ORTFRowFormat& row) {
  rowLeft_ = row.leftEdge;
  std::string& s = rowDefinitionStream_;
  s += "\\pard\\plain\\intbl\\trowd\\tphpg\\tpvpg";
  Append(s, "\\trleft", row.leftEdge);
  Append(s, "\\trrh", row.height);
  Append(s, "\\trgaph", row.gapHalfWidth);
  Append(s, "\\tposx", tableX_);
  Append(s, "\\tposy", tableY_);
  s += "\n";
}

// A merge value of 1 starts a merged range and another nonzero value continues it. The vertical
// merge is tested first, so a cell merged both ways is marked as vertical only.
void ORTFDocumentWriter::WriteCellDefinition(const ORTFCellFormat& cell) {
  std::string& s = rowDefinitionStream_;
  if (cell.verticalMerge == 1) {
    s += "\\clvmgf";
  } else if (cell.verticalMerge != 0) {
    s += "\\clvmrg";
  } else if (cell.horizontalMerge == 1) {
    s += "\\clmgf";
  } else if (cell.horizontalMerge != 0) {
    s += "\\clmrg";
  }
  if (cell.verticalAlignment == 1) s += "\\clvertalt";
  if (cell.verticalAlignment == 2) s += "\\clvertalc";
  if (cell.verticalAlignment == 3) s += "\\clvertalb";
  const struct {
    uint8_t on;
    int32_t width;
    const char* word;
  } borders[] = {{cell.borderTopOn, cell.borderTop, "\\clbrdrt"},
                 {cell.borderLeftOn, cell.borderLeft, "\\clbrdrl"},
                 {cell.borderBottomOn, cell.borderBottom, "\\clbrdrb"},
                 {cell.borderRightOn, cell.borderRight, "\\clbrdrr"}};
  for (const auto& b : borders) {
    if (!b.on) continue;
    s += b.word;
    Append(s, "\\brdrw", b.width);
    s += "\\brdrs";
  }
  // \cellx ends the cell's definition, so the merge, alignment and border words must come before
  // it. It takes the position of the right edge, not a width: with the row starting at 0, cells
  // 2000 and 3000 wide have edges at 2000 and 5000.
  Append(s, "\\cellx", cell.rightEdge);
  s += "\n";
  // Opens the cell's paragraph in the content stream, ready for its text.
  WriteParagraphFormat(rowCellStream_);
}

// Joins the row to the body, definitions first. After the last row, \pard takes the following
// paragraph out of the table. Both streams are emptied so that the next row starts afresh.
void ORTFDocumentWriter::EndRow(bool isLast) {
  rowCellStream_ += isLast ? "\n\\lastrow\\row\\pard\n\n" : "\n\\row\n\n";
  bodyStream_ += rowDefinitionStream_;
  bodyStream_ += rowCellStream_;
  rowDefinitionStream_.clear();
  rowCellStream_.clear();
}

// A row that EndRow hasn't closed is dropped here. Both table flags must go off, or later
// paragraphs would still be marked \intbl.
void ORTFDocumentWriter::EndTable() {
  inTable_ = 0;
  paragraphFormat.inTable = 0;
  rowDefinitionStream_.clear();
  rowCellStream_.clear();
  bodyStream_ += "\n";
}

// Opens the document's outermost group, which FinishBody closes. Run it after the content, when
// the font and colour tables have stopped growing.
void ORTFDocumentWriter::FinishHeader() {
  std::string& s = headerStream_;
  Append(s, "{\\rtf1\\ansi\\ansicpg", codePage);
  s += "\\deff0";
  if (!fonts_.empty()) {
    s += "\n{\\fonttbl";
    static const char* const kFamilies[] = {"\\fnil",    "\\froman", "\\fswiss", "\\fmodern",
                                            "\\fscript", "\\fdecor", "\\ftech",  "\\fbidi"};
    for (const ORTFFontEntry& f : fonts_) {
      Append(s, "{\\f", f.index);
      if (f.family >= 0 && f.family <= 7) s += kFamilies[f.family];
      Append(s, "\\fcharset", f.charset);
      s += " " + f.name + ";}";
    }
    s += "}\n";
  }
  if (!colors_.empty()) {
    // The semicolon right after \colortbl is the empty entry 0, the reader's automatic colour, so
    // the first listed colour gets index 1 as GetColorIndex assumes.
    s += "\n{\\colortbl;";
    for (const ORTFColorEntry& c : colors_) {
      Append(s, "\\red", c.red);
      Append(s, "\\green", c.green);
      Append(s, "\\blue", c.blue);
      s += ";";
    }
    s += "}\n";
  }
  headerText_ = s;
  s.clear();
}

// The brace closes the group opened by FinishHeader. The stream is emptied afterwards, so content
// written later doesn't reach the finished text.
void ORTFDocumentWriter::FinishBody() {
  bodyStream_ += "}";
  bodyText_ = bodyStream_;
  bodyStream_.clear();
}

// Before the ready flag is set, the output receives a message instead of a document, so callers
// must check the result before using the text.
int32_t ORTFDocumentWriter::GetText(std::string& out) const {
  if (!ready) {
    out = "The RTF string is not ready!";
    return -1;
  }
  out = headerText_ + bodyText_;
  return 0;
}

// Clears the formats, tables, streams and finished text for a new document. The font and colour
// tables are left empty, so InitDefaultFonts and InitDefaultColors have to run again. The image
// source, code page and picture format are kept.
void ORTFDocumentWriter::Reset() {
  documentFormat = ORTFDocumentFormat();
  sectionFormat = ORTFSectionFormat();
  paragraphFormat = ORTFParagraphFormat();
  charFormat = ORTFCharFormat();
  shapeDepth_ = 0;
  rowLeft_ = 0;
  inTable_ = 0;
  ready = 0;
  fonts_.clear();
  colors_.clear();
  closingBraces_.clear();
  headerStream_.clear();
  bodyStream_.clear();
  rowDefinitionStream_.clear();
  rowCellStream_.clear();
  headerText_.clear();
  bodyText_.clear();
}

std::string EncodeRtfText(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t ch = text[i];
    // These three characters have a meaning in RTF; unescaped, a brace in the text would open or
    // close a group.
    if (ch == u'\\' || ch == u'{' || ch == u'}') {
      out += '\\';
      out += static_cast<char>(ch);
    } else if (ch < 0x80) {
      out += static_cast<char>(ch);
    } else if (ch == 0x2018) {
      // The space belongs to the control word and isn't shown. The curly quotes are tested ahead
      // of the code page lookup, since 1252 has bytes for them too.
      out += "\\lquote ";
    } else if (ch == 0x2019) {
      out += "\\rquote ";
    } else if (const int byte = platform::Cp1252ByteFor(ch); byte >= 0) {
      // As a hexadecimal escape: readers that skip raw 8-bit bytes keep it.
      static const char kHex[] = "0123456789abcdef";
      out += "\\'";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      // \u takes a signed 16-bit number; the "?" stands in for older readers.
      out += "\\u" + std::to_string(static_cast<int16_t>(ch)) + "?";
    }
  }
  return out;
}

}  // namespace ocr
