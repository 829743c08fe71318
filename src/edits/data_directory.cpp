#include "edits/data_directory.h"

#include "install/root.h"
#include "layout/dat_directory.h"
#include "native/native_codecs.h"
#include "platform/path_text.h"
#include "platform/tool_error.h"

namespace corvane {

namespace {

// DataPath lies at the same place in every profile.
constexpr std::int32_t kDataPathOffset = 98;
constexpr std::int32_t kDataPathCapacity = 80;

}  // namespace

std::string LocateDataDat(const Bytes& config, const std::string& name) {
  const std::string directory = ReadNativeString(config, kDataPathOffset, kDataPathCapacity);
  if (!IsAbsoluteDatDirectory(directory)) {
    throw ToolError("Native data directory must be absolute.");
  }
  return platform::JoinPath(ResolveRoot(directory), name);
}

}  // namespace corvane
