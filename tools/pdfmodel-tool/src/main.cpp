// pdfmodel-tool: the converter's view of a PDF, for developers.
//
//   pdfmodel-tool info FILE
//   pdfmodel-tool tree FILE PAGE        (PAGE may be "all")
//   pdfmodel-tool walk FILE PAGE
//   pdfmodel-tool images FILE OUTPUT-FOLDER
//   pdfmodel-tool render FILE PAGE --dpi N OUTPUT.png
//   pdfmodel-tool convert FILE OUTPUT.epub|.mobi|.rtf|.html|.txt|.doc|.xls [--pages 2-5,7] [--threads N]
//                 [--ocr auto|always|never]
//
// convert analyses as many pages at once as the machine has processors
// unless --threads says how many. Its OCR mode is the converter's
// (auto unless --ocr says otherwise); the OCR plug-in is the library beside
// the program, or the one $ORVANT_OCR_PLUGIN names.
// --password PW (anywhere) opens encrypted files. Pages count from 1.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands.h"
#include "pdfl/errors.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: pdfmodel-tool info FILE\n"
               "       pdfmodel-tool tree FILE PAGE|all\n"
               "       pdfmodel-tool walk FILE PAGE\n"
               "       pdfmodel-tool images FILE OUTPUT-FOLDER\n"
               "       pdfmodel-tool render FILE PAGE --dpi N OUTPUT.png\n"
               "       pdfmodel-tool convert FILE OUTPUT.epub|.mobi|.rtf|.html|.txt|.doc|.xls [--pages 2-5,7] [--threads N]\n"
               "                     [--ocr auto|always|never]\n"
               "options: --password PW\n");
  return 2;
}

bool ParsePositive(const std::string& text, int* out) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < 1 || v > 1000000) return false;
  *out = static_cast<int>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  std::string password;
  std::string pages;
  int dpi = 0;
  int threads = 0;
  int ocrMode = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--password" && i + 1 < argc) {
      password = argv[++i];
    } else if (a == "--pages" && i + 1 < argc) {
      pages = argv[++i];
    } else if (a == "--threads" && i + 1 < argc) {
      if (!ParsePositive(argv[++i], &threads)) return Usage();
    } else if (a == "--ocr" && i + 1 < argc) {
      const std::string mode = argv[++i];
      if (mode == "auto")
        ocrMode = 0;
      else if (mode == "always")
        ocrMode = 1;
      else if (mode == "never")
        ocrMode = 2;
      else
        return Usage();
    } else if (a == "--dpi" && i + 1 < argc) {
      if (!ParsePositive(argv[++i], &dpi)) return Usage();
    } else {
      args.push_back(a);
    }
  }
  if (args.size() < 2) return Usage();
  const std::string& command = args[0];
  // convert opens the file itself, the way the converter does.
  if (command == "convert")
    return args.size() == 3 ? RunConvert(args[1], args[2], pages, password, threads, ocrMode) : Usage();
  try {
    ToolDocument doc(args[1], password);
    int page = 0;
    if (command == "info" && args.size() == 2) return RunInfo(doc);
    if (command == "fonts" && args.size() == 2) return RunFonts(doc);
    if (command == "walk" && args.size() == 3 && ParsePositive(args[2], &page)) return RunWalk(args[1], password, page);
    if (command == "tree" && args.size() == 3 && args[2] == "all") {
      for (int p = 1; p <= PDDocGetNumPages(doc.doc()); ++p)
        if (RunTree(doc, p) != 0) return 1;
      return 0;
    }
    if (command == "tree" && args.size() == 3 && ParsePositive(args[2], &page)) return RunTree(doc, page);
    if (command == "images" && args.size() == 3) return RunImages(doc, args[2]);
    if (command == "render" && args.size() == 4 && ParsePositive(args[2], &page) && dpi > 0)
      return RunRender(doc, page, dpi, args[3]);
    return Usage();
  } catch (const PdflError& e) {
    std::fprintf(stderr, "pdfmodel-tool: %s: %s\n", args[1].c_str(), e.what());
    return 1;
  }
}
