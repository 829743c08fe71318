#pragma once

// What every entry list that a request parse fills must satisfy, whether
// the parse went through or refused part-way.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/ascii.h"
#include "platform/text_file.h"
#include "request/entry_list.h"

namespace corvane::fuzz {

inline bool IsTrimmedEnd(char c) { return static_cast<unsigned char>(c) > 32; }

// Keys are non-empty, hold no "=", start with no comment character and are
// unique ignoring ASCII case; keys and values carry no blank or control
// character at either end; the stored text is key "=" value, and lookup by
// key finds the entry's own value.
inline void CheckEntryList(const EntryList& list, const std::string& name) {
  std::set<std::string> keys;
  for (std::size_t i = 0; i < list.Size(); ++i) {
    const EntryList::Entry entry = list.At(i);
    const std::string key(entry.key);
    const std::string where =
        name + " entry " + std::to_string(i) + " \"" + Shown(list.Text(i)) + "\"";
    Require(!key.empty(), where + ": empty key");
    Require(key.find('=') == std::string::npos, where + ": key holds \"=\"");
    Require(key.front() != ';' && key.front() != '#', where + ": key starts a comment");
    Require(IsTrimmedEnd(key.front()) && IsTrimmedEnd(key.back()), where + ": key not trimmed");
    Require(entry.value.empty() ||
                (IsTrimmedEnd(entry.value.front()) && IsTrimmedEnd(entry.value.back())),
            where + ": value not trimmed");
    Require(list.Text(i) == key + "=" + std::string(entry.value),
            where + ": text is not key=value");
    Require(keys.insert(AsciiLower(key)).second, where + ": key repeated ignoring case");
    Require(list.Find(AsciiLower(key)) == std::string(entry.value),
            where + ": lookup by key finds another value");
  }
}

inline std::string_view TrimmedLine(std::string_view line) {
  while (!line.empty() && !IsTrimmedEnd(line.front())) line.remove_prefix(1);
  while (!line.empty() && !IsTrimmedEnd(line.back())) line.remove_suffix(1);
  return line;
}

// The lines of a request that carry content, trimmed, as the decoder of text
// files cuts them: blank lines and whole-line comments are left out.
inline std::vector<std::string> ContentLines(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> lines;
  for (const std::string& line :
       platform::DecodeTextLines(std::vector<std::uint8_t>(data, data + size)).lines) {
    const std::string_view trimmed = TrimmedLine(line);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') continue;
    lines.emplace_back(trimmed);
  }
  return lines;
}

// The stored form of an entry line: key and value trimmed around its first
// "=".
inline std::string StoredEntry(std::string_view line) {
  const std::size_t equals = line.find('=');
  return std::string(TrimmedLine(line.substr(0, equals))) + "=" +
         std::string(TrimmedLine(line.substr(equals + 1)));
}

}  // namespace corvane::fuzz
