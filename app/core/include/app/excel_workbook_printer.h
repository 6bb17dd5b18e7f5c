// Prints one Excel workbook on the PDF printer queue through Excel
// automation: a hidden Excel of its own opens the workbook read-only, prints
// its sheets on the PDF printer, closes the workbooks and quits, also when a
// step fails. Failures are dispatch::OleException or
// dispatch::DispatchException; the first one reaches the caller.
#pragma once

#include <string>

#include "dispatch/dispatch.h"

namespace app {

extern const char16_t kExcelProgId[];
extern const char16_t kExcelClassId[];

class ExcelApplication : public dispatch::DispatchDriver {
 public:
  ExcelApplication();
  // Quits Excel and releases it, also when the quit call fails.
  void Quit();
};

class ExcelOpenWorkbook {
 public:
  ExcelOpenWorkbook(ExcelApplication& application, const std::u16string& path);
  void PrintOut();
  // Closes every workbook of the collection and releases it.
  void Close();

 private:
  ExcelApplication& application_;
  dispatch::DispatchDriver workbooks_;
};

void PrintExcelWorkbook(const std::u16string& path);

}  // namespace app
