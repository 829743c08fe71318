#pragma once

// The domain edits (src/edits): the public fields of the configuration
// record (this header), the server records (server_records.h), the managed
// ban event (ban_event.h), the archive records (archive_records.h), the
// record layouts built into them for servers.dat, event.dat and archive.dat
// (command_layouts.h), which corvane-layout --qualify checks, and where a
// data file lies (data_directory.h). The commands set-config, set-server,
// disable-servers, ban-event, get-archive and set-archive run them. It may
// use the layout engine, the write path's table of fixed DAT files, the
// installation, the native codecs, the request files, the hash library and
// the platform seam.

#include "install/profiles.h"
#include "platform/bytes.h"
#include "request/entry_list.h"

namespace corvane {

// The configuration record with the request's public fields written, in
// file order: the path and name fields of the profile (Python2Library and
// Python3Library alias Python2Lib and Python3Lib) and, on release A49, the
// log and code-page settings. Any other key is refused.
Bytes EditPublicConfig(const Bytes& old, ProfileIndex index, const EntryList& request);

}  // namespace corvane
