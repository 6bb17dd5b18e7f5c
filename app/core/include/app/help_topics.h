// Which page of the help file a help request opens, by the resource number
// of the dialog that asked.
#pragma once

#include <cstdint>
#include <string>

namespace app {

inline constexpr char16_t kHelpFileName[] = u"Orvant PDF To EPUB Converter.chm";

// The help file in the program folder.
std::u16string HelpFilePath();

// The help file, followed by "::/advanced.htm" for the option dialogs of the
// other formats (35, 37, 39, 41, 60) and "::/pdfprops.htm" for the pages of
// the PDF properties (87, 88, 89); the low 16 bits of `data` are the number.
std::u16string HelpPathForContext(uint32_t data);

}  // namespace app
