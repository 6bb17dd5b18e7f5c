// pdfmodel-tool: the converter's view of a PDF, for developers.
//
//   pdfmodel-tool info FILE
//   pdfmodel-tool tree FILE PAGE        (PAGE may be "all")
//   pdfmodel-tool walk FILE PAGE
//   pdfmodel-tool images FILE OUTPUT-FOLDER
//   pdfmodel-tool render FILE PAGE --dpi N OUTPUT.png
//   pdfmodel-tool convert ...          orvant-convert's command line (its --help)
//
// convert finds the OCR plug-in as the window program does; $ORVANT_OCR_PLUGIN
// names another library.
// --password PW (anywhere) opens encrypted files. Pages count from 1.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/product.h"
#include "commands.h"
#include "convert_command.h"
#include "pdfl/errors.h"

namespace {

constexpr char kUsage[] =
    "usage: pdfmodel-tool info FILE\n"
    "       pdfmodel-tool tree FILE PAGE|all\n"
    "       pdfmodel-tool walk FILE PAGE\n"
    "       pdfmodel-tool images FILE OUTPUT-FOLDER\n"
    "       pdfmodel-tool render FILE PAGE --dpi N OUTPUT.png\n"
    "       pdfmodel-tool convert [OPTION]... FILE OUTPUT  (see pdfmodel-tool convert --help)\n"
    "options: --password PW\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // The converter's own command line, under its developer name.
  if (argc > 1 && std::string(argv[1]) == "convert")
    return ConvertMain(std::vector<std::string>(argv + 2, argv + argc), "pdfmodel-tool convert");
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && (std::string(argv[1]) == "--version" || std::string(argv[1]) == "-V")) {
    std::fputs(app::VersionText("pdfmodel-tool").c_str(), stdout);
    return 0;
  }
  std::vector<std::string> args;
  std::string password;
  int dpi = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--password" && i + 1 < argc) {
      password = argv[++i];
    } else if (a == "--dpi" && i + 1 < argc) {
      if (!ParsePositive(argv[++i], &dpi)) return Usage();
    } else {
      args.push_back(a);
    }
  }
  if (args.size() < 2) return Usage();
  const std::string& command = args[0];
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
