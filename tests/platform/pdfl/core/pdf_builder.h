// Builds small PDF files for the tests: numbered objects, streams with their
// lengths, and a correct cross-reference table.
#pragma once

#include <string>
#include <vector>

namespace pdfl_test {

class PdfBuilder {
 public:
  // Reserves the next object number (bodies may refer to it before it is set).
  int Reserve();
  int Add(const std::string& body);
  void Set(int number, const std::string& body);
  // dict is the stream dictionary without /Length, e.g. "<< /Type /XObject >>" .
  int AddStream(const std::string& dict, const std::string& data);
  void SetStream(int number, const std::string& dict, const std::string& data);
  // trailerExtra adds entries such as "/Info 5 0 R".
  std::string Build(int root, const std::string& trailerExtra = "") const;

 private:
  std::vector<std::string> objects_;
};

// A document with one page per content stream (pages of 200 x 100). pageExtra
// goes into every page dictionary (e.g. "/Rotate 90"), resources is the
// /Resources dictionary, info (when given) the /Info dictionary.
std::string PagesPdf(const std::vector<std::string>& contents, const std::string& resources = "<< >>",
                     const std::string& pageExtra = "", const std::string& info = "");

// An object for SinglePagePdf: a stream when data is set.
struct PdfObject {
  std::string body;
  std::string data;
  bool stream = false;
};
inline PdfObject Obj(std::string body) { return {std::move(body), "", false}; }
inline PdfObject Stream(std::string dict, std::string data) { return {std::move(dict), std::move(data), true}; }

// One page of 200 x 100 with the content and resources; the extra objects
// are numbered from 5 on (1 catalogue, 2 pages, 3 page, 4 content).
std::string SinglePagePdf(const std::string& content, const std::string& resources,
                          const std::vector<PdfObject>& extra = {});

// A private temporary folder removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string Write(const std::string& name, const std::string& bytes) const;

 private:
  std::string path_;
};

// Runs a command through the shell; returns its exit status.
int Run(const std::string& command);
std::string ReadFile(const std::string& path);

}  // namespace pdfl_test
