/*
 * Reads a document's interactive form into plain structs: first the form dictionary's own entries,
 * then the tree under Fields. The tree is walked depth first, each field handing its full name and
 * kind down to its kids, and a field without a Kids array is read out as terminal. Library errors
 * are caught at the entry points and become a false return. The first bad field ends the walk, and
 * the fields collected before it stay in the tree.
 */
#include "content/form_field_tree.h"

#include <unordered_set>

#include "pdfl/atoms.h"
#include "pdfl/errors.h"

namespace engine {
namespace {

// Real forms nest a few levels; this only stops hostile files.
constexpr int kMaxFieldDepth = 64;

CosObj Get(CosObj dict, const char* key) { return CosDictGetKeyString(dict, key); }

// Anything but a string reads as empty. The limit counts stored bytes, so a text of 600 bytes cut
// at 499 may end inside a multi-byte character.
std::string TextOf(CosObj obj, std::size_t limit = std::string::npos) {
  if (CosObjGetType(obj) != CosString) return {};
  std::string s = CosStringValue(obj);
  if (s.size() > limit) s.resize(limit);
  return s;
}

std::string NameOf(CosObj obj) { return CosObjGetType(obj) == CosName ? ASAtomGetString(CosNameValue(obj)) : ""; }

// Leaves out untouched when the object is no number, so the defaults of the structs survive:
// maxLength stays -1 without a MaxLen. Reals lose their fraction, 2.9 giving 2.
bool IntOf(CosObj obj, int* out) {
  if (CosObjGetType(obj) == CosInteger) {
    *out = CosIntegerValue(obj);
    return true;
  }
  if (CosObjGetType(obj) == CosFixed) {
    *out = static_cast<int>(CosFloatValue(obj));
    return true;
  }
  return false;
}

int KindOf(const std::string& ft) {
  if (ft == "Btn") return kFieldButton;
  if (ft == "Ch") return kFieldChoice;
  if (ft == "Tx") return kFieldText;
  if (ft == "Sig") return kFieldSignature;
  return kFieldUnknown;
}

// The set holds the numbers of the fields between the root and this one, not those of every field
// seen. A field reached twice by separate branches is therefore read twice, and only a real loop
// is refused.
bool Walk(CosObj field, const FormFieldParent& parent, FormFieldTree* tree, std::unordered_set<ASInt32>* path,
          int depth) {
  // The root is depth 0, so 65 levels pass.
  if (CosObjGetType(field) != CosDict || depth > kMaxFieldDepth) return false;
  // A kid that names one of its own ancestors would walk for ever.
  const ASInt32 id = CosObjGetID(field);
  // Direct objects have the number 0 and cannot be told apart this way; for them the depth limit
  // is the only stop.
  if (id != 0 && !path->insert(id).second) return false;

  FormFieldParent self;
  // A kid without T (a widget of its parent) keeps the parent's name, with
  // no empty part after a dot.
  const std::string partial = TextOf(Get(field, "T"));
  // A kid "b" under "a" becomes "a.b"; a kid without a name under "a" stays "a".
  self.fullName =
      parent.fullName.empty() || partial.empty() ? parent.fullName + partial : parent.fullName + "." + partial;
  CosObj ft = Get(field, "FT");
  // Only a missing FT takes the parent's kind. A name that is not one of the four gives unknown,
  // whatever the parent was.
  self.kind = CosObjGetType(ft) == CosName ? KindOf(NameOf(ft)) : parent.kind;

  bool ok = true;
  CosObj kids = Get(field, "Kids");
  if (CosObjGetType(kids) == CosArray) {
    // A Kids array makes a field non-terminal even when the kids are mere widgets; each of those
    // is then recorded under this field's name.
    ++tree->nonTerminalFields;
    const ASInt32 n = CosArrayLength(kids);
    for (ASInt32 i = 0; i < n && ok; ++i) ok = Walk(CosArrayGet(kids, i), self, tree, path, depth + 1);
  } else {
    FormFieldValues values;
    ok = ReadFormFieldValues(self.fullName, self.kind, field, &values);
    if (ok) tree->fields.push_back(std::move(values));
  }
  // Leaving the field takes it off the path again, so that a sibling branch may reach it.
  if (id != 0) path->erase(id);
  return ok;
}

}  // namespace

// A non-dictionary returns before out is reset, so the caller's values stay as they were.
bool ReadFormDictionary(CosObj acroForm, FormDictionaryValues* out) {
  if (CosObjGetType(acroForm) != CosDict) return false;
  *out = FormDictionaryValues{};
  bool ok = true;
  DURING
  CosObj needAppearances = Get(acroForm, "NeedAppearances");
  out->needAppearances = CosObjGetType(needAppearances) == CosBoolean && CosBooleanValue(needAppearances);
  IntOf(Get(acroForm, "SigFlags"), &out->sigFlags);
  CosObj co = Get(acroForm, "CO");
  out->calculationOrderCount = CosObjGetType(co) == CosArray ? CosArrayLength(co) : 0;
  out->hasDefaultResources = CosObjGetType(Get(acroForm, "DR")) == CosDict;
  out->defaultAppearance = TextOf(Get(acroForm, "DA"), kFormTextLimit);
  IntOf(Get(acroForm, "Q"), &out->quadding);
  out->hasXfa = CosObjGetType(Get(acroForm, "XFA")) != CosNull;
  HANDLER
  ok = false;
  END_HANDLER
  return ok;
}

// The kind comes from the caller because FT may stand on an ancestor, and this function looks at
// the field's own dictionary only.
bool ReadFormFieldValues(const std::string& fullName, int kind, CosObj field, FormFieldValues* out) {
  if (CosObjGetType(field) != CosDict) return false;
  *out = FormFieldValues{};
  out->fullName = fullName;
  out->kind = kind;
  bool ok = true;
  DURING
  out->tooltip = TextOf(Get(field, "TU"), kFormTextLimit);
  out->mappingName = TextOf(Get(field, "TM"), kFormTextLimit);
  IntOf(Get(field, "Ff"), &out->flags);
  out->hasActions = CosObjGetType(Get(field, "AA")) == CosDict;
  switch (kind) {
    case kFieldButton:
      out->value = NameOf(Get(field, "V"));
      out->appearanceState = NameOf(Get(field, "AS"));
      break;
    case kFieldChoice: {
      CosObj opt = Get(field, "Opt");
      const ASInt32 n = CosObjGetType(opt) == CosArray ? CosArrayLength(opt) : 0;
      // Entries that are neither a string nor an array of at least two are passed over.
      for (ASInt32 i = 0; i < n; ++i) {
        CosObj entry = CosArrayGet(opt, i);
        if (CosObjGetType(entry) == CosString) {
          const std::string text = TextOf(entry);
          out->options.emplace_back(text, text);
        } else if (CosObjGetType(entry) == CosArray && CosArrayLength(entry) >= 2) {
          out->options.emplace_back(TextOf(CosArrayGet(entry, 0)), TextOf(CosArrayGet(entry, 1)));
        }
      }
      CosObj indices = Get(field, "I");
      const ASInt32 count = CosObjGetType(indices) == CosArray ? CosArrayLength(indices) : 0;
      for (ASInt32 i = 0; i < count; ++i) {
        int index = 0;
        if (IntOf(CosArrayGet(indices, i), &index)) out->selected.push_back(index);
      }
      IntOf(Get(field, "TI"), &out->topIndex);
      break;
    }
    case kFieldText:
      out->value = TextOf(Get(field, "V"));
      out->defaultValue = TextOf(Get(field, "DV"));
      IntOf(Get(field, "MaxLen"), &out->maxLength);
      break;
    default:
      break;
  }
  HANDLER
  ok = false;
  END_HANDLER
  return ok;
}

// Each call starts with an empty path, so nothing carries over from one root field to the next,
// even after an error in mid-walk.
bool WalkFormField(CosObj field, const FormFieldParent& parent, FormFieldTree* tree) {
  std::unordered_set<ASInt32> path;
  bool ok = false;
  DURING
  ok = Walk(field, parent, tree, &path, 0);
  HANDLER
  ok = false;
  END_HANDLER
  return ok;
}

bool ReadFormFieldTree(CosDoc doc, FormFieldTree* tree, FormDictionaryValues* form) {
  CosObj acroForm;
  DURING
  acroForm = Get(CosDocGetRoot(doc), "AcroForm");
  HANDLER
  return false;
  END_HANDLER
  if (!ReadFormDictionary(acroForm, form)) return false;
  CosObj fields;
  DURING
  fields = Get(acroForm, "Fields");
  HANDLER
  return false;
  END_HANDLER
  if (CosObjGetType(fields) != CosArray) return true;
  const ASInt32 n = CosArrayLength(fields);
  for (ASInt32 i = 0; i < n; ++i)
    if (!WalkFormField(CosArrayGet(fields, i), FormFieldParent{}, tree)) return false;
  return true;
}

}  // namespace engine
