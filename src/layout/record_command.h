#pragma once

#include "layout/load_catalog.h"
#include "platform/arguments.h"
#include "platform/bytes.h"
#include "platform/output.h"
#include "write/report.h"

namespace corvane {

// Handlers of schema, list and set-record; each checks its own argument list.
// A `preview` takes the place of the commit of set-record (see write/report.h).
void RunRecordCommand(const Arguments& args, Output& out, WritePreview* preview = nullptr);

// The records of a resolved file as list and set-record read them: the
// configuration image already loaded for velkor.dat, the file read whole
// otherwise, proven to be whole records (FILE + " size does not match " +
// TYPE + ".").
Bytes ReadDataImage(const TResolvedDat& dat, const Bytes& config);

}  // namespace corvane
