// Passwords for encrypted PDFs that never appear on the command line: read
// from a file, or typed on the terminal without echo.
#pragma once

#include <string>

// The first line of the file, without its line end; false with the reason
// in *error.
bool ReadPasswordFile(const std::string& path, std::string* password, std::string* error);
// Shows `prompt` on the controlling terminal and reads a line there with
// echo off. False when standard input is no terminal, or when the reading
// ends without a line (end of file, a signal).
bool AskPasswordOnTerminal(const std::string& prompt, std::string* password);
