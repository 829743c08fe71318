#include "layout/parser.h"

namespace corvane {

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

}  // namespace

void TParser::Tokenize(std::string_view text) {
  Tokens.clear();
  Position = 0;
  std::int32_t line = 1;
  auto add = [&](std::int32_t kind, std::size_t start, std::size_t end) {
    if (Tokens.size() == Tokens.capacity()) Tokens.reserve(2 * Tokens.size() + 256);
    Tokens.push_back(TToken{kind, std::string(text.substr(start, end - start)), line});
  };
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
      add(tokIdentifier, i, end);
    } else if (IsDigit(c) || c == '$') {
      end = run_while(i + 1, IsHexDigit);
      add(tokNumber, i, end);
    } else if (c == '#') {
      end = run_while(i + 1, [](char d) { return d == '$' || IsHexDigit(d); });
      add(tokLiteral, i, end);
    } else if (c == '\'') {
      const std::size_t close = text.find('\'', i + 1);
      end = close == std::string_view::npos ? text.size() : close + 1;
      add(tokLiteral, i, end);
      // A text may run over line ends; the tokens after it keep the file's
      // line numbers.
      for (std::size_t k = i; k < end; ++k) line += text[k] == '\n';
    } else if (c == '.' && i + 1 < text.size() && text[i + 1] == '.') {
      end = i + 2;
      add(tokSymbol, i, end);
    } else {
      end = i + 1;
      add(tokSymbol, i, end);
    }
    i = end;
  }
  add(tokEnd, text.size(), text.size());
  Tokens.shrink_to_fit();
}

}  // namespace corvane
