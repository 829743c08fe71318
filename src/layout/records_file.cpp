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
  std::string text;
  {
    const platform::TextLines file = platform::LoadTextLines(path, kRecordsTextLimit);
    if (file.joined_length > kRecordsTextLimit) {
      throw ToolError("records.112 is unexpectedly large.");
    }
    text.reserve(file.joined_length);
    for (const std::string& line : file.lines) {
      text += line;
      text += "\r\n";
    }
  }
  const std::string preprocessed = Preprocess(text, symbols);
  text = std::string();
  TParser parser(*this);
  parser.Tokenize(preprocessed);
  parser.ParseUnit();
}

}  // namespace corvane
