// Hyperlink marking against a Word document played by the recording server:
// the records, the markers and where they are put, the bookmark colours, the
// failure and stop paths, and that no temporary document is left behind.
#include "app/doc_hyperlinks_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/diagnostic_log.h"
#include "app/hyperlink_info.h"
#include "app/print_pdf_task.h"
#include "dispatch/recording_server.h"
#include "platform/files.h"
#include "platform/text_codec.h"
#include "test_support.h"

namespace app {
namespace {

using dispatch::InvokeKind;
using dispatch::RecordingServer;
using dispatch::Variant;

// Stands for a colour that is not a single one. On a character it does not count as a second
// colour: link1 below has one among its blue characters and still gets a single record.
constexpr std::int32_t kMixed = 9999999;

// One scripted hyperlink. ScriptWord numbers objects from 1, so links[0] answers as "link1" with
// its characters under "link1.chars".
struct Link {
  std::u16string display, address, name, subAddress;
  std::vector<std::int32_t> colors;  // of its characters
  // Not derived from `colors`. The tests here leave it at kMixed, so even a link whose characters
  // agree reports a mixed range, and one colour can only be found from the characters.
  std::int32_t rangeColor = kMixed;  // the whole range's font
};
struct Bookmark {
  std::u16string name;
  std::vector<std::int32_t> colors;
  // Holds an object name such as "bookmark1.chars". When it is set, this bookmark's own `colors`
  // are not scripted.
  std::string shareCharactersWith;  // another bookmark's characters object (one character, two bookmarks)
};
struct Document {
  std::vector<Link> links;
  std::vector<Bookmark> bookmarks;
  // One sentence of colour 0 unless a test says otherwise, so "sentence1.font" exists; the stop
  // case below hooks its flag onto reading it.
  std::vector<std::int32_t> sentenceColors{0};
};

// A collection of characters named `prefix` with those colours; each
// character's font is "<prefix>.<k>.font".
void ScriptCharacters(RecordingServer& server, const std::string& prefix, const std::vector<std::int32_t>& colors) {
  server.Return(prefix, 0x2, InvokeKind::kPropertyGet, Variant::I4(static_cast<int>(colors.size())));
  // Items are counted from 1: for "link3.chars", item 2 is the object "link3.chars.2", matching
  // the k + 1 in the loop below. `prefix` is captured by value because the handler runs after this
  // function has returned, while the server must outlive its handlers.
  server.On(prefix, 0x0, InvokeKind::kMethod, [&server, prefix](const std::vector<Variant>& args) {
    return Variant::Dispatch(server.Object(prefix + "." + std::to_string(args[0].integer)));
  });
  for (size_t k = 0; k < colors.size(); ++k) {
    const std::string character = prefix + "." + std::to_string(k + 1);
    server.ReturnObject(character, 0x5, InvokeKind::kPropertyGet, character + ".font");
    // The font keeps the colour put into it, as Word's does.
    auto color = std::make_shared<std::int32_t>(colors[k]);
    // The get and put handlers share one colour cell through the shared_ptr, so once a marker is
    // put, the next read returns the marker and the original colour is gone. The shared bookmark
    // test depends on this.
    server.On(character + ".font", 0x9F, InvokeKind::kPropertyGet, [color](auto&) { return Variant::I4(*color); });
    server.On(character + ".font", 0x9F, InvokeKind::kPropertyPut, [color](const std::vector<Variant>& args) {
      *color = args[0].integer;
      return Variant();
    });
  }
}

// Scripts the object tree the manager walks: application, documents, document, then its
// hyperlinks, bookmarks, shapes and sentences. The handlers capture the server but not `doc`,
// which is read only during this call. Tests that need a failure register their own handler after
// this call, so that it takes the place of the one set here.
void ScriptWord(RecordingServer& server, const Document& doc) {
  server.Serve(u"Word.Application", "application");
  server.ReturnObject("application", 0x6, InvokeKind::kPropertyGet, "documents");
  server.ReturnObject("documents", 0x13, InvokeKind::kMethod, "document");
  server.ReturnObject("document", 0x3D, InvokeKind::kPropertyGet, "hyperlinks");
  server.Return("hyperlinks", 0x1, InvokeKind::kPropertyGet, Variant::I4(static_cast<int>(doc.links.size())));
  server.On("hyperlinks", 0x0, InvokeKind::kMethod, [&server](const std::vector<Variant>& args) {
    return Variant::Dispatch(server.Object("link" + std::to_string(args[0].integer)));
  });
  for (size_t h = 0; h < doc.links.size(); ++h) {
    const Link& link = doc.links[h];
    const std::string name = "link" + std::to_string(h + 1);
    server.Return(name, 0x3F4, InvokeKind::kPropertyGet, Variant::Bstr(link.display));
    server.Return(name, 0x44C, InvokeKind::kPropertyGet, Variant::Bstr(link.address));
    server.Return(name, 0x3EB, InvokeKind::kPropertyGet, Variant::Bstr(link.name));
    server.Return(name, 0x44D, InvokeKind::kPropertyGet, Variant::Bstr(link.subAddress));
    server.ReturnObject(name, 0x3EE, InvokeKind::kPropertyGet, name + ".range");
    server.ReturnObject(name + ".range", 0x35, InvokeKind::kPropertyGet, name + ".chars");
    server.ReturnObject(name + ".range", 0x5, InvokeKind::kPropertyGet, name + ".range.font");
    server.Return(name + ".range.font", 0x9F, InvokeKind::kPropertyGet, Variant::I4(link.rangeColor));
    ScriptCharacters(server, name + ".chars", link.colors);
  }
  server.ReturnObject("document", 0x4, InvokeKind::kPropertyGet, "bookmarks");
  // Starts as false so that there is a value to put back: the marking test expects the manager to
  // put 1 and then 0.
  server.Return("bookmarks", 0x4, InvokeKind::kPropertyGet, Variant::Bool(false));
  server.Return("bookmarks", 0x2, InvokeKind::kPropertyGet, Variant::I4(static_cast<int>(doc.bookmarks.size())));
  server.On("bookmarks", 0x0, InvokeKind::kMethod, [&server](const std::vector<Variant>& args) {
    return Variant::Dispatch(server.Object("bookmark" + std::to_string(args[0].integer)));
  });
  for (size_t b = 0; b < doc.bookmarks.size(); ++b) {
    const std::string name = "bookmark" + std::to_string(b + 1);
    const std::string characters =
        doc.bookmarks[b].shareCharactersWith.empty() ? name + ".chars" : doc.bookmarks[b].shareCharactersWith;
    server.Return(name, 0x0, InvokeKind::kPropertyGet, Variant::Bstr(doc.bookmarks[b].name));
    server.ReturnObject(name, 0x1, InvokeKind::kPropertyGet, name + ".range");
    server.ReturnObject(name + ".range", 0x35, InvokeKind::kPropertyGet, characters);
    // A shared characters object was already scripted by the bookmark that owns it. Scripting it
    // again from this bookmark's empty `colors` would give it a count of 0.
    if (doc.bookmarks[b].shareCharactersWith.empty()) ScriptCharacters(server, characters, doc.bookmarks[b].colors);
  }
  server.ReturnObject("document", 0x44, InvokeKind::kPropertyGet, "shapes");
  server.Return("shapes", 0x1, InvokeKind::kPropertyGet, Variant::I4(0));
  server.ReturnObject("document", 0x12, InvokeKind::kPropertyGet, "sentences");
  server.Return("sentences", 0x2, InvokeKind::kPropertyGet, Variant::I4(static_cast<int>(doc.sentenceColors.size())));
  server.On("sentences", 0x0, InvokeKind::kMethod, [&server](const std::vector<Variant>& args) {
    return Variant::Dispatch(server.Object("sentence" + std::to_string(args[0].integer)));
  });
  for (size_t s = 0; s < doc.sentenceColors.size(); ++s) {
    const std::string name = "sentence" + std::to_string(s + 1);
    server.ReturnObject(name, 0x5, InvokeKind::kPropertyGet, name + ".font");
    server.Return(name + ".font", 0x9F, InvokeKind::kPropertyGet, Variant::I4(doc.sentenceColors[s]));
  }
  // Save as writes the intermediate document like Word would.
  server.On("document", 0x178, InvokeKind::kMethod, [](const std::vector<Variant>& args) {
    // A real file is written so that Leftovers() can tell a kept document from a deleted one. The
    // stream is a temporary, closed at the end of the statement, so the text is on disk before the
    // handler returns.
    std::ofstream(platform::Utf16ToUtf8(args[0].text)) << "marked";
    return Variant();
  });
}

// The colours put into a font's 0x9F / 0xA6.
std::vector<std::int32_t> Puts(const RecordingServer& server, const std::string& font, int id) {
  std::vector<std::int32_t> out;
  for (const auto& call : server.CallsTo(font, id, InvokeKind::kPropertyPut)) out.push_back(call.args[0].integer);
  return out;
}

using testing::LogLines;

class HyperlinksTest : public ::testing::Test {
 protected:
  void SetUp() override { server_.Install(); }
  // Files left in the temporary folder.
  std::vector<std::string> Leftovers() {
    // The iterator does not go into subfolders and gives no fixed order. The tests expect at most
    // one name, so the list can be compared unsorted.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(tmp_.path()))
      names.push_back(entry.path().filename().string());
    return names;
  }
  // The input need not exist on disk: the scripted open ignores its arguments, and the path
  // otherwise shows up only in the log lines.
  PathBuffer Extract(CDocHyperlinksManager& manager) { return manager.GetHyperlinksFromDoc(PathBuffer(u"/in/d.docx")); }

