#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/file_pieces.h"

namespace corvane::platform {

// Whom an open lets in beside the reader. Windows enforces it through the
// share mode; POSIX has no mandatory equivalent and opens the same way.
enum class Sharing {
  kReadersAndWriters,  // DAT files, hashed inputs: the system may keep them open, and a
                       // commit may replace them while they are read
  kReadersOnly,        // text inputs: a writer mid-way would tear the text
};

// An existing regular file opened for reading only. Closed when the object
// goes away, on every path out. A path that the active FileView serves
// (file_view.h) opens nothing and reads the view's bytes.
class InputFile {
 public:
  // Fails with "Unable to open file \"PATH\": " and the system's text, and
  // before any open with RequirePrintablePath's message for a path holding a
  // control character.
  explicit InputFile(const std::string& path, Sharing sharing = Sharing::kReadersAndWriters);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  std::uint64_t Size() const;

  // Reads exactly `size` bytes from the start of a freshly opened file; a
  // file that yields fewer fails with "Stream read error".
  Bytes ReadAll(std::uint64_t size);

  // Reads the next `size` bytes through one small buffer, handing them to
  // `take` piece by piece (ReadInPieces); fails as ReadAll does.
  void ReadPieces(std::uint64_t size, const PieceSink& take);

  // Reads exactly the next `size` bytes into memory the caller owns; fails
  // as ReadAll does.
  void ReadInto(std::uint8_t* data, std::size_t size);

  // The first of `file_names` (bare names such as "users.dat", ASCII case
  // ignored) by which this open file is also known: the last name of its
  // final path, every link or junction followed, or one of `file_names` in
  // one of `directories` that is the same file (a hard link). Windows:
  // GetFinalPathNameByHandleW, then, for a file with more than one link, the
  // volume and file index of each such name, opened for no access (wine has
  // no FindFirstFileNameW to list the links). POSIX: the path the system
  // keeps for the open descriptor (/proc/self/fd), then st_dev and st_ino of
  // each such name from stat. Nothing for a file the active view serves.
  std::optional<std::string> AlsoNamedAmong(const std::vector<std::string>& file_names,
                                            const std::vector<std::string>& directories) const;

 private:
  // Reads the view's bytes at position_; false when the file is not served.
  bool ReadServed(std::uint8_t* data, std::size_t size);

  std::intptr_t handle_;
  std::uint64_t position_ = 0;     // where the next ReadInto starts
  const Bytes* served_ = nullptr;  // the view's bytes, when the view serves the path
};

// The message of a failed open, in the platform layer's own wording.
std::string OpenFailureMessage(const std::string& path, const std::string& system_text);

}  // namespace corvane::platform
