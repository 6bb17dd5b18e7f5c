// Excel's application, workbooks collection and sheets objects.
#include <memory>

#include "office/office_servers.h"
#include "platform/files.h"
#include "platform/text_codec.h"
#include "server_support.h"

namespace office {
namespace {

using dispatch::DispId;
using dispatch::InvokeKind;
using dispatch::Variant;

// One instance is shared by the application object and the workbooks and sheets objects it hands
// out, so state and suite stay alive while a caller still holds one of them.
struct ExcelState {
  OfficeSuite suite;
  std::string activeWorkbook;  // empty: none open
  bool quit = false;
};

class ExcelSheets : public dispatch::DispatchObject {
 public:
  // The workbook path is copied in at creation, so opening or closing a workbook later does not
  // change what this object prints.
  ExcelSheets(std::shared_ptr<ExcelState> excel, std::string workbook)
      : excel_(std::move(excel)), workbook_(std::move(workbook)) {}

  Variant Invoke(DispId id, InvokeKind kind, const std::vector<Variant>& args) override {
    if (id == 0x389 && kind == InvokeKind::kMethod) {  // PrintOut, the printer as the fifth argument
      // Arg counts from 0, so index 4 is the fifth argument.
      const Variant& printer = Arg(args, 4);
      if (printer.type != dispatch::VarType::kBstr) Refuse("No printer is installed.");
      PrintThroughSpooler(excel_->suite, workbook_, platform::Utf16ToUtf8(printer.text));
      return Variant();
    }
    // Unknown throws and is declared noreturn, which is why no return follows it.
    Unknown();
  }

 private:
  std::shared_ptr<ExcelState> excel_;
  std::string workbook_;
};

// The workbook that Open gives; nothing is asked of it.
class ExcelWorkbook : public dispatch::DispatchObject {
 public:
  Variant Invoke(DispId, InvokeKind, const std::vector<Variant>&) override { Unknown(); }
};

class ExcelWorkbooks : public dispatch::DispatchObject {
 public:
  explicit ExcelWorkbooks(std::shared_ptr<ExcelState> excel) : excel_(std::move(excel)) {}

  Variant Invoke(DispId id, InvokeKind kind, const std::vector<Variant>& args) override {
    if (id == 0x2AA && kind == InvokeKind::kMethod) {
      const std::string path = PathArg(args, 0);
      if (!platform::IsRegularFile(path)) Refuse("'" + path + "' could not be found.");
      // Only the path is noted; the file is first converted when PrintOut runs. A second Open
      // replaces the first path.
      excel_->activeWorkbook = path;
      return Variant::Dispatch(std::make_shared<ExcelWorkbook>());
    }
    if (id == 0x115 && kind == InvokeKind::kMethod) {
      // Forgets the path and writes nothing back to the file.
      excel_->activeWorkbook.clear();
      return Variant();
    }
    Unknown();
  }

 private:
  std::shared_ptr<ExcelState> excel_;
};

class ExcelApplicationObject : public dispatch::DispatchObject {
 public:
  ExcelApplicationObject() : excel_(std::make_shared<ExcelState>()) {}

  Variant Invoke(DispId id, InvokeKind kind, const std::vector<Variant>&) override {
    if (excel_->quit) Refuse("The remote server machine does not exist or is unavailable.");
    // These two settings are acknowledged without effect, so that a caller that sets them can
    // carry on.
    if ((id == 0x22E || id == 0x157) && kind == InvokeKind::kPropertyPut) return Variant();
    if (id == 0x23C && kind == InvokeKind::kPropertyGet)
      return Variant::Dispatch(std::make_shared<ExcelWorkbooks>(excel_));
    if (id == 0x1E5 && kind == InvokeKind::kPropertyGet) {
      // An empty path is the mark for no open workbook, so it must be refused before a sheets
      // object is built on it.
      if (excel_->activeWorkbook.empty()) Refuse("No workbook is open.");
      return Variant::Dispatch(std::make_shared<ExcelSheets>(excel_, excel_->activeWorkbook));
    }
    if (id == 0x12E && kind == InvokeKind::kMethod) {
      // Later calls on the application object stop at the test at the top of Invoke.
      excel_->quit = true;
      return Variant();
    }
    Unknown();
  }

 private:
  std::shared_ptr<ExcelState> excel_;
};

}  // namespace

std::shared_ptr<dispatch::DispatchObject> CreateExcelApplication() {
  return std::make_shared<ExcelApplicationObject>();
}

}  // namespace office
