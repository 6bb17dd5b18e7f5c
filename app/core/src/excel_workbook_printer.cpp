/*
 * Prints one workbook by driving Excel through automation calls: it starts the application, hides
 * it, silences its alerts, opens the path, prints the sheets to the queue named by
 * kPdfPrinterQueue, then closes and quits. The workbook object holds a reference to the
 * application, so the application must outlive it. A failure after start-up still attempts the
 * quit, and the first exception is the one the caller sees.
 */
#include "app/excel_workbook_printer.h"

#include "app/image_printer.h"
#include "app/office_automation.h"

namespace app {

using dispatch::InvokeKind;
using dispatch::Variant;

const char16_t kExcelProgId[] = u"Excel.Application";
const char16_t kExcelClassId[] = u"{00024500-0000-0000-C000-000000000046}";

namespace {

constexpr dispatch::DispId kVisible = 0x22E;
constexpr dispatch::DispId kDisplayAlerts = 0x157;
constexpr dispatch::DispId kWorkbooks = 0x23C;
constexpr dispatch::DispId kOpen = 0x2AA;
constexpr dispatch::DispId kSheets = 0x1E5;
constexpr dispatch::DispId kPrintOut = 0x389;
constexpr dispatch::DispId kClose = 0x115;
constexpr dispatch::DispId kQuit = 0x12E;

// Runs a clean-up step while another failure propagates; its own failure
// must not replace the first one.
template <typename Step>
void Quietly(Step step) {
  try {
    step();
  } catch (...) {
  }
}

}  // namespace

ExcelApplication::ExcelApplication() { StartOfficeApplication(*this, kExcelProgId, kExcelClassId); }

void ExcelApplication::Quit() {
  try {
    InvokeHelper(kQuit, InvokeKind::kMethod);
  } catch (...) {
    ReleaseDispatch();
    throw;
  }
  ReleaseDispatch();
}

ExcelOpenWorkbook::ExcelOpenWorkbook(ExcelApplication& application, const std::u16string& path)
    : application_(application) {
  workbooks_ = application_.GetObject(kWorkbooks);
  // Arguments go by position: the third is Excel's ReadOnly flag, and ten missing ones fill the
  // call up to thirteen.
  std::vector<Variant> args{Variant::Bstr(path), VariantMissing, VariantTrue};
  args.insert(args.end(), 10, VariantMissing);
  // The opened workbook serves no later call.
  workbooks_.InvokeHelper(kOpen, InvokeKind::kMethod, args);
}

void ExcelOpenWorkbook::PrintOut() {
  // The sheets come from the application, not from a workbook object, so they are those of the
  // active workbook, here the one just opened.
  dispatch::DispatchDriver sheets = application_.GetObject(kSheets);
  std::vector<Variant> args(4, VariantMissing);
  // Four missing arguments put the queue name fifth, where Excel's PrintOut expects the active
  // printer.
  args.push_back(Variant::Bstr(kPdfPrinterQueue));
  args.insert(args.end(), 2, VariantMissing);
  sheets.InvokeHelper(kPrintOut, InvokeKind::kMethod, args);
}

void ExcelOpenWorkbook::Close() {
  try {
    // Close goes to the workbooks collection, so it closes whatever this instance has open. The
    // reference is released whether or not the call succeeds.
    workbooks_.InvokeHelper(kClose, InvokeKind::kMethod);
  } catch (...) {
    workbooks_.ReleaseDispatch();
    throw;
  }
  workbooks_.ReleaseDispatch();
}

void PrintExcelWorkbook(const std::u16string& path) {
  ExcelApplication application;
  try {
    application.Put(kVisible, Variant::Bool(false));
    application.Put(kDisplayAlerts, Variant::Bool(false));
    ExcelOpenWorkbook workbook(application, path);
    try {
      workbook.PrintOut();
    } catch (...) {
      Quietly([&] { workbook.Close(); });
      throw;
    }
    // A failure here is not swallowed: it reaches the outer handler, which quits Excel and passes
    // it on.
    workbook.Close();
  } catch (...) {
    Quietly([&] { application.Quit(); });
    throw;
  }
  application.Quit();
}

}  // namespace app
