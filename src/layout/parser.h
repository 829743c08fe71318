#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "layout/record_catalog.h"
#include "layout/record_type.h"

namespace corvane {

enum TokenKind : std::int32_t {
  tokEnd = 0,         // the one token after the last character; empty text
  tokIdentifier = 1,  // a letter or "_", then letters, digits and "_"
  tokNumber = 2,      // a digit or "$", then hexadecimal digits
  tokLiteral = 3,     // a quoted text, or a "#" character code
  tokSymbol = 4,      // ".." or any other single character
};

// A token views the text its parser holds, so a token costs no copy of its
// characters and no allocation.
struct TToken {
  std::int32_t Kind = tokEnd;  // a TokenKind code
  std::string_view Text;       // as it stands in the text, quotes included
  std::int32_t Line = 1;       // 1-based line of its first character
};

// A parsed type: one the parser built, or a declared type of the catalog
// that a declaration names, shared where it stands instead of copied.
class TTypeUse {
 public:
  explicit TTypeUse(std::unique_ptr<TRecordType> built)
      : owned_(std::move(built)), type_(owned_.get()) {}
  explicit TTypeUse(std::shared_ptr<const TRecordType> declared)
      : shared_(std::move(declared)), type_(shared_.get()) {}

  const TRecordType& operator*() const { return *type_; }
  const TRecordType* operator->() const { return type_; }

  // The type as a part of other types, which keep it alive.
  std::shared_ptr<const TRecordType> Share() {
    if (owned_) shared_ = std::move(owned_);
    return shared_;
  }

  // The type as an object of its own: the built one, or a copy of a shared
  // one.
  std::unique_ptr<TRecordType> Release() { return owned_ ? std::move(owned_) : type_->Clone(); }

 private:
  std::unique_ptr<TRecordType> owned_;
  std::shared_ptr<const TRecordType> shared_;
  const TRecordType* type_;
};

// Parses the preprocessed text of records.112 into a catalog: integer
// constants and types with their sizes, flattened leaves and storability.
class TParser {
 public:
  // `leaf_memory_limit` (whole MiB) bounds the leaves of all types together.
  explicit TParser(TRecordCatalog& catalog, std::uint64_t leaf_memory_limit = kLeafMemoryLimit);
  // The tokens view the parser's own text, which a copy or a move would
  // leave behind.
  TParser(const TParser&) = delete;
  TParser& operator=(const TParser&) = delete;

  // Replaces Tokens with the tokens of `text`, ending with the tokEnd token;
  // the parser keeps the text for as long as the tokens view it.
  void Tokenize(std::string text);

  // Reads Const and Type sections up to the end of the tokens.
  void ParseUnit();

  std::vector<TToken> Tokens;
  std::int32_t Position = 0;
  TRecordCatalog& Catalog;

  // The most bytes the leaves of all types may take together, counted as
  // sizeof(TLeaf) plus the path's characters for each leaf. Far above any
  // real records file, and low enough that a refused declaration never
  // exhausts the machine first.
  static constexpr std::uint64_t kLeafMemoryLimit = std::uint64_t{512} << 20;
  // Declarations and expressions nest at most this deep.
  static constexpr int kNestingLimit = 256;

 private:
  const TToken& Peek(std::int32_t ahead) const;
  TToken Advance();
  static bool Matches(const TToken& token, std::string_view text);
  void Expect(std::string_view text);
  std::string ExpectIdentifier();
  void SkipToSemicolon();
  bool HoldsNoIntegerBeforeSemicolon() const;
  [[noreturn]] void ParseError(const std::string& message) const;

  void ParseConstSection();
  void ParseTypeSection();
  TTypeUse ParseType();
  TTypeUse ParseTypeBody();
  TTypeUse ParseNamedType();
  std::unique_ptr<TRecordType> ParseString();
  std::unique_ptr<TRecordType> ParseRecord();
  TTypeUse ParseArray();
  std::unique_ptr<TRecordType> ParseSet();
  std::unique_ptr<TRecordType> ParseSubrange(std::int64_t low);
  std::int64_t ParseExpression();
  std::int64_t ParseTerm();
  std::int64_t ParseFactor();

  // Refusals of declarations too large to hold, made before any leaf of
  // them is copied.
  void RequireTypeSize(std::int64_t size) const;
  void RequireLeafMemory(std::uint64_t bytes) const;

  // Counts one level of nesting for as long as it lives; deeper than
  // kNestingLimit is refused before the recursion could exhaust the stack.
  class TNestingGuard {
   public:
    explicit TNestingGuard(TParser& parser);
    ~TNestingGuard() { --parser_.depth_; }
    TNestingGuard(const TNestingGuard&) = delete;
    TNestingGuard& operator=(const TNestingGuard&) = delete;

   private:
    TParser& parser_;
  };

  std::string text_;  // what Tokens view
  std::uint64_t leaf_memory_limit_;
  std::uint64_t registered_leaf_bytes_ = 0;  // leaves of the catalog's types
  int depth_ = 0;
};

// What one leaf costs against TParser::kLeafMemoryLimit, and a whole type.
std::uint64_t LeafMemory(const TLeaf& leaf);
std::uint64_t LeafMemory(const TRecordType& type);

}  // namespace corvane
