#include "layout/records_file.h"

#include <optional>
#include <utility>

#include "layout/preprocess.h"
#include "platform/text_file.h"
#include "platform/tool_error.h"

namespace corvane {

namespace {

// Every release is a 64-bit Windows program.
constexpr std::int32_t kPointerSize = 8;

}  // namespace

// When loading throws, the half-filled catalog is destroyed with this scope.
std::unique_ptr<TRecordCatalog> LoadRecordsFile(const std::string& path) {
  auto catalog = std::make_unique<TRecordCatalog>(kPointerSize);
  catalog->LoadFromFile(path, {"WINDOWS"});
  return catalog;
}

std::unique_ptr<TRecordCatalog> LoadRecordsText(std::string text) {
  auto catalog = std::make_unique<TRecordCatalog>(kPointerSize);
  ReadRecordsText(std::move(text), {"WINDOWS"}, *catalog);
  return catalog;
}

void ReadRecordsText(std::string text, const std::vector<std::string>& symbols,
                     TRecordCatalog& catalog, std::uint64_t leaf_memory_limit) {
  std::string preprocessed;
  {
    // The raw text is freed before the tokens are made.
    const std::string raw = std::move(text);
    preprocessed = Preprocess(raw, symbols);
  }
  TParser parser(catalog, leaf_memory_limit);
  parser.Tokenize(std::move(preprocessed));
  parser.ParseUnit();
}

void TRecordCatalog::LoadFromFile(const std::string& path,
                                  const std::vector<std::string>& symbols) {
  // An empty result stands for text over the limit. An absent file fails inside the call with its
  // own message.
  std::optional<std::string> text = platform::LoadJoinedText(path, kRecordsTextLimit);
  if (!text) throw ToolError("records.112 is unexpectedly large.");
  ReadRecordsText(std::move(*text), symbols, *this);
}

}  // namespace corvane
