// --hash FILE: one line holding only the file's digest text.
#include "hash/hash_file.h"
#include "platform/arguments.h"
#include "platform/output.h"
#include "write/report.h"

namespace corvane {

void RunHash(const Arguments& args, Output& out, WritePreview*) { out.Line(HashFile(args[1])); }

}  // namespace corvane
