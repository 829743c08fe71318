#pragma once

// The layout engine's ReadRecordsText on the decoded lines of a fuzz input,
// after the same limit check as the file read of LoadRecordsFile, with a
// lower bound on leaf memory so that no single input can take a run's whole
// time or memory. Shared by the targets that load records files.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "layout/preprocess.h"
#include "layout/record_catalog.h"
#include "layout/records_file.h"
#include "platform/text_file.h"
#include "platform/tool_error.h"

namespace corvane::fuzz {

inline constexpr std::uint64_t kFuzzLeafMemory = std::uint64_t{4} << 20;

// Loads the records text of `file` into `catalog`; raises the loader's
// ToolError. Gives the lengths of the text and of its preprocessed form
// where asked (the preprocessing then runs once more, for the measure).
inline void LoadRecordsText(const platform::TextLines& file, TRecordCatalog& catalog,
                            std::size_t* text_length = nullptr,
                            std::size_t* preprocessed_length = nullptr) {
  if (file.joined_length > kRecordsTextLimit) throw ToolError("records.112 is unexpectedly large.");
  std::string text;
  for (const std::string& line : file.lines) text += line + "\r\n";
  if (text_length != nullptr) *text_length = text.size();
  if (preprocessed_length != nullptr) *preprocessed_length = Preprocess(text, {"WINDOWS"}).size();
  ReadRecordsText(std::move(text), {"WINDOWS"}, catalog, kFuzzLeafMemory);
}

}  // namespace corvane::fuzz
