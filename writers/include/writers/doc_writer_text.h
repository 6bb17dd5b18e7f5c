// One story of a Word 97 document: its text as UTF-16 units and the runs of
// character, paragraph and section properties (sprms) over it. Nothing
// reaches the file until the document ends; then the stories are written one
// after another and their runs rebased to document positions.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class DocWriter;

// A character-position range with its property bytes. A character run's
// bytes start with a length byte (rewritten as count - 1 whenever the run is
// compared or written). Flags: in a character run `flagA` marks a run over a
// paragraph mark, never extended; in a paragraph run `flagA` records
// sprmPFInTable and `flagB` sprmPFTtp.
struct PropertyRun {
  std::vector<std::uint8_t> bytes;
  std::int32_t first = -1;
  std::int32_t limit = -1;
  bool flagA = false;
  bool flagB = false;
  void FixLength();
};

// Appends sprm opcodes and operands, little-endian.
void AppendSprm(std::vector<std::uint8_t>& out, std::uint16_t opcode);
void AppendSprm8(std::vector<std::uint8_t>& out, std::uint16_t opcode, std::uint8_t operand);
void AppendSprm16(std::vector<std::uint8_t>& out, std::uint16_t opcode, std::int32_t operand);
void AppendSprm32(std::vector<std::uint8_t>& out, std::uint16_t opcode, std::uint32_t operand);
// The default paragraph properties: single line spacing, no space after,
// no widow control, kinsoku or auto spacing (22 bytes).
void AppendDefaultParagraphSprms(std::vector<std::uint8_t>& out);

class DocWriterText {
 public:
  static constexpr int kUnitsPerPage = 256;

  std::int32_t GetCount() const { return count_; }
  std::int32_t GetBase() const { return base_; }
  // Appends the units; with replaceControls, units below 32 become spaces.
  // False for a null text or when the story would pass 2^31 units.
  bool AppendText(const char16_t* text, bool replaceControls);
  // The stored units, 2 bytes each.
  void WriteText(std::vector<std::uint8_t>& stream) const;
  void Clear();
  void Rebase(std::int32_t newBase);
  // Appends the run or merges it into the last one.
  void AddCharacterRun(std::unique_ptr<PropertyRun> run);
  PropertyRun* BeginParagraphRun();
  PropertyRun* GetParagraphRun() { return openParagraph_.get(); }
  const PropertyRun* GetParagraphRun() const { return openParagraph_.get(); }
  PropertyRun* EndParagraphRun();
  // Takes back the paragraph mark that ends the story, with its character
  // run, and opens its paragraph again, so that another mark can end it.
  // False (nothing changed) when the story does not end with a paragraph
  // just ended.
  bool ReopenLastParagraph();
  void BeginSection(int width, int height, int left, int top, int right, int bottom);
  void EndSection();
  bool HasOpenSection() const { return openSection_ != nullptr; }
  // The section records (SEPX) into the document stream, with their section
  // table entries through the writer; the section runs are emptied.
  void WriteSectionProperties(std::vector<std::uint8_t>& wordDocument, DocWriter& writer);

  const std::vector<std::unique_ptr<PropertyRun>>& CharacterRuns() const { return characterRuns_; }
  const std::vector<std::unique_ptr<PropertyRun>>& ParagraphRuns() const { return paragraphRuns_; }
  const std::vector<std::unique_ptr<PropertyRun>>& SectionRuns() const { return sectionRuns_; }
  char16_t UnitAt(std::int32_t index) const;

 private:
  std::vector<std::unique_ptr<char16_t[]>> pages_;
  std::int32_t count_ = 0;
  std::int32_t base_ = 0;
  std::vector<std::unique_ptr<PropertyRun>> characterRuns_;
  std::vector<std::unique_ptr<PropertyRun>> paragraphRuns_;
  std::vector<std::unique_ptr<PropertyRun>> sectionRuns_;
  std::unique_ptr<PropertyRun> openParagraph_;
  std::unique_ptr<PropertyRun> openSection_;
};
