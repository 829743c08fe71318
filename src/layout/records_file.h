#pragma once

// The layout engine (src/layout): the records.112 reader (preprocessor,
// tokenizer and parser into a catalog of record types and their flattened
// leaves, entered through this header), the built-in DAT catalog, the value
// text of leaves, the listing and editing of records that the commands
// schema, list and set-record run (record_list.h, record_edit.h,
// request_edit.h). It may use the installation, the native codecs, the
// request files, the hash library and the platform seam; nothing of a
// command or a program. The engine's types keep their T prefix and
// Pascal-case members; new code, here too, takes the style of the rest of
// the tree (README, "Layout of the code").

// The layout engine's entry points
// ================================
//
// Every reader of records.112 text starts here, so that its steps are
// written once:
//
//   LoadRecordsFile(path)      a records file as every program reads one:
//                              the file read within kRecordsTextLimit, then
//                              ReadRecordsText with WINDOWS defined, into a
//                              catalog whose pointers take 8 bytes;
//   ReadRecordsText(...)       records text already in memory: preprocessed
//                              with `symbols`, tokenized and parsed into
//                              `catalog` (what the fuzz targets and the
//                              tests feed it).
//
// Both raise ToolError with the reader's message ("records.112 line N: ..."
// and the preprocessor's own). TRecordCatalog::LoadFromFile is the first one
// on a catalog of the caller's, with symbols of the caller's choice.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "layout/parser.h"
#include "layout/record_catalog.h"

namespace corvane {

// Characters of the joined text (lines with CR LF) that a records file may
// hold: "records.112 is unexpectedly large." beyond it.
inline constexpr std::uint64_t kRecordsTextLimit = 1048576;

// The catalog of the records file at `path`.
std::unique_ptr<TRecordCatalog> LoadRecordsFile(const std::string& path);

// Records text already in memory, read into a catalog as LoadRecordsFile
// reads a file's (WINDOWS defined, pointers of 8 bytes).
std::unique_ptr<TRecordCatalog> LoadRecordsText(std::string text);

// Preprocesses `text` with `symbols` defined, tokenizes and parses it into
// `catalog`, whose made leaves may take `leaf_memory_limit` bytes.
void ReadRecordsText(std::string text, const std::vector<std::string>& symbols,
                     TRecordCatalog& catalog,
                     std::uint64_t leaf_memory_limit = TParser::kLeafMemoryLimit);

}  // namespace corvane
