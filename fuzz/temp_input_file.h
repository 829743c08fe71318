#pragma once

// The parsers of request files take a path, so a target writes each input
// to one file of its own and hands that path over.

#include <cstddef>
#include <cstdint>
#include <string>

namespace corvane::fuzz {

class TempInputFile {
 public:
  TempInputFile();
  ~TempInputFile();
  TempInputFile(const TempInputFile&) = delete;
  TempInputFile& operator=(const TempInputFile&) = delete;

  // Replaces the file's whole content.
  void Write(const std::uint8_t* data, std::size_t size);
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace corvane::fuzz
