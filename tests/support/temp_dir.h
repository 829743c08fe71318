#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/bytes.h"

namespace corvane::testing {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The path of `name` inside the directory, as the program's 8-bit text.
  std::string File(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

void WriteFileBytes(const std::string& path, const Bytes& bytes);
void WriteFileText(const std::string& path, std::string_view text);
Bytes ReadFileBytesForTest(const std::string& path);
std::string ReadFileTextForTest(const std::string& path);

}  // namespace corvane::testing
