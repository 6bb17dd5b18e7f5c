// Page images rendered one page ahead of the OCR plug-in: while the plug-in
// reads one page, the next page's image is drawn and written, so that the
// plug-in's request for it finds the file ready. The drawing runs on a
// thread of its own, on its own copy of the document (the document, its PDF
// layer and its statistics belong to the thread that converts), and writes
// exactly the bytes the request would have rendered itself.
#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

class PDFDocument;

class OcrPagePrefetch {
 public:
  // Reads source's file, password and conversion settings here; the copy
  // opens the file on the prefetch thread. folder: the run's private folder;
  // pages: the run's page list (0-based PDF pages), asked for by position.
  OcrPagePrefetch(const PDFDocument& source, const std::u16string& folder, const std::vector<int>& pages);
  // Waits for a drawing under way and removes every file nobody took.
  ~OcrPagePrefetch();
  OcrPagePrefetch(const OcrPagePrefetch&) = delete;
  OcrPagePrefetch& operator=(const OcrPagePrefetch&) = delete;

  // Starts drawing the page at position place, grey or in colour. Nothing
  // happens for a position outside the list, while another page is being
  // drawn, or once the copy could not be opened; a finished page nobody
  // took is dropped.
  void Start(int place, bool grey);

  // The prefetched image of position place, when one was started for it
  // (in the same colours) and succeeded; waits for one under way. The file
  // is then the caller's, and the statistics its drawing counted go into
  // counts. Empty otherwise: the caller renders the page itself.
  std::u16string Take(int place, bool grey, std::map<std::string, int>* counts);

 private:
  enum class State { kIdle, kQueued, kDrawing, kDone, kFailed };
  void Run(std::vector<std::u16string> resourceFolders, std::u16string path, std::string password,
           std::string readPath);
  bool Draw(PDFDocument& copy, int place, bool grey, std::u16string* file, std::map<std::string, int>* counts);
  void DropFinished();

  const std::u16string folder_;
  const std::vector<int> pages_;
  std::unique_ptr<PDFDocument> copy_;

  std::mutex lock_;
  std::condition_variable changed_;
  State state_ = State::kIdle;
  int place_ = -1;
  bool grey_ = false;
  bool unwanted_ = false;   // the page being drawn is no longer asked for
  bool stopping_ = false;
  bool unavailable_ = false;  // no copy of the document: nothing is drawn ahead
  std::u16string file_;
  std::map<std::string, int> counts_;
  std::thread thread_;
};

}  // namespace engine
