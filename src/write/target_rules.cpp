/*
 * Decides by file name, lengths and record size whether new DAT contents may be written, and
 * derives the path parts a write needs. Both checks return normally to accept and throw ToolError
 * to refuse, and they share one test for whole records within a limit.
 */
#include "write/target_rules.h"

#include "platform/path_text.h"
#include "platform/tool_error.h"
#include "write/fixed_dat_files.h"

namespace corvane {

namespace {

constexpr std::size_t kRecordWriteLimit = 16777216;  // any record-structured write

// A length of 0 passes, so a file may be emptied. A zero record_bytes would make the remainder
// undefined.
bool IsWholeBoundedRecords(std::size_t length, std::size_t record_bytes, std::size_t limit) {
  return length % record_bytes == 0 && length <= limit;
}

}  // namespace

std::string StemOf(const std::string& file_name) {
  const std::size_t dot = file_name.rfind('.');
  return dot == std::string::npos ? file_name : file_name.substr(0, dot);
}

std::string WorkingTargetPath(const std::string& target,
                              const std::function<std::string(const std::string&)>& expand_path,
                              const std::function<std::string(const std::string&)>& resolve) {
  // Only the directory goes through resolve; the file name is appended unresolved.
  const std::string expanded = expand_path(target);
  return platform::JoinPath(resolve(platform::DirectoryOf(expanded)),
                            platform::FileNameOf(expanded));
}

void CheckTargetRules(const std::string& file_name, std::size_t inspected_length,
                      std::size_t new_length, std::int32_t record_size) {
  const FixedDatFile* fixed = FindFixedDatFile(file_name);
  if (fixed == nullptr) {
    if (record_size == 0) throw ToolError("Unsupported DAT target.");
    return;
  }
  // A fixed file that may grow keeps its own bound whatever the record size;
  // one that may not keeps its size when written as a fixed file.
  const bool refused =
      fixed->may_grow ? !IsWholeBoundedRecords(new_length, fixed->record_bytes, fixed->size_limit)
                      : record_size == 0 && inspected_length != new_length;
  if (refused) throw ToolError(fixed->commit_message);
}

void CheckRecordBound(std::size_t new_length, std::int32_t record_size) {
  // This must come before the cast: 0 would be a zero divisor, and -1 would become a huge unsigned
  // one.
  if (record_size < 1) throw ToolError("Unknown record size.");
  if (!IsWholeBoundedRecords(new_length, static_cast<std::size_t>(record_size),
                             kRecordWriteLimit)) {
    throw ToolError("DAT data must contain complete bounded records.");
  }
}

}  // namespace corvane
