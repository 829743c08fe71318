#include "platform/text_file.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/memory_advice.h"
#include "platform/parallel.h"

namespace corvane::platform {

namespace {

enum class Encoding { kBytes, kUtf8, kUtf16Le, kUtf16Be };

using ByteSpan = std::span<const std::uint8_t>;

Encoding DetectEncoding(ByteSpan b, std::size_t& start) {
  if (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    start = 3;
    return Encoding::kUtf8;
  }
  if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
    start = 2;
    return Encoding::kUtf16Le;
  }
  if (b.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
    start = 2;
    return Encoding::kUtf16Be;
  }
  start = 0;
  return Encoding::kBytes;
}

// Reads one UTF-8 sequence; a malformed one yields U+FFFD and one byte.
std::uint32_t NextUtf8(ByteSpan b, std::size_t& i) {
  const std::uint8_t lead = b[i++];
  int extra = 0;
  std::uint32_t cp = 0;
  if (lead < 0x80) return lead;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    cp = lead & 0x07;
  } else {
    return 0xFFFD;
  }
  if (i + static_cast<std::size_t>(extra) > b.size()) return 0xFFFD;
  for (int k = 0; k < extra; ++k) {
    if ((b[i + static_cast<std::size_t>(k)] & 0xC0) != 0x80) return 0xFFFD;
  }
  for (int k = 0; k < extra; ++k) cp = (cp << 6) | (b[i++] & 0x3F);
  // An overlong form must not smuggle in a line end or any other character.
  static constexpr std::uint32_t kShortest[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kShortest[extra] || cp > 0x10FFFF) return 0xFFFD;
  return cp;
}

std::uint32_t NextUtf16(ByteSpan b, std::size_t& i, bool big_endian) {
  auto unit = [&](std::size_t at) -> std::uint32_t {
    return big_endian ? (std::uint32_t{b[at]} << 8) | b[at + 1]
                      : (std::uint32_t{b[at + 1]} << 8) | b[at];
  };
  if (i + 1 >= b.size()) {  // an odd trailing byte
    i = b.size();
    return 0xFFFD;
  }
  std::uint32_t first = unit(i);
  i += 2;
  if (first >= 0xD800 && first < 0xDC00 && i + 1 < b.size()) {
    std::uint32_t second = unit(i);
    if (second >= 0xDC00 && second < 0xE000) {
      i += 2;
      return 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
    }
  }
  return first;
}

// The end of the run of bytes from `i` that decode to themselves and end no
// line: any such byte of plain bytes, ASCII in UTF-8, none in UTF-16.
std::size_t PlainRunEnd(ByteSpan bytes, std::size_t i, Encoding encoding) {
  if (encoding != Encoding::kBytes && encoding != Encoding::kUtf8) return i;
  const auto plain = [encoding](std::uint8_t b) {
    return b != '\r' && b != '\n' && (encoding == Encoding::kBytes || b < 0x80);
  };
  while (i < bytes.size() && plain(bytes[i])) ++i;
  return i;
}

// The character at `i` in `encoding`; `i` moves past it.
std::uint32_t NextCharacter(ByteSpan bytes, std::size_t& i, Encoding encoding) {
  switch (encoding) {
    case Encoding::kBytes:
      return bytes[i++];
    case Encoding::kUtf8:
      return NextUtf8(bytes, i);
    default:
      return NextUtf16(bytes, i, encoding == Encoding::kUtf16Be);
  }
}

// The joined text as it is built: each character into the open line as its
// 8-bit byte, each line end (CR LF, LF or a lone CR) as one CR LF.
class JoinedText {
 public:
  explicit JoinedText(std::size_t size) { ReserveAdvised(text_, size + size / 16 + 2); }

  // Bytes that stand for themselves and end no line (PlainRunEnd).
  void AppendPlain(ByteSpan run) {
    text_.append(reinterpret_cast<const char*>(run.data()), run.size());
    pending_cr_ = false;
    open_line_ = true;
  }

  void Take(std::uint32_t cp) {
    if (pending_cr_) {
      pending_cr_ = false;
      if (cp == '\n') return;  // CR LF is one line end
    }
    if (cp == '\r') {
      EndLine();
      pending_cr_ = true;
    } else if (cp == '\n') {
      EndLine();
    } else {
      text_.push_back(cp <= 0xFF ? static_cast<char>(cp) : '?');
      open_line_ = true;
    }
  }

  // The text, its last line ended.
  std::string Finish() && {
    if (open_line_) EndLine();
    return std::move(text_);
  }

 private:
  void EndLine() {
    text_ += "\r\n";
    open_line_ = false;
  }

  std::string text_;
  bool pending_cr_ = false;
  bool open_line_ = false;
};

// The joined text of `bytes`, whose encoding and first character were
// detected already. A run of bytes that decode to themselves goes into the
// line whole; every other character is decoded on its own.
std::string DecodeJoined(ByteSpan bytes, Encoding encoding, std::size_t i) {
  JoinedText text(bytes.size());
  while (i < bytes.size()) {
    const std::size_t run_end = PlainRunEnd(bytes, i, encoding);
    if (run_end > i) {
      text.AppendPlain(bytes.subspan(i, run_end - i));
      i = run_end;
    } else {
      text.Take(NextCharacter(bytes, i, encoding));
    }
  }
  return std::move(text).Finish();
}