  // Must stay above tmpdir_, whose initialiser reads this folder's path; members are initialised
  // in the order they are declared.
  platform::TempFolder tmp_;
  testing::ScopedEnv tmpdir_{"TMPDIR", tmp_.path().c_str()};
  RecordingServer server_;
};

TEST_F(HyperlinksTest, MarksEachLinkAndItsBookmarkTarget) {
  Document doc;
  // The first two links give one record each and the third, with two colours, one for each of its
  // three characters: 1 + 1 + 3 = 5 records.
  doc.links = {
      {u"tide tables", u"https://example.org/t", u"", u"", {0x0000FF, 0x0000FF, kMixed, 0x0000FF}},
      {u"summary", u"", u"Summary", u"summary", {0x112233, 0x112233}},
      {u"two", u"https://example.org/2", u"", u"", {0x0000FF, 0x00FF00, 0x0000FF}},
  };
  // "Other" must stay untouched. "SUMMARY" differs from the link's name only in case, and its
  // first character is mixed, so the marker belongs on the second, 0x445566.
  doc.bookmarks = {{u"Other", {1}}, {u"SUMMARY", {kMixed, 0x445566, 0}}};
  doc.sentenceColors = {0x0000FF, 0x123456};
  ScriptWord(server_, doc);
  CDocHyperlinksManager manager;
  const PathBuffer result = Extract(manager);

  ASSERT_FALSE(result.IsEmpty());
  // rfind with position 0 can only match at the start, so a result of 0 means the path begins with
  // the temporary folder and "/__".
  EXPECT_EQ(result.ToUtf8().rfind(tmp_.path() + "/__", 0), 0u) << result.ToUtf8();
  EXPECT_EQ(result.ToUtf8().substr(result.Length() - 4), ".doc");
  EXPECT_EQ(Leftovers(), std::vector<std::string>{platform::Utf16ToUtf8(result.FindFileName())})
      << "only the intermediate document stays";
  // Counts links, not records: 3 here, although there are 5 records.
  EXPECT_EQ(manager.GetCount(), 3);
  const auto& records = manager.GetHyperlinksInfo();
  ASSERT_EQ(records.size(), 2u + 3u) << "one record per link of one colour, one per character otherwise";

  // One colour: the whole range carries the marker and keeps its colour in 0xA6.
  EXPECT_EQ(records[0].textColor, 0x0000FF);
  EXPECT_EQ(records[0].address, u"https://example.org/t");
  EXPECT_EQ(Puts(server_, "link1.range.font", 0x9F), std::vector<std::int32_t>{records[0].markerColor});
  EXPECT_EQ(Puts(server_, "link1.range.font", 0xA6), std::vector<std::int32_t>{0x0000FF});
  EXPECT_EQ(records[0].bookmarkLink, 0);

  // Into the document: the bookmark named like the link, ignoring case,
  // gets a marker on its first character that has a colour of its own.
  EXPECT_EQ(records[1].bookmarkLink, 1);
  EXPECT_EQ(records[1].bookmarkHolder, 1);
  EXPECT_EQ(records[1].bookmarkTextColor, 0x445566);
  EXPECT_EQ(Puts(server_, "bookmark2.chars.2.font", 0x9F), std::vector<std::int32_t>{records[1].bookmarkMarkerColor});
  EXPECT_TRUE(Puts(server_, "bookmark1.chars.1.font", 0x9F).empty());
  EXPECT_EQ(Puts(server_, "bookmarks", 0x4), (std::vector<std::int32_t>{1, 0})) << "the flag is put back";

  // Two colours: every character its own marker and its own text colour.
  const std::int32_t textColors[] = {0x0000FF, 0x00FF00, 0x0000FF};
  for (int k = 0; k < 3; ++k) {
    // Records follow the order of the links, so the third link's characters are at 2, 3 and 4,
    // after the single records of the first two.
    const HyperlinkInfo& r = records[2 + k];
    EXPECT_EQ(r.displayText, u"two") << k;
    EXPECT_EQ(r.textColor, textColors[k]);
    EXPECT_EQ(Puts(server_, "link3.chars." + std::to_string(k + 1) + ".font", 0x9F),
              std::vector<std::int32_t>{r.markerColor});
  }

  // No marker is a colour of the document, a grey, red, white, the mixed
  // value or another marker.
  std::set<std::int32_t> markers;
  for (const auto& r : records) markers.insert(r.markerColor);
  markers.insert(records[1].bookmarkMarkerColor);
  // Five record markers and one bookmark marker make 6. The set drops duplicates, so a smaller
  // size means that two of them were the same.
  EXPECT_EQ(markers.size(), records.size() + 1);
  for (std::int32_t m : markers) {
    EXPECT_FALSE(m == 0xFF0000 || m == 0xFFFFFF || m == kMixed || m == 0x0000FF || m == 0x123456) << m;
    // A grey has three equal bytes: 0x808080 gives 0x80 in each comparison. The top byte is not
    // masked, which is enough for 24-bit colours.
    EXPECT_FALSE((m & 0xFF) == ((m >> 8) & 0xFF) && (m & 0xFF) == (m >> 16)) << m;
  }
  // Saved under the intermediate name, then closed without saving and quit.
  const auto saves = server_.CallsTo("document", 0x178, InvokeKind::kMethod);
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].args.size(), 16u);
  EXPECT_EQ(saves[0].args[0].text, result.Text());
  EXPECT_EQ(saves[0].args[1], Variant::I4(0).ByRef());
  // Closing the document and quitting Word use the same id, so the object's name is what tells the
  // two calls apart.
  EXPECT_EQ(server_.CallsTo("document", 0x451, InvokeKind::kMethod).size(), 1u);
  EXPECT_EQ(server_.CallsTo("application", 0x451, InvokeKind::kMethod).size(), 1u);
  // The manager is still in scope here, so Word has to be released by the extraction itself and
  // not by the manager's destructor.
  EXPECT_FALSE(server_.IsAlive("application"));
}

