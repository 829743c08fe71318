#pragma once

#include "platform/arguments.h"
#include "platform/output.h"
#include "write/report.h"

namespace corvane {

// Handlers of set-config, set-server, disable-servers and ban-event; each
// checks its own argument list. A `preview` takes the place of the commit
// (see write/report.h).
void RunSetConfig(const Arguments& args, Output& out, WritePreview* preview = nullptr);
void RunSetServer(const Arguments& args, Output& out, WritePreview* preview = nullptr);
void RunDisableServers(const Arguments& args, Output& out, WritePreview* preview = nullptr);
void RunBanEvent(const Arguments& args, Output& out, WritePreview* preview = nullptr);

}  // namespace corvane
