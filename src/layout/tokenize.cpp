#include "layout/parser.h"

namespace corvane {

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Hands every token of `text` to `emit(kind, start, end, line)`, in order.
template <typename Emit>
void ScanTokens(std::string_view text, Emit&& emit) {
  std::int32_t line = 1;
  auto run_while = [&](std::size_t i, auto accepts) {
    while (i < text.size() && accepts(text[i])) ++i;
    return i;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    std::size_t end;
    if (static_cast<unsigned char>(c) <= 32) {
      if (c == '\n') ++line;
      ++i;
      continue;
    }
    if (IsLetter(c)) {
      end = run_while(i + 1, [](char d) { return IsLetter(d) || IsDigit(d); });
      emit(tokIdentifier, i, end, line);
    } else if (IsDigit(c) || c == '$') {
      end = run_while(i + 1, IsHexDigit);
      emit(tokNumber, i, end, line);
    } else if (c == '#') {
      end = run_while(i + 1, [](char d) { return d == '$' || IsHexDigit(d); });
      emit(tokLiteral, i, end, line);
    } else if (c == '\'') {
      const std::size_t close = text.find('\'', i + 1);
      end = close == std::string_view::npos ? text.size() : close + 1;
      emit(tokLiteral, i, end, line);
      // A text may run over line ends; the tokens after it keep the file's
      // line numbers.
      for (std::size_t k = i; k < end; ++k) line += text[k] == '\n';
    } else if (c == '.' && i + 1 < text.size() && text[i + 1] == '.') {
      end = i + 2;
      emit(tokSymbol, i, end, line);
    } else {
      end = i + 1;
      emit(tokSymbol, i, end, line);
    }
    i = end;
  }
  emit(tokEnd, text.size(), text.size(), line);
}

}  // namespace

// The tokens are counted first, so that the vector is allocated once at its
// size: growing it by doubling moved every token again and again into fresh
// memory, and that cost more than the second scan.
void TParser::Tokenize(std::string source) {
  Tokens.clear();
  text_ = std::move(source);
  const std::string_view text = text_;
  Position = 0;
  std::size_t count = 0;
  ScanTokens(text, [&](std::int32_t, std::size_t, std::size_t, std::int32_t) { ++count; });
  Tokens.reserve(count);
  ScanTokens(text, [&](std::int32_t kind, std::size_t start, std::size_t end, std::int32_t line) {
    Tokens.push_back(TToken{kind, text.substr(start, end - start), line});
  });
}

}  // namespace corvane
