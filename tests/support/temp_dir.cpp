/*
 * Gives tests a scratch directory and whole-file reads and writes that throw when the file cannot
 * be opened. The constructor claims a new directory, and the destructor deletes its tree. Text
 * passes through the binary byte functions, so line ends stay as given.
 */
#include "support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <stdexcept>

namespace corvane::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = fs::temp_directory_path() / ("corvane-test-" + std::to_string(random()) +
                                                      "-" + std::to_string(counter++));
    std::error_code error;
    // False for a name already taken as well as for an error, so a directory that exists is never
    // adopted; either way the next attempt draws a new name.
    if (fs::create_directory(candidate, error)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
  std::error_code error;
  // The error_code form reports a failed removal without throwing a filesystem error out of the
  // destructor.
  fs::remove_all(path_, error);
}

std::string TempDir::File(std::string_view name) const { return (path_ / name).string(); }

void WriteFileBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  // A failed open shows here too, since it leaves the stream in a failed state.
  if (!file) throw std::runtime_error("cannot write " + path);
}

void WriteFileText(const std::string& path, std::string_view text) {
  WriteFileBytes(path, BytesOf(text));
}

Bytes ReadFileBytesForTest(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string ReadFileTextForTest(const std::string& path) {
  Bytes bytes = ReadFileBytesForTest(path);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace corvane::testing
