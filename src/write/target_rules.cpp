#include "write/target_rules.h"

#include "platform/path_text.h"
#include "platform/tool_error.h"

namespace corvane {

namespace {

constexpr std::size_t kFixedRecordFileLimit = 1048576;  // archive.dat, event.dat
constexpr std::size_t kRecordWriteLimit = 16777216;     // any record-structured write
constexpr std::size_t kArchiveRecordBytes = 281;
constexpr std::size_t kEventRecordBytes = 640;

std::size_t LastDelimiter(const std::string& path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    if (platform::IsPathDelimiter(path[i - 1])) return i - 1;
  }
  return std::string::npos;
}

bool IsWholeBoundedRecords(std::size_t length, std::size_t record_bytes, std::size_t limit) {
  return length % record_bytes == 0 && length <= limit;
}

}  // namespace

std::string FileNameOf(const std::string& path) {
  const std::size_t at = LastDelimiter(path);
  return at == std::string::npos ? path : path.substr(at + 1);
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t at = LastDelimiter(path);
  if (at == std::string::npos) return std::string();
  std::string directory = path.substr(0, at);
  if (directory.empty() || directory.back() == ':') directory = path.substr(0, at + 1);
  return directory;
}

std::string StemOf(const std::string& file_name) {
  const std::size_t dot = file_name.rfind('.');
  return dot == std::string::npos ? file_name : file_name.substr(0, dot);
}

bool IsFixedDatFile(const std::string& file_name) {
  return file_name == "velkor.dat" || file_name == "servers.dat" || file_name == "event.dat" ||
         file_name == "archive.dat";
}

std::string WorkingTargetPath(const std::string& target,
                              const std::function<std::string(const std::string&)>& expand_path,
                              const std::function<std::string(const std::string&)>& resolve) {
  const std::string expanded = expand_path(target);
  return platform::JoinPath(resolve(DirectoryOf(expanded)), FileNameOf(expanded));
}

void CheckTargetRules(const std::string& file_name, std::size_t inspected_length,
                      std::size_t new_length, std::int32_t record_size) {
  // File names are compared exactly: VELKOR.DAT is not a fixed DAT file.
  const bool grows = file_name == "event.dat" || file_name == "archive.dat";
  if (record_size == 0) {
    if (!grows && file_name != "velkor.dat" && file_name != "servers.dat") {
      throw ToolError("Unsupported DAT target.");
    }
    if (!grows && inspected_length != new_length) throw ToolError("Record size must not change.");
  }
  if (file_name == "archive.dat" &&
      !IsWholeBoundedRecords(new_length, kArchiveRecordBytes, kFixedRecordFileLimit)) {
    throw ToolError("Archive data must contain complete bounded records.");
  }
  if (file_name == "event.dat" &&
      !IsWholeBoundedRecords(new_length, kEventRecordBytes, kFixedRecordFileLimit)) {
    throw ToolError("Event data must contain complete bounded records.");
  }
}

void CheckRecordBound(std::size_t new_length, std::int32_t record_size) {
  if (record_size < 1) throw ToolError("Unknown record size.");
  if (!IsWholeBoundedRecords(new_length, static_cast<std::size_t>(record_size),
                             kRecordWriteLimit)) {
    throw ToolError("DAT data must contain complete bounded records.");
  }
}

}  // namespace corvane
