// What the Word and Excel servers share.
#pragma once

#include <string>
#include <vector>

#include "dispatch/dispatch.h"
#include "office/office_suite.h"

namespace office {

// The failure an office program reports in its own words.
[[noreturn]] void Refuse(const std::string& text);
// A call this server does not know.
[[noreturn]] void Unknown();

// The argument at `index` (missing when the call gave fewer).
const dispatch::Variant& Arg(const std::vector<dispatch::Variant>& args, size_t index);
std::string PathArg(const std::vector<dispatch::Variant>& args, size_t index);

// Converts the document to PDF in a private folder and spools it on the
// queue; refuses with a clear text when either fails.
void PrintThroughSpooler(OfficeSuite& suite, const std::string& document, const std::string& queue);

// Converts the document to `format` and puts the result at `target`.
void SaveConverted(OfficeSuite& suite, const std::string& document, const std::string& format,
                   const std::string& target);

}  // namespace office
