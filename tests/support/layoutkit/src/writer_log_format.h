// Encoding and decoding of the values in a writer log line.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sink/msword_records.h"

namespace layoutkit::internal {

std::string EncodeText16(const char16_t* text);
std::string EncodeText8(const char* text);
std::string EncodeBytes(const void* bytes, int count);

std::string EncodeCharFormat(const MSWordCharFormat& f);
std::string EncodeParagraphFormat(const MSWordParagraphFormat& f);
std::string EncodeTextBox(const MSWordTextBox& b);
std::string EncodePicture(const MSWordPicture& p);
std::string EncodeTableCell(const MSWordTableCell& c);

// Splits a line into tokens: bare words, quoted texts (kept quoted) and
// name=value pairs whose value may be quoted.
std::vector<std::string> Tokenize(const std::string& line, std::string* error);

// A quoted text decoded to UTF-8 bytes; nullopt for null.
bool DecodeText(const std::string& token, std::optional<std::string>* out);
bool DecodeBytes(const std::string& token, std::vector<std::uint8_t>* out);

// The fields of one record: the tokens between { and }.
using FieldMap = std::map<std::string, std::string>;

// Owns the texts and bytes that decoded records point at.
struct DecodedStore {
  std::deque<std::string> texts;
  std::deque<std::vector<std::uint8_t>> blocks;
  const char* Keep(std::optional<std::string> text);
  const void* Keep(std::vector<std::uint8_t> bytes);
};

bool DecodeCharFormat(const FieldMap& m, DecodedStore* store, MSWordCharFormat* out);
bool DecodeParagraphFormat(const FieldMap& m, MSWordParagraphFormat* out);
bool DecodeTextBox(const FieldMap& m, MSWordTextBox* out);
bool DecodePicture(const FieldMap& m, DecodedStore* store, MSWordPicture* out);
bool DecodeTableCell(const FieldMap& m, MSWordTableCell* out);

}  // namespace layoutkit::internal
