#pragma once

// The domain edits (src/edits): set-config, set-server, disable-servers,
// ban-event (this header), get-archive and set-archive (archive_command.h),
// with the record layouts built into them for servers.dat, event.dat and
// archive.dat (command_layouts.h), which corvane-layout --qualify checks. It
// may use the layout engine, the write path, the installation, the native
// codecs, the request files, the hash library and the platform seam.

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
