#include "app/resource_strings.h"

#include <algorithm>
#include <iterator>

#include "app/resource_library.h"

namespace app {
namespace {

// One built-in text with the number by which callers ask for it.
struct Entry {
  int id;
  const char16_t* text;
};

// %1 and %2 mark where arguments go, %1!d! takes a number, and %% stands for a percent sign.
// Numbers and argument order are a contract with callers: PrintPdfTask formats 356 with the
// display name as %1 and the printer queue as %2.
constexpr Entry kStrings[] = {
    {4, u"&About %1..."},
    {12, u"Could not initialize APDFL. Exiting."},
    {18, u"Could not open file %1"},
    {19, u"Could not convert file %1"},
    {22, u"About %1"},
    {24, u"Error while converting to %1. Please contact us."},
    {29, u"Do you really want to quit?"},
    {31, u"%1 cannot be overwritten because it is open in another application (is it %2?). Close this "
         u"application and click Retry."},
    {32, u"%1 already exists.\nDo you want to replace it?"},
    {33, u"File \"%1\" is password protected."},
    {38, u"Converting file \"%1\"..."},
    {42, u"Ready."},
    {45, u"Step 1: Select files to convert"},
    {46, u"Click here to select the files that you want to convert.\nYou can select more than one file."},
    {47, u"Step 2: Start converting"},
    {48, u"You can now start converting the files."},
    {49, u"Select an output folder."},
    {51, u"MFC Error:\n%1"},
    {52, u"Converting page %1!d!/%2!d! of file %3..."},
    {53, u"Performing OCR. Recognized %1!d!%% of %2..."},
    {71, u"%1 already has a password set. To change the password, please enter the old Document Open "
         u"Password."},
    {303, u"Output file format settings"},
    {311, u"File"},
    {312, u"Select Range"},
    {313, u"1 file converted"},
    {314, u"%1!d! files converted"},
    {335, u"This document was scanned. To convert it to an editable file, you need the Optical Character "
          u"Recognition (OCR) plugin.\n\nDownload the OCR plugin now?"},
    {336, u"Downloading Optical Character Recognition (OCR) plugin..."},
    {337, u"Unpacking Optical Character Recognition (OCR) plugin ..."},
    {343, u"Electronic Publication (EPUB)"},
    {349, u"This document contains unrecognized characters. To convert them to editable characters, you need "
          u"the Optical Character Recognition (OCR) plugin.\n\nDownload the OCR plugin now?"},
    {351, u"The folder %1 is selected as the destination folder, but it does not exist.\nDo you want to "
          u"create it?"},
    {352, u"Mobipocket (MOBI)"},
    {356, u"%1 will open this document in its default editor. Please print the document to %2"},
    {357, u"Could not create the folder. Reverting to default output folder."},
    {362, u"Reverting to default output folder."},
};

}  // namespace

std::u16string LoadResourceString(int id) {
  // Fetched once, so the test and the call use the same pointer even if the library is withdrawn
  // in between.
  if (const ResourceLookup lookup = CurrentResourceLookup()) {
    const char16_t* text = lookup(id);
    // An id that the loaded library lacks does not fall back to the built-in table.
    return text && text[0] ? std::u16string(text) : u"???";
  }
  // A linear search, so the table need not be sorted; of two entries with the same id, the first
  // would win.
  const auto it = std::find_if(std::begin(kStrings), std::end(kStrings), [id](const Entry& e) { return e.id == id; });
  if (it == std::end(kStrings) || it->id != id || it->text[0] == 0) return u"???";
  return it->text;
}

}  // namespace app
