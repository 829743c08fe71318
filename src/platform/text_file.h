#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane::platform {

// A text file as lines of 8-bit text.
struct TextLines {
  std::vector<std::string> lines;
  // Characters of the lines joined again with CR LF after every line, the
  // last included: the measure that the size limits of text inputs use.
  std::uint64_t joined_length = 0;
};

// Loads a whole text file, opened with other readers allowed and writers
// refused. A leading UTF-8, UTF-16 LE or UTF-16 BE byte-order mark selects
// that decoding and is dropped; otherwise every byte is one character. Lines
// end at CR LF, LF or a lone CR.
//
// Decoded characters up to U+00FF become that byte; others become "?", since
// the program's text is 8-bit and no code page is guessed.
//
// A file too large for its joined text to stay within `limit` characters is
// not decoded: `lines` stays empty and `joined_length` exceeds `limit`.
TextLines LoadTextLines(const std::string& path, std::uint64_t limit);

// The decoding step alone, on bytes already read.
TextLines DecodeTextLines(const std::vector<std::uint8_t>& bytes);

// The same text as one string, every line followed by CR LF, the last
// included: for a reader that takes the text whole, without a string for
// each line. Empty (no value) when the file is too large for `limit`.
std::optional<std::string> LoadJoinedText(const std::string& path, std::uint64_t limit);

// The joining step alone, on bytes already read; the result equals the lines
// of DecodeTextLines joined. Text that decodes to its own bytes keeps their
// storage.
std::string JoinText(std::string bytes);

}  // namespace corvane::platform
