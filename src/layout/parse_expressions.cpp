/*
 * Evaluates constant integer expressions directly from the tokens, without building a tree. Each
 * precedence level is one method: ParseExpression adds and subtracts what ParseTerm returns, and
 * ParseTerm multiplies and divides what ParseFactor returns. ParseFactor calls ParseExpression
 * again for parentheses. The two loops stop at the first token that is no operator of theirs and
 * leave it to the caller.
 */
#include "layout/parser.h"

#include <optional>

#include "platform/tool_error.h"

namespace corvane {

namespace {

// Addition, subtraction, multiplication and negation wrap around on 64-bit
// overflow, as two's-complement machine arithmetic does.
std::int64_t Wrap(std::uint64_t bits) { return static_cast<std::int64_t>(bits); }
std::uint64_t Bits(std::int64_t value) { return static_cast<std::uint64_t>(value); }

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Decimal digits within the signed range, or "$" and hexadecimal digits of at
// most 64 bits taken as a two's-complement pattern.
std::optional<std::int64_t> NumberValue(std::string_view text) {
  const bool hex = !text.empty() && text.front() == '$';
  const std::uint64_t base = hex ? 16 : 10;
  const std::uint64_t largest = hex ? ~std::uint64_t{0} : std::uint64_t{INT64_MAX};
  const std::size_t first = hex ? 1 : 0;
  if (text.size() <= first) return std::nullopt;
  std::uint64_t value = 0;
  for (std::size_t i = first; i < text.size(); ++i) {
    const int digit = DigitValue(text[i]);
    if (digit < 0 || static_cast<std::uint64_t>(digit) >= base) return std::nullopt;
    // Tested before multiplying, so the next value cannot pass `largest`: in decimal,
    // 922337203685477580 may still take a 7 but not an 8.
    if (value > (largest - static_cast<std::uint64_t>(digit)) / base) return std::nullopt;
    value = value * base + static_cast<std::uint64_t>(digit);
  }
  return Wrap(value);
}

}  // namespace

std::int64_t TParser::ParseExpression() {
  std::int64_t value = ParseTerm();
  while (Matches(Peek(0), "+") || Matches(Peek(0), "-")) {
    const bool add = Advance().Text == "+";
    const std::int64_t term = ParseTerm();
    value = add ? Wrap(Bits(value) + Bits(term)) : Wrap(Bits(value) - Bits(term));
  }
  return value;
}

std::int64_t TParser::ParseTerm() {
  std::int64_t value = ParseFactor();
  while (Matches(Peek(0), "*") || Matches(Peek(0), "div")) {
    const bool multiply = Advance().Text == "*";
    const std::int64_t factor = ParseFactor();
    if (multiply) {
      value = Wrap(Bits(value) * Bits(factor));
    } else if (factor == 0) {
      throw ToolError("Division by zero");
    } else if (factor == -1) {
      // The plain division below would overflow for the lowest value, which is undefined in C++.
      value = Wrap(0 - Bits(value));  // the lowest value divided by -1 wraps to itself
    } else {
      value /= factor;  // truncates toward zero
    }
  }
  return value;
}

// Each sign and each parenthesis costs one nesting level. A minus binds to the factor after it, so
// "-7 div 2" is (-7) div 2, or -3.
std::int64_t TParser::ParseFactor() {
  TNestingGuard guard(*this);
  const TToken token = Advance();
  if (Matches(token, "-")) return Wrap(0 - Bits(ParseFactor()));
  if (Matches(token, "(")) {
    const std::int64_t value = ParseExpression();
    Expect(")");
    return value;
  }
  if (token.Kind == tokNumber) {
    if (const auto value = NumberValue(token.Text)) return *value;
  } else if (token.Kind == tokIdentifier) {
    if (const auto value = Catalog.GetConst(token.Text)) return *value;
  }
  // The refused token is already consumed here. ParseConstSection catches the error and steps back
  // to the start of the value.
  throw ToolError("not an integer constant");
}

}  // namespace corvane
