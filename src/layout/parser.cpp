#include "layout/parser.h"

#include "platform/ascii.h"
#include "platform/tool_error.h"

namespace corvane {

TParser::TParser(TRecordCatalog& catalog, std::uint64_t leaf_memory_limit)
    : Catalog(catalog), leaf_memory_limit_(leaf_memory_limit) {
  Tokens.push_back(TToken{});
  for (const TRecordType* type : Catalog.Types()) registered_leaf_bytes_ += LeafMemory(*type);
}

const TToken& TParser::Peek(std::int32_t ahead) const {
  const std::size_t at = static_cast<std::size_t>(Position) + static_cast<std::size_t>(ahead);
  return at < Tokens.size() ? Tokens[at] : Tokens.back();
}

TToken TParser::Advance() {
  TToken token = Peek(0);
  if (static_cast<std::size_t>(Position) + 1 < Tokens.size()) ++Position;
  return token;
}

bool TParser::Matches(const TToken& token, std::string_view text) {
  return (token.Kind == tokIdentifier || token.Kind == tokSymbol) &&
         EqualsIgnoreAsciiCase(token.Text, text);
}

void TParser::Expect(std::string_view text) {
  if (!Matches(Peek(0), text)) {
    ParseError("expected " + std::string(text) + ", found " + std::string(Peek(0).Text));
  }
  Advance();
}

std::string TParser::ExpectIdentifier() {
  if (Peek(0).Kind != tokIdentifier) {
    ParseError("expected an identifier, found " + std::string(Peek(0).Text));
  }
  return std::string(Advance().Text);
}

void TParser::SkipToSemicolon() {
  while (!Matches(Peek(0), ";") && Peek(0).Kind != tokEnd) Advance();
  Advance();
}

void TParser::ParseError(const std::string& message) const {
  throw ToolError("records.112 line " + std::to_string(Peek(0).Line) + ": " + message);
}

void TParser::ParseUnit() {
  while (Peek(0).Kind != tokEnd) {
    if (Matches(Peek(0), "Const")) {
      Advance();
      ParseConstSection();
    } else if (Matches(Peek(0), "Type")) {
      Advance();
      ParseTypeSection();
    } else {
      ParseError("unexpected " + std::string(Peek(0).Text));
    }
  }
}

void TParser::ParseConstSection() {
  while (Peek(0).Kind == tokIdentifier && (Matches(Peek(1), "=") || Matches(Peek(1), ":"))) {
    const std::string name(Advance().Text);
    if (Advance().Text == ":") {  // a typed constant is never an integer of the layout
      SkipToSemicolon();
      continue;
    }
    // A constant that is no integer expression (a text, a name declared
    // nowhere, a division by zero) stays undefined without a message.
    const std::int32_t start = Position;
    if (!HoldsNoIntegerBeforeSemicolon()) {
      try {
        const std::int64_t value = ParseExpression();
        if (Matches(Peek(0), ";")) {
          Advance();
          Catalog.SetConst(name, value);
          continue;
        }
      } catch (const ToolError&) {
      }
    }
    Position = start;
    SkipToSemicolon();
  }
}

// An integer expression that ends at the ";" consists of numbers, constants,
// "div", operators and parentheses only, so a text or another name before the
// ";" decides it without evaluating. Evaluating would raise an exception for
// each text constant, and raising the first one costs more than parsing the
// whole file.
bool TParser::HoldsNoIntegerBeforeSemicolon() const {
  for (std::int32_t ahead = 0;; ++ahead) {
    const TToken& token = Peek(ahead);
    if (token.Kind == tokEnd || Matches(token, ";")) return false;
    if (token.Kind == tokLiteral) return true;
    if (token.Kind == tokIdentifier && !Matches(token, "div") && !Catalog.GetConst(token.Text)) {
      return true;
    }
  }
}

void TParser::ParseTypeSection() {
  while (Peek(0).Kind == tokIdentifier && Matches(Peek(1), "=")) {
    const std::string name(Advance().Text);
    Advance();
    std::unique_ptr<TRecordType> type = ParseType().Release();
    Expect(";");
    if (const std::shared_ptr<const TRecordType> replaced = Catalog.ShareType(name)) {
      registered_leaf_bytes_ -= std::min(registered_leaf_bytes_, LeafMemory(*replaced));
    }
    registered_leaf_bytes_ += LeafMemory(*type);
    Catalog.AddType(name, std::move(type));
  }
}

std::uint64_t LeafMemory(const TLeaf& leaf) { return sizeof(TLeaf) + leaf.Path.size(); }

std::uint64_t LeafMemory(const TRecordType& type) {
  return type.LeafCount() * sizeof(TLeaf) + type.PathCharacters();
}

void TParser::RequireTypeSize(std::int64_t size) const {
  if (size > 2147483647) ParseError("type size exceeds 2147483647 bytes");
}

void TParser::RequireLeafMemory(std::uint64_t bytes) const {
  if (bytes > leaf_memory_limit_ || registered_leaf_bytes_ > leaf_memory_limit_ - bytes) {
    ParseError("field layouts exceed " + std::to_string(leaf_memory_limit_ >> 20) + " MiB");
  }
}

}  // namespace corvane