// The top bit of every byte of `word` that equals `byte`, exactly (no
// borrow crosses bytes).
std::uint64_t BytesEqual(std::uint64_t word, std::uint8_t byte) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  const std::uint64_t x = word ^ (0x0101010101010101ull * byte);
  return ~(((x & kLow7) + kLow7) | x | kLow7);
}

// The check of one piece of a text for DecodesToItself: whether its LFs
// are exactly the bytes after its CRs (the byte before the piece counted,
// and a CR that ends it left for the next piece's first byte), and every
// byte of it ORed, for bytes above 127.
struct LineEndCheck {
  bool paired = true;
  bool ends_in_cr = false;
  std::uint64_t high = 0;
};

// One pass, eight bytes at a time: the LFs of a word must be exactly the
// bytes after its CRs (the last CR of a word pairs with the first byte of
// the next).
LineEndCheck CheckLineEnds(ByteSpan text, bool after_cr) {
  LineEndCheck check;
  std::uint64_t carry = after_cr ? 0x80 : 0;  // 0x80 when the byte before was a CR
  std::size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    const std::uint64_t cr = BytesEqual(word, '\r');
    if (BytesEqual(word, '\n') != ((cr << 8) | carry)) return {false, false, 0};
    carry = cr >> 56;
    check.high |= word;
  }
  for (; at < text.size(); ++at) {
    const std::uint8_t b = text[at];
    if ((b == '\n') != (carry != 0)) return {false, false, 0};
    carry = b == '\r' ? 0x80 : 0;
    check.high |= b;
  }
  check.ends_in_cr = carry != 0;
  return check;
}

// Pieces of at least this size are checked side by side.
constexpr std::size_t kCheckedPiece = std::size_t{4} << 20;

// Whether the text from `start` decodes to its own bytes: plain bytes, or
// ASCII under a UTF-8 mark, with every line ending in CR LF. Such text, the
// usual records file, needs no decoding, only a CR LF after an open last
// line. A large text is checked in pieces side by side.
bool DecodesToItself(ByteSpan bytes, std::size_t start, Encoding encoding) {
  if (encoding != Encoding::kBytes && encoding != Encoding::kUtf8) return false;
  const ByteSpan text = bytes.subspan(start);
  const std::size_t count = PiecesFor(text.size(), kCheckedPiece, 4);
  std::vector<LineEndCheck> checks(count);
  RunPieces(count, [&](std::size_t piece) {
    const std::size_t from = text.size() / count * piece;
    const std::size_t to = piece + 1 == count ? text.size() : text.size() / count * (piece + 1);
    checks[piece] =
        CheckLineEnds(text.subspan(from, to - from), from > 0 && text[from - 1] == '\r');
  });
  std::uint64_t high = 0;
  for (const LineEndCheck& check : checks) {
    if (!check.paired) return false;
    high |= check.high;
  }
  if (checks.back().ends_in_cr) return false;
  return encoding == Encoding::kBytes || (high & 0x8080808080808080ull) == 0;
}

}  // namespace

// A decoded line never holds a CR or an LF, so the joined text splits back
// into exactly its lines at each CR LF.
TextLines DecodeTextLines(const std::vector<std::uint8_t>& bytes) {
  std::size_t first = 0;
  const Encoding encoding = DetectEncoding(bytes, first);
  const std::string joined = DecodeJoined(bytes, encoding, first);
  TextLines text;
  text.joined_length = joined.size();
  for (std::size_t start = 0; start < joined.size();) {
    const std::size_t end = joined.find("\r\n", start);
    text.lines.emplace_back(joined, start, end - start);
    start = end + 2;
  }
  return text;
}

TextLines LoadTextLines(const std::string& path, std::uint64_t limit) {
  InputFile file(path, Sharing::kReadersOnly);
  const std::uint64_t size = file.Size();
  // Every character takes at most four bytes and adds at least its own count
  // to the joined length, so a larger file cannot pass the limit.
  if (size > 4 * limit + 4) {
    TextLines too_large;
    too_large.joined_length = limit + 1;
    return too_large;
  }
  return DecodeTextLines(file.ReadAll(size));
}

// The common records file is read straight into the string it becomes, so
// it takes one buffer and no decoding pass.
std::string JoinText(std::string bytes) {
  const ByteSpan view(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  std::size_t start = 0;
  const Encoding encoding = DetectEncoding(view, start);
  if (!DecodesToItself(view, start, encoding)) return DecodeJoined(view, encoding, start);
  bytes.erase(0, start);
  if (!bytes.empty() && !bytes.ends_with("\r\n")) bytes += "\r\n";
  return bytes;
}

std::optional<std::string> LoadJoinedText(const std::string& path, std::uint64_t limit) {
  InputFile file(path, Sharing::kReadersOnly);
  const std::uint64_t size = file.Size();
  if (size > 4 * limit + 4) return std::nullopt;  // as in LoadTextLines
  std::string bytes;
  ReserveAdvised(bytes, static_cast<std::size_t>(size) + 2);
  file.ReadPieces(size, [&bytes](ByteSpan piece) {
    bytes.append(reinterpret_cast<const char*>(piece.data()), piece.size());
  });
  std::string text = JoinText(std::move(bytes));
  if (text.size() > limit) return std::nullopt;
  return text;
}

}  // namespace corvane::platform
