/*
 * Builds a version text: program name, display name in parentheses, version, then a licence line.
 */
#include "app/product.h"

#include "platform/text_codec.h"

namespace app {

std::string VersionText(const char* program) {
  return std::string(program) + " (" + platform::Utf16ToUtf8(kDisplayName) + ") " + ORVANT_VERSION +
         "\nLicence: GNU General Public License, version 2 or later (GPL-2.0-or-later).\n";
}

}  // namespace app
