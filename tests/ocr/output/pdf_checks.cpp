/*
 * Checks PDF files in two ways: by running outside tools through the shell, and by searching the
 * file's bytes directly. The direct readers take the whole file as a string and rely on exact
 * patterns such as "stream\n" and a plain xref table, so they suit files laid out that way rather
 * than PDF in general.
 */
#include "pdf_checks.h"

#include <sys/wait.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace ocr_test {

ProgramResult RunProgram(const std::string& command) {
  ProgramResult result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  const int status = pclose(pipe);
  // pclose gives a raw wait status. A shell ended by a signal has no exit code and is reported as
  // -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The path sits between single quotes, so it may hold spaces but no single quote.
ProgramResult QpdfCheck(const std::string& path) { return RunProgram("qpdf --check '" + path + "'"); }

std::string PdfToText(const std::string& path) {
  const ProgramResult r = RunProgram("pdftotext -raw -enc UTF-8 '" + path + "' -");
  // On failure the tool's own message is returned, so a failed text comparison shows the reason.
  return r.status == 0 ? r.output : "pdftotext failed: " + r.output;
}

std::string Inflate(const std::string& compressed) {
  z_stream s{};
  if (inflateInit(&s) != Z_OK) return {};
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  s.avail_in = static_cast<uInt>(compressed.size());
  std::string out;
  char buffer[4096];
  int r;
  do {
    s.next_out = reinterpret_cast<Bytef*>(buffer);
    s.avail_out = sizeof buffer;
    r = inflate(&s, Z_NO_FLUSH);
    // avail_out is what is left of the buffer, so the difference is what this round produced.
    out.append(buffer, sizeof buffer - s.avail_out);
  } while (r == Z_OK);
  inflateEnd(&s);
  // Truncated or damaged data ends the loop with another code, and the partial text is dropped.
  // Bytes after the end of the zlib stream, such as a newline before "endstream", do no harm.
  return r == Z_STREAM_END ? out : std::string();
}

std::vector<std::string> ContentStreams(const std::string& pdf) {
  std::vector<std::string> streams;
  size_t pos = 0;
  while ((pos = pdf.find("stream\n", pos)) != std::string::npos) {
    // "endstream" contains the same word, so a match right after "end" is passed over.
    if (pos >= 3 && pdf.compare(pos - 3, 3, "end") == 0) {
      pos += 7;
      continue;
    }
    // The nearest "<<" before the data is taken as the start of the dictionary. After a nested
    // dictionary, only the part from the inner "<<" on is searched for the filter.
    const size_t dict = pdf.rfind("<<", pos);
    const size_t start = pos + 7;
    const size_t end = pdf.find("endstream", start);
    if (end == std::string::npos) break;
    std::string data = pdf.substr(start, end - start);
    const std::string head = pdf.substr(dict, pos - dict);
    if (head.find("/DCTDecode") != std::string::npos) {
      // A JPEG is replaced by a marker, which keeps the streams' order and count.
      streams.push_back("<jpeg>");
    } else if (head.find("/FlateDecode") != std::string::npos) {
      streams.push_back(Inflate(data));
    } else {
      streams.push_back(data);
    }
    pos = end + 9;
  }
  return streams;
}

bool XrefOffsetsMatch(const std::string& pdf, std::string* why) {
  const size_t startxref = pdf.rfind("startxref\n");
  // The comma stores the reason and then returns false, so `why` must not be null.
  if (startxref == std::string::npos) return *why = "no startxref", false;
  const long xref = std::stol(pdf.substr(startxref + 10));
  if (pdf.compare(static_cast<size_t>(xref), 5, "xref\n") != 0) return *why = "startxref is off", false;
  std::istringstream in(pdf.substr(static_cast<size_t>(xref) + 5));
  int first = 0, count = 0;
  in >> first >> count;
  // Takes the newline after the counts, so that the fixed 20-byte entries are read from their
  // first digit.
  in.get();
  for (int n = 0; n < count; ++n) {
    char line[21] = {};
    in.read(line, 20);
    // Entry 0 heads the list of free entries and points at no object.
    if (n == 0) continue;
    const long offset = std::stol(std::string(line, 10));
    // The loop index serves as the object number, which fits a table with one section starting at
    // 0. For entry 3, "3 0 obj" must stand at the offset given by its first ten digits.
    const std::string expected = std::to_string(n) + " 0 obj\n";
    if (pdf.compare(static_cast<size_t>(offset), expected.size(), expected) != 0)
      return *why = "object " + std::to_string(n) + " is not at " + std::to_string(offset), false;
  }
  return true;
}

}  // namespace ocr_test
