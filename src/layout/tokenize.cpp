#include <array>
#include <cstdint>

#include "layout/parser.h"

namespace corvane {

namespace {

// What each character may be, looked up once per character: the scanner
// runs over every character of the records file, and a chain of range tests
// per character cost it a fifth of the whole load.
enum CharClass : std::uint8_t {
  kBlank = 1,      // a control character or the space
  kLetter = 2,     // "A" to "Z", "a" to "z" and "_"
  kDigit = 4,      // "0" to "9"
  kHexLetter = 8,  // "A" to "F" and "a" to "f"
};

constexpr std::array<std::uint8_t, 256> MakeClasses() {
  std::array<std::uint8_t, 256> classes{};
  for (int c = 0; c <= 32; ++c) classes[c] = kBlank;
  for (int c = 'A'; c <= 'Z'; ++c) classes[c] = kLetter;
  for (int c = 'a'; c <= 'z'; ++c) classes[c] = kLetter;
  classes['_'] = kLetter;
  for (int c = '0'; c <= '9'; ++c) classes[c] = kDigit;
  for (int c = 'A'; c <= 'F'; ++c) classes[c] |= kHexLetter;
  for (int c = 'a'; c <= 'f'; ++c) classes[c] |= kHexLetter;
  return classes;
}

constexpr std::array<std::uint8_t, 256> kClasses = MakeClasses();

bool Is(char c, std::uint8_t classes) {
  return (kClasses[static_cast<unsigned char>(c)] & classes) != 0;
}

// Hands every token of `text` to `emit(kind, start, end, line)`, in order.
template <typename Emit>
void ScanTokens(std::string_view text, Emit&& emit) {
  std::int32_t line = 1;
  auto run_while = [&](std::size_t i, std::uint8_t classes) {
    while (i < text.size() && Is(text[i], classes)) ++i;
    return i;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    std::size_t end;
    if (Is(c, kBlank)) {
      if (c == '\n') ++line;
      ++i;
      continue;
    }
    if (Is(c, kLetter)) {
      end = run_while(i + 1, kLetter | kDigit);
      emit(tokIdentifier, i, end, line);
    } else if (Is(c, kDigit) || c == '$') {
      end = run_while(i + 1, kDigit | kHexLetter);
      emit(tokNumber, i, end, line);
    } else if (c == '#') {
      end = i + 1;
      while (end < text.size() && (text[end] == '$' || Is(text[end], kDigit | kHexLetter))) ++end;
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

// One scan: a token only views the text, so a vector that has to grow moves
// plain values. The first guess, a token for every six characters, is above
// what declarations take, so it rarely grows at all.
void TParser::Tokenize(std::string source) {
  Tokens.clear();
  Position = 0;
  text_ = std::move(source);
  const std::string_view text = text_;
  Tokens.reserve(text.size() / 6 + 16);
  ScanTokens(text, [&](std::int32_t kind, std::size_t start, std::size_t end, std::int32_t line) {
    Tokens.push_back(TToken{kind, text.substr(start, end - start), line});
  });
}

}  // namespace corvane
