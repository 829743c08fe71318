#pragma once

// The steps that set-config, set-server, disable-servers and ban-event
// share: the installation each edits, its request and its plan report.

#include <string>

#include "install/installation.h"
#include "platform/output.h"
#include "request/entry_list.h"
#include "write/report.h"

namespace corvane {

// The installation every one of the four commands edits: the root resolved,
// the executable qualified, velkor.dat read with the personal-data check.
OpenedInstallation OpenEditedInstallation(const std::string& root_argument);

// The request of the three commands that take one; an empty file name gives
// none, which they refuse before any field is looked at.
EntryList ReadFieldsRequest(const std::string& request);

// The data directory's file `name` as the command inspects it.
DatWrite ReadDataFile(const OpenedInstallation& installation, const char* name);

// The command's report under its word `operation` (ReportDatWrite).
void ReportEdit(Output& out, const char* operation, const DatWrite& write, bool apply,
                WritePreview* preview);

}  // namespace corvane