TEST_F(HyperlinksTest, LinksSharingABookmarkShareItsMarker) {
  Document doc;
  // Each link has a single character and so a single record, which makes r[i] the record of
  // links[i].
  doc.links = {{u"a", u"", u"Target", u"Target", {5}},
               {u"b", u"", u"Target", u"Target", {6}},
               {u"c", u"", u"Second", u"Second", {7}},
               {u"d", u"", u"Nowhere", u"Nowhere", {8}}};
  // "Second" points at the same character as "Target".
  doc.bookmarks = {{u"Target", {0x0A0B0C}}, {u"Second", {}, "bookmark1.chars"}};
  ScriptWord(server_, doc);
  CDocHyperlinksManager manager;
  ASSERT_FALSE(Extract(manager).IsEmpty());
  const auto& r = manager.GetHyperlinksInfo();
  ASSERT_EQ(r.size(), 4u);
  // Three links reach this character under two names. A second put would also mean that the marker
  // had been read back as the text colour, since the font keeps what is put into it.
  EXPECT_EQ(Puts(server_, "bookmark1.chars.1.font", 0x9F).size(), 1u) << "one marker on the shared character";
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(r[i].bookmarkTextColor, r[0].bookmarkTextColor) << i;
    EXPECT_EQ(r[i].bookmarkMarkerColor, r[0].bookmarkMarkerColor) << i;
  }
  // The flag moves with each link that reuses the marker: from r[0] to r[1] for the second
  // "Target", then to r[2] for "Second".
  EXPECT_EQ(r[0].bookmarkHolder, 0);
  EXPECT_EQ(r[1].bookmarkHolder, 0);
  EXPECT_EQ(r[2].bookmarkHolder, 1) << "the holder flag stays on the latest";
  EXPECT_EQ(r[3].bookmarkLink, 0) << "a name without a bookmark";
}

