/*
 * Feeds a text log of writer calls back into an MSWordWriter, one line per call. ReplayWriterLog
 * cuts the log into lines and tokenizes each, and the first token picks a handler from the table
 * in Calls. The handler pulls its values in order from an Args object built for that line, and
 * calls the writer only if every read left ok true. Args also owns the decoded texts and bytes, so
 * the pointers passed to the writer last only until the line is done. The first bad line stops the
 * replay; calls already made are not undone.
 */
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>

#include "layoutkit/recording_writer.h"
#include "platform/text_codec.h"
#include "writer_log_format.h"

namespace layoutkit {

using namespace internal;

namespace {

// Reads the arguments of one line in order; any malformed argument sets ok
// to false and makes the rest read as zero.
class Args {
 public:
  explicit Args(std::vector<std::string> tokens) : tokens_(std::move(tokens)) {}

  // Nothing sets this back to true, so a handler can read all its arguments and test it once
  // before calling the writer.
  bool ok = true;
  bool AtEnd() const { return pos_ >= tokens_.size(); }

  int Int() {
    const std::string* t = Next();
    if (!t) return 0;
    char* end = nullptr;
    // Base 0 lets the prefix choose the radix: "31" and "0x1f" both give 31, while "010" gives 8.
    // The check below rejects a token with no digits, such as "abc", and one with something left
    // over, such as "12pt".
    const long v = std::strtol(t->c_str(), &end, 0);
    if (end == t->c_str() || *end) ok = false;
    return static_cast<int>(v);
  }
  bool Bool() { return Int() != 0; }
  COLORREF Colour() {
    const std::string* t = Next();
    return t ? static_cast<COLORREF>(std::strtoul(t->c_str(), nullptr, 0)) : 0;
  }
  // UTF-16 text kept alive in the store; null for null.
  const char16_t* Text16() {
    // A null result can mean a logged null or a failed read; only ok tells them apart, so handlers
    // test ok and not the pointer.
    const char* narrow = Text8();
    if (!narrow) return nullptr;
    // A deque leaves its existing elements in place on push_back, so pointers handed out for
    // earlier texts of the same line stay valid.
    texts16_.push_back(platform::Utf8ToUtf16(narrow));
    return texts16_.back().c_str();
  }
  const char* Text8() {
    const std::string* t = Next();
    std::optional<std::string> text;
    if (!t || !DecodeText(*t, &text)) {
      ok = false;
      return nullptr;
    }
    return store_.Keep(std::move(text));
  }
  const void* Bytes() {
    const std::string* t = Next();
    // A missing token has already cleared ok in Next, while the word null is a valid argument and
    // leaves ok true.
    if (!t || *t == "null") return nullptr;
    std::vector<std::uint8_t> bytes;
    if (!DecodeBytes(*t, &bytes)) {
      ok = false;
      return nullptr;
    }
    return store_.Keep(std::move(bytes));
  }
  // The fields of a record; false for null.
  bool Record(FieldMap* fields) {
    // False with ok still true means a logged null; false with ok cleared means a malformed or
    // unclosed record. On success the closing brace is consumed too, so the next read starts at
    // the argument after the record.
    const std::string* t = Next();
    if (!t) return false;
    if (*t == "null") return false;
    if (*t != "{") {
      ok = false;
      return false;
    }
    for (;;) {
      const std::string* f = Next();
      if (!f) return false;
      if (*f == "}") return true;
      // Splits at the first equals sign, so a=b=c gives the field a with the value b=c. A name
      // that occurs twice keeps its last value.
      const size_t eq = f->find('=');
      if (eq == std::string::npos) {
        ok = false;
        return false;
      }
      (*fields)[f->substr(0, eq)] = f->substr(eq + 1);
    }
  }
  // Returns out itself, so the caller's record must outlive the writer call. A logged null gives a
  // null pointer with ok untouched, and the handler then passes that null to the writer. Decode is
  // a template parameter so that plain functions and lambdas carrying the store both fit.
  template <typename R, typename Decode>
  const R* Decoded(R* out, Decode decode) {
    FieldMap fields;
    if (!Record(&fields)) return nullptr;
    if (!decode(fields, out)) {
      ok = false;
      return nullptr;
    }
    return out;
  }
  DecodedStore* Store() { return &store_; }

