/*
 * Assembles PDF bytes in memory from a list of object bodies and puts them in temporary files for
 * the tests to open. Bodies are stored by number, and Build alone lays them out and measures where
 * each one starts, so objects may be filled in any order before it runs. PagesPdf and
 * SinglePagePdf are two fixed layouts on top of this. The rest handles folders, shell commands and
 * reading files back.
 */
#include "pdf_builder.h"

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace pdfl_test {

// Numbers start at 1, so object n sits at index n - 1. A number that is reserved but not set is
// written out as a null object.
int PdfBuilder::Reserve() {
  objects_.emplace_back("null");
  return static_cast<int>(objects_.size());
}

int PdfBuilder::Add(const std::string& body) {
  const int n = Reserve();
  Set(n, body);
  return n;
}

// at() throws std::out_of_range for a number that was not handed out, 0 included.
void PdfBuilder::Set(int number, const std::string& body) { objects_.at(number - 1) = body; }

int PdfBuilder::AddStream(const std::string& dict, const std::string& data) {
  const int n = Reserve();
  SetStream(n, dict, data);
  return n;
}

void PdfBuilder::SetStream(int number, const std::string& dict, const std::string& data) {
  std::string d = dict;
  // The last ">>" closes the outer dictionary even when others are nested in it. A dict without
  // ">>" makes insert throw std::out_of_range.
  const auto close = d.rfind(">>");
  d.insert(close, " /Length " + std::to_string(data.size()) + " ");
  // The newline before endstream is not counted in /Length.
  Set(number, d + "\nstream\n" + data + "\nendstream");
}

std::string PdfBuilder::Build(int root, const std::string& trailerExtra) const {
  std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    // The offset is taken before the object is appended. The header is 15 bytes long, so object 1
    // gets 0000000015.
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects_[i] + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects_.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char line[24];
    // Cross-reference entries have a fixed width of 20 bytes, which is why the line ends in a
    // space and a newline. With the terminating null it takes 21 of the 24 bytes.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(objects_.size() + 1) + " /Root " + std::to_string(root) + " 0 R " +
         trailerExtra + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

std::string PagesPdf(const std::vector<std::string>& contents, const std::string& resources,
                     const std::string& pageExtra, const std::string& info) {
  PdfBuilder b;
  // Both numbers are needed before any page exists, because pages name their parent. Two contents
  // give streams 3 and 5 and pages 4 and 6.
  const int catalog = b.Reserve();
  const int pages = b.Reserve();
  std::string kids;
  for (const std::string& content : contents) {
    const int stream = b.AddStream("<< >>", content);
    const int page = b.Add("<< /Type /Page /Parent " + std::to_string(pages) + " 0 R /MediaBox [0 0 200 100] " +
                           "/Resources " + resources + " /Contents " + std::to_string(stream) + " 0 R " + pageExtra +
                           " >>");
    kids += std::to_string(page) + " 0 R ";
  }
  b.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
  b.Set(pages, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) + " >>");
  if (info.empty()) return b.Build(catalog);
  // Add runs while the argument is built, so the info object is already in the list when Build
  // starts.
  return b.Build(catalog, "/Info " + std::to_string(b.Add(info)) + " 0 R");
}

std::string SinglePagePdf(const std::string& content, const std::string& resources,
                          const std::vector<PdfObject>& extra) {
  PdfBuilder b;
  // The references are written as literal numbers and hold only while these four objects are added
  // first and in this order.
  b.Add("<< /Type /Catalog /Pages 2 0 R >>");
  b.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources " + resources + " /Contents 4 0 R >>");
  b.AddStream("<< >>", content);
  for (const PdfObject& o : extra) {
    if (o.stream) {
      b.AddStream(o.body, o.data);
    } else {
      b.Add(o.body);
    }
  }
  return b.Build(1);
}

TempDir::TempDir() {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/pdfl-test-XXXXXX";
  // mkdtemp replaces the X characters in place, so pattern holds the real folder name afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
  const std::string file = path_ + "/" + name;
  // The temporary stream closes at the end of this statement, so the bytes are written out before
  // the path is returned.
  std::ofstream(file, std::ios::binary) << bytes;
  return file;
}

int Run(const std::string& command) {
  const int status = std::system(command.c_str());
  // A command ended by a signal has no exit status and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadFile(const std::string& path) {
  // A file that cannot be opened yields an empty string, not an error.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace pdfl_test
