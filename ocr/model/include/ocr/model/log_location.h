// Where the plug-in writes its log: the user's own state folder, never its
// data folder, which may be the system's and shared by every user.
#pragma once

#include <string>

namespace ocr {

// $XDG_STATE_HOME (else ~/.local/state) + "TarnwickOCRHelper/OrvantOCRLog.txt",
// its folder made when missing; empty when the user has no such folder.
std::u16string OcrLogPath();

}  // namespace ocr