 private:
  // The one place that advances through the tokens. Running off the end clears ok, which is how a
  // line with too few arguments is caught.
  const std::string* Next() {
    if (pos_ >= tokens_.size()) {
      ok = false;
      return nullptr;
    }
    return &tokens_[pos_++];
  }
  std::vector<std::string> tokens_;
  // Starts at 1 because token 0 is the operation name.
  size_t pos_ = 1;
  DecodedStore store_;
  std::deque<std::u16string> texts16_;
};

using Call = std::function<void(Args&, MSWordWriter*)>;

// Maps each operation name to its handler; the map is built on the first call and shared
// afterwards. Handlers for operations without arguments ignore Args and leave it to the caller to
// notice surplus tokens.
const std::map<std::string, Call>& Calls() {
  static const std::map<std::string, Call> calls = {
      {"BeginDocument", [](Args& a, MSWordWriter* w) {
         // Arguments are read into locals first because C++ does not fix the order in which the
         // arguments of a call are evaluated, and each read moves the position. The reads must
         // follow the order in the log.
         const char16_t* p = a.Text16();
         const int o = a.Int();
         if (a.ok) w->BeginDocument(p, o);
       }},
      {"EndDocument", [](Args&, MSWordWriter* w) { w->EndDocument(); }},
      {"SetCreator", [](Args& a, MSWordWriter* w) { auto t = a.Text16(); if (a.ok) w->SetCreator(t); }},
      {"SetKeywords", [](Args& a, MSWordWriter* w) { auto t = a.Text16(); if (a.ok) w->SetKeywords(t); }},
      {"SetAuthor", [](Args& a, MSWordWriter* w) { auto t = a.Text16(); if (a.ok) w->SetAuthor(t); }},
      {"SetSubject", [](Args& a, MSWordWriter* w) { auto t = a.Text16(); if (a.ok) w->SetSubject(t); }},
      {"SetTitle", [](Args& a, MSWordWriter* w) { auto t = a.Text16(); if (a.ok) w->SetTitle(t); }},
      {"IsWithinLimits", [](Args&, MSWordWriter* w) { w->IsWithinLimits(); }},
      {"BeginPage", [](Args& a, MSWordWriter* w) {
         int v[6];
         for (int& x : v) x = a.Int();
         if (a.ok) w->BeginPage(v[0], v[1], v[2], v[3], v[4], v[5]);
       }},
      {"EndPage", [](Args& a, MSWordWriter* w) { bool b = a.Bool(); if (a.ok) w->EndPage(b); }},
      {"BeginPath", [](Args&, MSWordWriter* w) { w->BeginPath(); }},
      {"EndPath", [](Args& a, MSWordWriter* w) {
         const bool behind = a.Bool();
         const char* link = a.Text8();
         if (a.ok) w->EndPath(behind, link);
       }},
      {"MoveTo", [](Args& a, MSWordWriter* w) { int x = a.Int(), y = a.Int(); if (a.ok) w->MoveTo(x, y); }},
      {"LineTo", [](Args& a, MSWordWriter* w) { int x = a.Int(), y = a.Int(); if (a.ok) w->LineTo(x, y); }},
      {"CurveTo", [](Args& a, MSWordWriter* w) {
         int v[6];
         for (int& x : v) x = a.Int();
         if (a.ok) w->CurveTo(v[0], v[1], v[2], v[3], v[4], v[5]);
       }},
      {"ClosePath", [](Args&, MSWordWriter* w) { w->ClosePath(); }},
      {"SetCharFormat", [](Args& a, MSWordWriter* w) {
         MSWordCharFormat f;
         DecodedStore* s = a.Store();
         // The lambda passes on the store so that pointers inside the decoded record refer to data
         // owned by Args, which lives through the writer call.
         auto* p = a.Decoded(&f, [s](const FieldMap& m, MSWordCharFormat* o) {
           return DecodeCharFormat(m, s, o);
         });
         if (a.ok) w->SetCharFormat(p);
       }},
      {"BeginParagraph", [](Args& a, MSWordWriter* w) {
         MSWordParagraphFormat f;
         auto* p = a.Decoded(&f, DecodeParagraphFormat);
         if (a.ok) w->BeginParagraph(p);
       }},
      {"WriteText", [](Args& a, MSWordWriter* w) { auto t = a.Text16(); if (a.ok) w->WriteText(t); }},
      {"EndParagraph", [](Args& a, MSWordWriter* w) { bool b = a.Bool(); if (a.ok) w->EndParagraph(b); }},
      {"BeginTextBox", [](Args& a, MSWordWriter* w) {
         MSWordTextBox b;
         auto* p = a.Decoded(&b, DecodeTextBox);
         if (a.ok) w->BeginTextBox(p);
       }},
      {"EndTextBox", [](Args&, MSWordWriter* w) { w->EndTextBox(); }},
      {"InsertPicture", [](Args& a, MSWordWriter* w) {
         MSWordPicture pic;
         DecodedStore* s = a.Store();
         auto* p = a.Decoded(&pic, [s](const FieldMap& m, MSWordPicture* o) {
           return DecodePicture(m, s, o);
         });
         const char* link = a.Text8();
         if (a.ok) w->InsertPicture(p, link);
       }},
      {"InsertTextShape", [](Args& a, MSWordWriter* w) {
         int box[4];
         for (int& x : box) x = a.Int();
         MSWordCharFormat f;
         DecodedStore* s = a.Store();
         auto* p = a.Decoded(&f, [s](const FieldMap& m, MSWordCharFormat* o) {
           return DecodeCharFormat(m, s, o);
         });
         // These follow the record in the log, so they can be read only after Decoded has consumed
         // it up to its closing brace.
         const int rotation = a.Int(), z = a.Int();
         const char16_t* text = a.Text16();
         const char* link = a.Text8();
         if (a.ok) w->InsertTextShape(box[0], box[1], box[2], box[3], p, rotation, z, text, link);
       }},
      {"SetLineStyle", [](Args& a, MSWordWriter* w) {
         const int width = a.Int(), dash = a.Int(), join = a.Int(), cap = a.Int(),
                   miter = a.Int();
         const bool on = a.Bool();
         const COLORREF colour = a.Colour();
         const int opacity = a.Int();
         if (a.ok) w->SetLineStyle(width, dash, join, cap, miter, on, colour, opacity);
       }},
      {"SetFillStyle", [](Args& a, MSWordWriter* w) {
         const bool on = a.Bool();
         const COLORREF colour = a.Colour();
         // The log has the count before the bytes, but SetFillStyle takes the bytes first; keep
         // the two orders apart when editing.
         const int opacity = a.Int(), pw = a.Int(), ph = a.Int(), format = a.Int(),
                   count = a.Int();
         const void* bytes = a.Bytes();
         if (a.ok) w->SetFillStyle(on, colour, opacity, pw, ph, format, bytes, count);
       }},
      {"BeginTable", [](Args& a, MSWordWriter* w) { int l = a.Int(), t = a.Int(); if (a.ok) w->BeginTable(l, t); }},
      {"EndTable", [](Args&, MSWordWriter* w) { w->EndTable(); }},
      {"BeginRow", [](Args&, MSWordWriter* w) { w->BeginRow(); }},
      {"EndRow", [](Args& a, MSWordWriter* w) {
         const int h = a.Int();
         const bool last = a.Bool();
         if (a.ok) w->EndRow(h, last);
       }},
      {"BeginCell", [](Args&, MSWordWriter* w) { w->BeginCell(); }},
      {"EndCell", [](Args& a, MSWordWriter* w) {
         MSWordTableCell c;
         auto* p = a.Decoded(&c, DecodeTableCell);
         if (a.ok) w->EndCell(p);
       }},
      {"SetCellPadding", [](Args& a, MSWordWriter* w) {
         int v[4];
         for (int& x : v) x = a.Int();
         if (a.ok) w->SetCellPadding(v[0], v[1], v[2], v[3]);
       }},
      {"BeginGroup", [](Args& a, MSWordWriter* w) {
         int v[4];
         for (int& x : v) x = a.Int();
         if (a.ok) w->BeginGroup(v[0], v[1], v[2], v[3]);
       }},
      {"EndGroup", [](Args&, MSWordWriter* w) { w->EndGroup(); }},
  };
  return calls;
}

}  // namespace

// A null writer returns false without touching error. Otherwise error, if given, receives the line
// number and the reason.
bool ReplayWriterLog(const std::string& log, MSWordWriter* writer, std::string* error) {
  if (!writer) return false;
  size_t start = 0;
  int lineNumber = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(lineNumber) + ": " + why;
    return false;
  };
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    // A last line without a newline runs to the end of the log; start then passes the size and the
    // loop ends.
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(start, end - start);
    start = end + 1;
    // Counted before blank lines are skipped, so reported numbers start at 1 and match the log as
    // seen in an editor.
    ++lineNumber;
    if (line.empty()) continue;
    std::string why;
    std::vector<std::string> tokens = Tokenize(line, &why);
    if (tokens.empty()) return fail(why.empty() ? "empty line" : why);
    auto it = Calls().find(tokens[0]);
    if (it == Calls().end()) return fail("unknown operation " + tokens[0]);
    // The tokens are moved away here, so the messages below take the operation name from the table
    // entry.
    Args args(std::move(tokens));
    it->second(args, writer);
    if (!args.ok) return fail("bad arguments to " + it->first);
    // Checked after the handler has run, so for "EndTable 1" the writer has already received
    // EndTable when the replay fails.
    if (!args.AtEnd()) return fail("extra arguments to " + it->first);
  }
  return true;
}

}  // namespace layoutkit
