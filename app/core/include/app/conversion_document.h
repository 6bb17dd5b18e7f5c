// Where the converter's documents come from: the program makes real ones
// (engine::CreateRealConversionDocument), tests put fakes behind the same
// interface.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/conversion.h"

namespace app {

// The book-details dialog's crop corners reach the document as they are.
using engine::CropPoint;

// The shape of the app's password answers (the conversion's and the
// preview's): fills `password` and answers true to try it; false gives up.
// After the third refused password it is called once more with "ERROR".
using PasswordCallback = bool (*)(std::u16string* password, const char16_t* path, void* user_data);

using ConversionDocumentFactory = std::function<std::unique_ptr<engine::ConversionDocument>()>;

// Sets how converters make their document (an empty factory: none, so every
// open fails).
void SetConversionDocumentFactory(ConversionDocumentFactory factory);
std::unique_ptr<engine::ConversionDocument> CreateConversionDocument();

}  // namespace app
