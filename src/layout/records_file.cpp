#include <optional>

#include "layout/parser.h"
#include "layout/preprocess.h"
#include "layout/record_catalog.h"
#include "platform/text_file.h"
#include "platform/tool_error.h"

namespace corvane {

namespace {

constexpr std::uint64_t kRecordsTextLimit = 1048576;  // characters of the joined text

}  // namespace

void TRecordCatalog::LoadFromFile(const std::string& path,
                                  const std::vector<std::string>& symbols) {
  std::string preprocessed;
  {
    const std::optional<std::string> text = platform::LoadJoinedText(path, kRecordsTextLimit);
    if (!text) throw ToolError("records.112 is unexpectedly large.");
    preprocessed = Preprocess(*text, symbols);
  }
  TParser parser(*this);
  parser.Tokenize(std::move(preprocessed));
  parser.ParseUnit();
}

}  // namespace corvane
