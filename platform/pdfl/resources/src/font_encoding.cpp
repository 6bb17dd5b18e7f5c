/*
 * Works out the glyph name that each of the 256 codes of a simple font stands for.
 * FontEncodingArray picks a base, which is a named encoding, the embedded program's own encoding
 * or a standard one, and then lays /Differences over it. Program encodings are read with FreeType
 * and kept in a process-wide map behind a mutex. Each read opens and closes its own FreeType
 * library, so threads share no FreeType state.
 */
#include "pdfl/resources/font_encoding.h"

#include <exception>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <tuple>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <qpdf/QPDF.hh>

#include "object_access.h"
#include "pdfl/resources/font_dict.h"
#include "pdfl/resources/standard_fonts.h"

namespace pdfl::resources {

using internal::Get;
using internal::NameOf;

// A number sets the current code, and each name takes that code and moves on by one: [65 /A /B 200
// /C] names 65, 66 and 200. Codes not mentioned keep the name they had.
void ApplyDifferences(QPDFObjectHandle differences, EncodingArray* names) {
  try {
    if (!differences.isArray()) return;
    // Names before the first number are ignored, which -1 marks. A number out of range, or running
    // past 255, parks the code at 256, so names are dropped until the next valid number.
    long code = -1;
    const int n = differences.getArrayNItems();
    for (int i = 0; i < n; ++i) {
      QPDFObjectHandle item = differences.getArrayItem(i);
      if (item.isNumber()) {
        const double v = item.getNumericValue();
        code = (v >= 0 && v <= 255) ? static_cast<long>(v) : 256;
      } else if (item.isName()) {
        if (code >= 0 && code <= 255) (*names)[code] = NameOf(item);
        if (code >= 0 && code <= 255) ++code;
      }
    }
  } catch (const std::exception&) {
  }
}

// Takes the first Adobe charmap that FreeType can select and asks for the glyph name behind each
// code. Names are gathered in a local array, so *out is untouched when the result is false and the
// caller can still fall back to another encoding.
bool ProgramBuiltInEncoding(const std::string& program, EncodingArray* out) {
  FT_Library library;
  if (FT_Init_FreeType(&library) != 0) return false;
  bool ok = false;
  FT_Face face;
  // FreeType reads from the caller's buffer without copying it, so program must outlive the face;
  // the face is closed before returning.
  if (!program.empty() &&
      FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(program.data()),
                         static_cast<FT_Long>(program.size()), 0, &face) == 0) {
    if (FT_HAS_GLYPH_NAMES(face)) {
      // Type 1 and CFF programs expose their own encoding as an Adobe charmap.
      for (int i = 0; i < face->num_charmaps && !ok; ++i) {
        const FT_Encoding e = face->charmaps[i]->encoding;
        if (e != FT_ENCODING_ADOBE_CUSTOM && e != FT_ENCODING_ADOBE_STANDARD && e != FT_ENCODING_ADOBE_EXPERT)
          continue;
        if (FT_Set_Charmap(face, face->charmaps[i]) != 0) continue;
        EncodingArray names;
        for (FT_ULong code = 0; code < 256; ++code) {
          const FT_UInt gid = FT_Get_Char_Index(face, code);
          // Glyph 0 is FreeType's answer for an unmapped code, so the name stays empty.
          if (gid == 0) continue;
          char buffer[128] = {};
          if (FT_Get_Glyph_Name(face, gid, buffer, sizeof buffer) == 0 && buffer[0] &&
              std::string(buffer) != ".notdef")
            names[code] = buffer;
        }
        *out = std::move(names);
        ok = true;
      }
    }
    // The face has to go before the library, which destroys the faces it still owns.
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return ok;
}

// Goes from code to glyph through the font's cmap and from glyph to name through the names in the
// program. Without glyph names or one of the two charmaps below it returns false and leaves *out
// alone.
bool TrueTypeBuiltInEncoding(const std::string& program, EncodingArray* out) {
  FT_Library library;
  if (FT_Init_FreeType(&library) != 0) return false;
  bool ok = false;
  FT_Face face;
  if (!program.empty() &&
      FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(program.data()),
                         static_cast<FT_Long>(program.size()), 0, &face) == 0) {
    FT_CharMap symbol = nullptr, mac = nullptr;
    for (int i = 0; i < face->num_charmaps; ++i) {
      const FT_CharMap m = face->charmaps[i];
      if (m->platform_id == 3 && m->encoding_id == 0) symbol = m;
      if (m->platform_id == 1 && m->encoding_id == 0) mac = m;
    }
    // The Microsoft symbol charmap (3, 0) is preferred to the Macintosh Roman one (1, 0).
    const FT_CharMap chosen = symbol ? symbol : mac;
    if (FT_HAS_GLYPH_NAMES(face) && chosen && FT_Set_Charmap(face, chosen) == 0) {
      EncodingArray names;
      for (FT_ULong code = 0; code < 256; ++code) {
        FT_UInt gid = 0;
        if (chosen == symbol) {
          // Symbol charmaps often hold codes in the private use area. Code 0x41 is tried as
          // 0xF041, 0xF141, 0xF241 and then plain 0x41, and the first that has a glyph wins.
          for (FT_ULong base : {0xF000ul, 0xF100ul, 0xF200ul, 0ul})
            if ((gid = FT_Get_Char_Index(face, base + code)) != 0) break;
        } else {
          gid = FT_Get_Char_Index(face, code);
        }
        char buffer[128] = {};
        if (gid != 0 && FT_Get_Glyph_Name(face, gid, buffer, sizeof buffer) == 0 && buffer[0] &&
            std::string(buffer) != ".notdef")
          names[code] = buffer;
      }
      *out = std::move(names);
      ok = true;
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return ok;
}

namespace {

// The built-in encodings read from font programs, by program stream: every
// page that uses a font asks for its encoding again, and reading it means
// inflating the program and opening it with FreeType. The key holds qpdf's
// id of the document, which is never given to another document.
struct ProgramKey {
  unsigned long long document;
  int object, generation;
  // Part of the key because the two readers can give different names for the same stream.
  bool trueType;
  bool operator<(const ProgramKey& o) const {
    return std::tie(document, object, generation, trueType) <
           std::tie(o.document, o.object, o.generation, o.trueType);
  }
};

// Failed reads are stored as well, with found false, so a program without a usable encoding is not
// opened again while its entry lasts.
struct ProgramEncoding {
  bool found = false;
  EncodingArray names;
};

// Guards every access to the map. It is held for the lookup and the insertion but not while a
// program is read, so two threads may read the same program at once, and the later one just stores
// its result again.
std::mutex programEncodingLock;
std::map<ProgramKey, ProgramEncoding>& ProgramEncodings() {
  static std::map<ProgramKey, ProgramEncoding> cache;
  return cache;
}
constexpr size_t kProgramEncodingsKept = 256;

// What the program's built-in encoding gives (found) and the names it left;
// the stream is read only the first time.
bool ProgramEncodingOf(QPDFObjectHandle program, bool trueType, EncodingArray* names) {
  auto read = [&]() {
    std::string bytes;
    if (!internal::DecodedStream(program, &bytes)) return false;
    return trueType ? TrueTypeBuiltInEncoding(bytes, names) : ProgramBuiltInEncoding(bytes, names);
  };
  QPDF* owner = program.getOwningQPDF();
  // Only an indirect object with an owning document has an id to key on; other streams are read
  // every time.
  if (!owner || !program.isIndirect()) return read();
  const QPDFObjGen id = program.getObjGen();
  const ProgramKey key{owner->getUniqueId(), id.getObj(), id.getGen(), trueType};
  {
    std::lock_guard<std::mutex> guard(programEncodingLock);
    auto it = ProgramEncodings().find(key);
    if (it != ProgramEncodings().end()) {
      *names = it->second.names;
      return it->second.found;
    }
  }
  const bool found = read();
  try {
    std::lock_guard<std::mutex> guard(programEncodingLock);
    auto& cache = ProgramEncodings();
    // The whole map is dropped at the limit. Callers hold copies of the names, so nothing of
    // theirs is invalidated.
    if (cache.size() >= kProgramEncodingsKept) cache.clear();
    cache[key] = ProgramEncoding{found, *names};
  } catch (const std::bad_alloc&) {
    // Not kept: read again next time.
  }
  return found;
}

}  // namespace

// Composite fonts get an empty array, because their codes lead to CIDs and not to glyph names. For
// the rest, the base is settled first and /Differences come last, so they override whichever base
// was chosen.
EncodingArray FontEncodingArray(QPDFObjectHandle font) {
  EncodingArray names;
  const FontType type = FontTypeOf(font);
  if (type == FontType::Type0 || type == FontType::CIDFontType0 || type == FontType::CIDFontType2) return names;

  QPDFObjectHandle encoding = Get(font, "/Encoding");
  BaseEncoding base;
  std::string base_name = NameOf(encoding);
  if (encoding.isDictionary()) base_name = NameOf(Get(encoding, "/BaseEncoding"));

  if (BaseEncodingFromName(base_name, &base)) {
    names = BaseEncodingArray(base);
  } else {
    bool done = false;
    const bool symbolic = (ReadFontMetrics(font).flags & kFontSymbolic) != 0;
    QPDFObjectHandle program = FontProgramStream(font);
    // A TrueType program is asked only when the font is flagged symbolic; otherwise the choice
    // falls to the standard encodings below. Type3 fonts skip both and take their names from
    // /Differences alone.
    if (program.isStream() && type != FontType::Type3 && (type != FontType::TrueType || symbolic))
      done = ProgramEncodingOf(program, type == FontType::TrueType, &names);
    if (!done && type != FontType::Type3) {
      const int standard = StandardFontIndex(FontBaseName(font));
      // Indexes 8 and 13 are the fonts with encodings of their own, so these numbers must stay in
      // step with StandardFontIndex.
      if (standard == 8) {
        names = BaseEncodingArray(BaseEncoding::Symbol);
      } else if (standard == 13) {
        names = BaseEncodingArray(BaseEncoding::ZapfDingbats);
      } else if (!(type == FontType::TrueType && symbolic)) {
        // A symbolic TrueType font whose program gave nothing keeps empty names, as Standard names
        // need not match its glyphs.
        names = BaseEncodingArray(BaseEncoding::Standard);
      }
    }
  }
  if (encoding.isDictionary()) ApplyDifferences(Get(encoding, "/Differences"), &names);
  return names;
}

}  // namespace pdfl::resources
