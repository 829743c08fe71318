/*
 * Turns address texts into numbers by hand. An IPv4 text is cut at its dots and each part goes
 * through ParseDecimalOctet. An IPv6 text is cut by NextToken into runs of one character class;
 * TryParseIPv6 passes each run to IPv6Reader::Take, then to Remember, and after the last run calls
 * Finish, which checks the totals and writes the bytes. The reader keeps the groups, the place of
 * "::" and the dotted octets between calls, so one reader serves one text.
 */
#include "edits/ip_address.h"

namespace corvane {

namespace {

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

bool IsHexDigit(char c) {
  return IsDecimalDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The caller must have checked c with IsHexDigit, as other characters give a meaningless value.
// Lower case is tested first because 'a' to 'f' lie above 'A' to 'F' in ASCII.
unsigned HexDigitValue(char c) {
  if (IsDecimalDigit(c)) return static_cast<unsigned>(c - '0');
  if (c >= 'a') return static_cast<unsigned>(c - 'a' + 10);
  return static_cast<unsigned>(c - 'A' + 10);
}

// One to three decimal digits with a value of at most 255.
std::optional<std::uint8_t> ParseDecimalOctet(std::string_view text) {
  // The length limit also keeps value at 999 or below, so the sum cannot overflow.
  if (text.empty() || text.size() > 3) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (!IsDecimalDigit(c)) return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 255) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

enum class TokenClass { kHex, kColons, kDots, kOther };

struct Token {
  TokenClass kind;
  std::string_view text;
};

TokenClass ClassOf(char c) {
  if (IsHexDigit(c)) return TokenClass::kHex;
  if (c == ':') return TokenClass::kColons;
  if (c == '.') return TokenClass::kDots;
  return TokenClass::kOther;
}

// The longest run of characters of one class that starts at `at`.
Token NextToken(std::string_view text, std::size_t& at) {
  // Needs at < text.size(), since text[at] is read before the loop tests the bound. At least one
  // character is consumed, so the caller's loop ends.
  const std::size_t start = at;
  const TokenClass kind = ClassOf(text[at]);
  while (at < text.size() && ClassOf(text[at]) == kind) ++at;
  return {kind, text.substr(start, at - start)};
}

// The walk over the tokens of an IPv6 text. Groups before a "::" keep their
// places; the compression slot counts as one group of its own.
class IPv6Reader {
 public:
  bool Take(const Token& token, bool first) {
    switch (token.kind) {
      case TokenClass::kHex:
        // After the first dot a run is decimal: "10" is 16 as a group but 10 as an octet.
        return tail_ ? TakeOctet(token.text) : TakeGroup(token.text);
      case TokenClass::kColons:
        return TakeColons(token.text, first);
      case TokenClass::kDots:
        return TakeDot(token.text);
      case TokenClass::kOther:
        return false;
    }
    return false;
  }

  bool Finish(const Token& last, IPv6Address& address) {
    if (last.kind == TokenClass::kDots) return false;
    if (last.kind == TokenClass::kColons && last.text.size() == 1) return false;
    if (tail_) {
      if (octet_count_ != 4 || group_count_ > 6) return false;
      groups_[group_count_++] = static_cast<std::uint16_t>(octets_[0] << 8 | octets_[1]);
      groups_[group_count_++] = static_cast<std::uint16_t>(octets_[2] << 8 | octets_[3]);
    }
    std::array<std::uint16_t, 8> placed{};
    if (compressed_) {
      const int after = group_count_ - slot_ - 1;
      for (int i = 0; i <= slot_; ++i) placed[i] = groups_[i];
      for (int i = 0; i < after; ++i) placed[8 - after + i] = groups_[slot_ + 1 + i];
    } else {
      if (group_count_ != 8) return false;
      placed = groups_;
    }
    for (int i = 0; i < 8; ++i) {
      address[2 * i] = static_cast<std::uint8_t>(placed[i] >> 8);
      address[2 * i + 1] = static_cast<std::uint8_t>(placed[i] & 0xFF);
    }
    return true;
  }

  // Must follow Take, because TakeDot needs the token before the dot. The token only views the
  // text, which must outlive the reader.
  void Remember(const Token& token) { previous_ = token; }

 private:
  bool TakeGroup(std::string_view run) {
    if (group_count_ == 8 || run.size() > 4) return false;
    unsigned value = 0;
    for (char c : run) value = value * 16 + HexDigitValue(c);
    groups_[group_count_++] = static_cast<std::uint16_t>(value);
    return true;
  }

  bool TakeOctet(std::string_view run) {
    if (octet_count_ == 4) return false;
    const std::optional<std::uint8_t> octet = ParseDecimalOctet(run);
    if (!octet) return false;
    octets_[octet_count_++] = *octet;
    return true;
  }

  bool TakeColons(std::string_view run, bool first) {
    if (tail_ || run.size() > 2) return false;
    if (run.size() == 1) return !first;
    if (compressed_ || group_count_ == 8) return false;
    compressed_ = true;
    slot_ = group_count_++;
    return true;
  }

  // The first dot turns the hexadecimal run just read into the first octet
  // of a dotted IPv4 tail.
  bool TakeDot(std::string_view run) {
    if (run.size() > 1) return false;
    if (tail_) return true;
    if (!previous_ || previous_->kind != TokenClass::kHex) return false;
    // TakeGroup has already stored this run as hexadecimal, so that group is taken back before the
    // same text is read as decimal.
    groups_[--group_count_] = 0;
    tail_ = true;
    return TakeOctet(previous_->text);
  }

  std::array<std::uint16_t, 8> groups_{};
  int group_count_ = 0;
  bool compressed_ = false;
  int slot_ = 0;
  std::array<std::uint8_t, 4> octets_{};
  int octet_count_ = 0;
  bool tail_ = false;
  std::optional<Token> previous_;
};

}  // namespace

std::optional<std::uint32_t> TryParseIPv4(std::string_view text) {
  for (char c : text) {
    if (!IsDecimalDigit(c) && c != '.') return std::nullopt;
  }
  std::uint32_t value = 0;
  std::string_view rest = text;
  for (int part = 0; part < 4; ++part) {
    std::string_view piece = rest;
    if (part < 3) {
      const std::size_t dot = rest.find('.');
      if (dot == std::string_view::npos) return std::nullopt;
      piece = rest.substr(0, dot);
      rest.remove_prefix(dot + 1);
    }
    // The fourth piece is all that remains, so "1.2.3.4.5" fails here on the dot in "4.5".
    const std::optional<std::uint8_t> octet = ParseDecimalOctet(piece);
    if (!octet) return std::nullopt;
    value = value << 8 | *octet;
  }
  return value;
}

std::optional<IPv6Address> TryParseIPv6(std::string_view text) {
  if (text.size() < 2 || text.size() > 45) return std::nullopt;
  IPv6Reader reader;
  std::size_t at = 0;
  Token token{};
  while (at < text.size()) {
    const bool first = at == 0;
    token = NextToken(text, at);
    if (!reader.Take(token, first)) return std::nullopt;
    reader.Remember(token);
  }
  IPv6Address address{};
  if (!reader.Finish(token, address)) return std::nullopt;
  return address;
}

}  // namespace corvane
