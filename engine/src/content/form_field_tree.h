// The interactive form's field tree read field by field: full names, kinds
// and the attributes of the terminal fields, and the form dictionary's own
// entries. Nothing in a conversion needs them yet; tools and diagnostics do.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "pdfl/cos.h"

namespace engine {

// Field kinds by FT: none 0, "Btn" 1, "Ch" 2, "Tx" 3, "Sig" 4.
enum FormFieldKind { kFieldUnknown = 0, kFieldButton = 1, kFieldChoice = 2, kFieldText = 3, kFieldSignature = 4 };

// Text attributes keep at most this many bytes.
constexpr std::size_t kFormTextLimit = 499;

// What a walk passes down to the kids of a field.
struct FormFieldParent {
  std::string fullName;
  int kind = kFieldUnknown;
};

// The attributes of one terminal field; strings as stored in the file.
struct FormFieldValues {
  std::string fullName;
  int kind = kFieldUnknown;
  std::string tooltip;      // TU
  std::string mappingName;  // TM
  int flags = 0;            // Ff
  bool hasActions = false;  // AA
  // Buttons: V and AS names; text fields: V and DV strings.
  std::string value;
  std::string appearanceState;
  std::string defaultValue;
  int maxLength = -1;  // MaxLen, -1 when absent
  // Choices: Opt entries as (export value, shown text), the same text twice
  // for a plain string; I indices and TI.
  std::vector<std::pair<std::string, std::string>> options;
  std::vector<int> selected;
  int topIndex = 0;
};

struct FormDictionaryValues {
  bool needAppearances = false;
  int sigFlags = 0;
  int calculationOrderCount = 0;  // entries of CO
  bool hasDefaultResources = false;
  std::string defaultAppearance;  // DA
  int quadding = 0;               // Q
  bool hasXfa = false;
};

// The whole walk's result.
struct FormFieldTree {
  std::vector<FormFieldValues> fields;
  int nonTerminalFields = 0;
};

// False when acroForm is not a dictionary.
bool ReadFormDictionary(CosObj acroForm, FormDictionaryValues* out);

// Reads the attributes of a terminal field of the given kind. False when
// the field is not a dictionary.
bool ReadFormFieldValues(const std::string& fullName, int kind, CosObj field, FormFieldValues* out);

// Walks field and its kids below parent into tree. False when a field of
// the tree is not a dictionary, or the tree loops back on itself or runs
// deeper than any real form: the fields read before stay in tree.
bool WalkFormField(CosObj field, const FormFieldParent& parent, FormFieldTree* tree);

// Every field of the document's AcroForm. False without a form (or with a
// malformed tree, as above).
bool ReadFormFieldTree(CosDoc doc, FormFieldTree* tree, FormDictionaryValues* form);

}  // namespace engine