TEST_F(HyperlinksTest, EmptyResultsLeaveNothingBehind) {
  struct Case {
    const char* what;
    // Left empty, the log is not compared for that case.
    std::vector<std::u16string> log;  // the lines after the first
  };
  const std::u16string head = u"CDocHyperlinksManager::GetHyperlinksFromDoc with file: /in/d.docx";
  const Case cases[] = {
      {"no word", {u"CreateDispatch Word.Application"}},
      {"no links",
       {u"CreateDispatch Word.Application", u"Open MS WORD", u"Get all the hyperlinks to check if there are any",
        u"No hyperlinks in this DOC", u"Close DOC file", u"Quit MS WORD"}},
      {"open fails",
       {u"CreateDispatch Word.Application", u"Open MS WORD", u"Close DOC file: /in/d.docx", u"Quit MS WORD"}},
      {"save fails", {}},
      {"stop", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string what = c.what;
    // Each case gets a fresh server, installed after the fixture's, so calls and handlers from one
    // case cannot be counted in the next.
    RecordingServer server;
    server.Install();
    Document doc;
    if (what != "no links") doc.links = {{u"x", u"http://x", u"", u"", {1, 1}}};
    // Without the script nothing serves "Word.Application", so creating it fails and there is no
    // application to quit.
    if (what != "no word") ScriptWord(server, doc);
    if (what == "open fails") server.Fail("documents", 0x13, InvokeKind::kMethod, dispatch::kExceptionOccurred, u"bad");
    if (what == "save fails")
      server.On("document", 0x178, InvokeKind::kMethod, [](const std::vector<Variant>& args) -> Variant {
        // Half a file is written before the throw, so the manager has something to delete;
        // throwing alone would let the leftover check pass without testing the clean-up.
        std::ofstream(platform::Utf16ToUtf8(args[0].text)) << "half";
        throw dispatch::DispatchException(dispatch::kExceptionOccurred, u"disk full");
      });
    std::atomic<bool> stop{false};
    if (what == "stop")
      server.On("sentence1.font", 0x9F, InvokeKind::kPropertyGet, [&stop](auto&) {
        stop = true;  // the user stops while the sentences are read
        return Variant::I4(0);
      });
    LogLines log;
    // Takes the flag's address, so a stop set by the handler during the extraction is seen by that
    // same call.
    CDocHyperlinksManager manager(&stop);
    EXPECT_TRUE(Extract(manager).IsEmpty());
    EXPECT_TRUE(Leftovers().empty());
    if (!c.log.empty()) {
      std::vector<std::u16string> expected{head};
      expected.insert(expected.end(), c.log.begin(), c.log.end());
      EXPECT_EQ(log.lines, expected);
    }
    if (what == "no links") EXPECT_TRUE(manager.GetHyperlinksInfo().empty());
    if (what != "no word") {
      EXPECT_EQ(server.CallsTo("application", 0x451, InvokeKind::kMethod).size(), 1u) << "Word is always quit";
    }
  }
}

TEST(HyperlinkInfoTest, RecordsKeepToTheirFields) {
  HyperlinkInfo record;
  // This text and the address below are longer than their fields, 1000 two-byte units and 2084
  // single bytes, so both must be cut.
  record.displayText = std::u16string(1500, u'd');
  record.address = std::u16string(3000, u'a');
  // The address is stored one byte per character: U+00E9 fits as 0xE9, while U+20AC does not and
  // becomes '?'.
  record.address[1] = u'\u00E9';
  record.address[2] = u'\u20AC';
  record.name = u"N";
  record.textColor = 0x0000FF;
  record.markerColor = 0x123456;
  record.bookmarkLink = 1;
  const auto bytes = record.Encode();
  ASSERT_EQ(bytes.size(), 6108u);
  EXPECT_EQ(bytes[2 * 998], 'd');
  EXPECT_EQ(bytes[2 * 999], 0) << "999 characters and the terminator";
  EXPECT_EQ(bytes[2000 + 1], 0xE9);
  EXPECT_EQ(bytes[2000 + 2], '?');
  EXPECT_EQ(bytes[2000 + 2083], 'a') << "a full address field has no terminator";
  EXPECT_EQ(bytes[4084], 'N') << "the address does not run into the name";
  EXPECT_EQ(bytes[4085], 0);
  // Numbers are stored low byte first: 0x0000FF begins with 0xFF, and 0x123456 puts 0x56 at 6088
  // and 0x12 at 6090.
  EXPECT_EQ(bytes[6084], 0xFF);
  EXPECT_EQ(bytes[6088], 0x56);
  EXPECT_EQ(bytes[6090], 0x12);
  EXPECT_EQ(bytes[6092], 1);

  const auto file = EncodeHyperlinkRecordFile({record, HyperlinkInfo()});
  // A four-byte count comes first, then the records back to back, so the second one starts at 4 +
  // 6108.
  ASSERT_EQ(file.size(), 4u + 6108u * 2);
  EXPECT_EQ(file[0], 2);
  EXPECT_EQ(file[4 + 6108 + 6084], 0x00) << "the default text colour is red, 0xFF0000";
  EXPECT_EQ(file[4 + 6108 + 6086], 0xFF);

  // Only the file name's stem is carried over: the folder is left out of this comparison and
  // ".doc" gives way to ".tmp".
  EXPECT_EQ(HyperlinkRecordFilePath(PathBuffer(u"/tmp/x/__1A2B3C4D__.doc")).FindFileName(),
            std::u16string(u"Microsoft Word - __1A2B3C4D__.tmp"));
}

}  // namespace
}  // namespace app
