// The Word and Excel automation servers of this platform. They answer the
// calls the converter's office printing makes: opening a document or a
// workbook read-only, the application's printer, printing to a queue of the
// local spooler, saving as PDF, closing and quitting.
#pragma once

#include <memory>

#include "dispatch/class_registry.h"
#include "dispatch/dispatch.h"

namespace office {

std::shared_ptr<dispatch::DispatchObject> CreateWordApplication();
std::shared_ptr<dispatch::DispatchObject> CreateExcelApplication();
// PowerPoint runs once per process: while it has not quit, a creation gives
// the running instance.
std::shared_ptr<dispatch::DispatchObject> CreatePowerPointApplication();

// Registers "Word.Application", "Excel.Application" and
// "Powerpoint.Application" in the default class
// table, once per process, when LibreOffice is installed. Without it the
// names stay unknown, as on a machine without the office programs.
void RegisterOfficeServers();

}  // namespace office
