#include "edits/ip_address.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

// The platform's own address parser is the reference for the IPv6 reader:
// inet_pton of the C library on POSIX, inet_pton of ws2_32 on Windows, which
// the test loads at run time because the test binary does not link ws2_32.
#if __has_include(<arpa/inet.h>)
#include <arpa/inet.h>
#elif __has_include(<windows.h>)
#include <windows.h>
#endif

namespace corvane {
namespace {

std::string HexOf(const IPv6Address& address) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (std::uint8_t byte : address) {
    text.push_back(kHex[byte >> 4]);
    text.push_back(kHex[byte & 0xF]);
  }
  return text;
}

TEST(TryParseIPv4, AcceptsFourDecimalParts) {
  const struct {
    const char* text;
    std::uint32_t address;
  } cases[] = {
      {"1.2.3.4", 0x01020304},         {"001.002.003.004", 0x01020304}, {"0.0.0.0", 0},
      {"255.255.255.255", 0xFFFFFFFF}, {"192.168.10.200", 0xC0A80AC8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<std::uint32_t> address = TryParseIPv4(c.text);
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(*address, c.address);
  }
}

TEST(TryParseIPv4, RefusesEverythingElse) {
  for (const char* text : {"1.2.3", "1.2.3.4.5", "1.2.3.256", "1..2.3", "1.2.3.4/24", " 1.2.3.4",
                           "1.2.3.4 ", "1.2. 3.4", "", "0001.2.3.4", "1.2.3.", ".1.2.3", "a.b.c.d",
                           "1.2.3.-4", "1.2.3.4\t", "999.1.1.1"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(TryParseIPv4(text).has_value());
  }
}

TEST(TryParseIPv6, AcceptsGroupsCompressionAndDottedTail) {
  const struct {
    const char* text;
    const char* address;
  } cases[] = {
      {"::", "00000000000000000000000000000000"},
      {"::1", "00000000000000000000000000000001"},
      {"1::", "00010000000000000000000000000000"},
      {"fe80::1", "fe800000000000000000000000000001"},
      {"2001:db8::8:800:200c:417a", "20010db8000000000008080020 0c417a"},
      {"1:2:3:4:5:6:7::", "00010002000300040005000600070000"},
      {"::ffff:192.0.2.1", "00000000000000000000ffffc0000201"},
      {"1:2:3:4:5:6:7:8", "00010002000300040005000600070008"},
      {"FE80:0:0:0:ABCD:EF01:2345:6789", "fe80000000000000abcdef0123456789"},
      {"1:2:3::4:5:6:7", "00010002000300000004000500060007"},
      {"1:2:3:4:5:6:1.2.3.4", "00010002000300040005000601020304"},
      {"::001.002.003.004", "00000000000000000000000001020304"},
      {"0000:0000:0000:0000:0000:ffff:255.255.255.255", "00000000000000000000ffffffffffff"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<IPv6Address> address = TryParseIPv6(c.text);
    ASSERT_TRUE(address.has_value());
    std::string expected = c.address;
    std::erase(expected, ' ');
    EXPECT_EQ(HexOf(*address), expected);
  }
}

TEST(TryParseIPv6, RefusesMalformedTexts) {
  for (const char* text :
       {":1::", "1:2:3:4:5:6:7", "1:2:3:4:5:6:7:8:9", "1::2::3", "1:::2", "12345::", "::1.2.3",
        "1.2.3.4", "::1.2.3.4:5", "fe80::1%3", "1::2:3:4:5:6:7:8", ":", "", "1",
        "1:2:3:4:5:6:7:8:", "::1.2.3.4.", "::1..2.3.4", "::a.1.2.3", "::1.2.3.256", "::1.2.3.4.5",
        ":::", "1:2:3:4:5:6::1.2.3.4", "1:2:3:4:5:6:7:1.2.3.4", " ::1", "::1 ", "::1:", "::.1.2.3",
        "::1.2.3.a", "1:2:3:4:5:6:7:8::",
        // 46 characters, one more than the longest accepted text.
        "0000:0000:0000:0000:0000:ffff:0255.255.255.255"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(TryParseIPv6(text).has_value());
  }
}

// Texts built from the pieces of the IPv6 grammar, correct and slightly
// wrong: every string over a small alphabet up to six characters, and
// random compositions of groups, "::", dotted tails and stray characters,
// some of them then damaged by one edit.
std::vector<std::string> GeneratedIPv6Texts() {
  std::set<std::string> texts;
  const std::string small = "0f:.1";
  std::vector<std::string> level = {""};
  for (int length = 1; length <= 6; ++length) {
    std::vector<std::string> next;
    for (const std::string& prefix : level) {
      for (char c : small) next.push_back(prefix + c);
    }
    texts.insert(next.begin(), next.end());
    level = std::move(next);
  }

  std::mt19937 random(20240611);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const std::string hex = "0123456789abcdefABCDEF";
  const char* const octets[] = {"0",  "1",  "9",   "10",  "99",  "100",  "192", "255",
                                "00", "01", "007", "256", "999", "1000", "a",   "1a"};
  const char* const strays[] = {"%eth0", "%3", " ", "/64", "[", "]", "g", ":", ".", "::", "-"};
  const std::string edits = ":.0aF%g ";
  for (int n = 0; n < 40000; ++n) {
    const int groups = pick(10);
    const int compression = pick(3) == 0 ? -1 : pick(groups + 1);
    std::string text;
    for (int g = 0; g < groups; ++g) {
      if (g == compression) {
        text += "::";
      } else if (g > 0) {
        text += pick(20) == 0 ? ":::" : ":";
      }
      const int digits = pick(12) == 0 ? 5 : 1 + pick(4);
      for (int d = 0; d < digits; ++d) text.push_back(hex[static_cast<std::size_t>(pick(22))]);
    }
    if (compression == groups) text += "::";
    if (pick(3) == 0) {
      if (!text.empty() && text.back() != ':') text += ":";
      const int parts = pick(8) == 0 ? 3 + 2 * pick(2) : 4;
      for (int p = 0; p < parts; ++p) {
        if (p > 0) text += ".";
        text += pick(3) == 0 ? octets[pick(16)] : octets[pick(8)];
      }
    }
    if (pick(10) == 0) text += strays[pick(11)];
    if (pick(10) == 0) text.insert(0, strays[pick(11)]);
    if (!text.empty() && pick(4) == 0) {
      const std::size_t at = static_cast<std::size_t>(pick(static_cast<int>(text.size())));
      switch (pick(3)) {
        case 0:
          text.erase(at, 1);
          break;
        case 1:
          text.insert(at, 1, edits[static_cast<std::size_t>(pick(8))]);
          break;
        default:
          text.insert(at, 1, text[at]);
          break;
      }
    }
    texts.insert(text);
  }
  return {texts.begin(), texts.end()};
}

// The platform parser's verdict on an IPv6 text, with the address it gives;
// none when this platform offers no parser to the test.
std::optional<std::optional<IPv6Address>> PlatformParseIPv6(const std::string& text) {
  IPv6Address address{};
#if __has_include(<arpa/inet.h>)
  if (inet_pton(AF_INET6, text.c_str(), address.data()) != 1) return std::optional<IPv6Address>{};
  return std::optional<IPv6Address>{address};
#elif __has_include(<windows.h>)
  using InetPton = INT(WINAPI*)(INT, PCSTR, PVOID);
  static const InetPton parse = [] {
    const HMODULE module = LoadLibraryA("ws2_32.dll");  // kept loaded for the process
    return module == nullptr ? nullptr
                             : reinterpret_cast<InetPton>(
                                   reinterpret_cast<void*>(GetProcAddress(module, "inet_pton")));
  }();
  if (parse == nullptr) return std::nullopt;
  constexpr INT kInet6 = 23;  // AF_INET6
  if (parse(kInet6, text.c_str(), address.data()) != 1) return std::optional<IPv6Address>{};
  return std::optional<IPv6Address>{address};
#else
  (void)text;
  return std::nullopt;
#endif
}

// The one place where the reader and a platform parser may disagree: a
// dotted tail with an octet written with a leading zero (01, 007). The reader
// takes any decimal octet of up to three digits there; the C library's parser
// refuses a leading zero, while the Windows parser takes it as the reader does.
//
// The reader's other rules cause no difference: the bound of 2 to 45
// characters refuses no text a platform takes (the longest is six full groups
// and a dotted tail of 15, 45 characters), and "::" counting as one group of
// its own matches the platforms' rule that "::" stands for at least one zero
// group (so 1::2:3:4:5:6:7:8 fails everywhere).
bool HasLeadingZeroTailOctet(const std::string& text) {
  const std::size_t colon = text.rfind(':');
  const std::string tail = colon == std::string::npos ? text : text.substr(colon + 1);
  if (tail.find('.') == std::string::npos) return false;
  std::size_t start = 0;
  while (start <= tail.size()) {
    std::size_t end = tail.find('.', start);
    if (end == std::string::npos) end = tail.size();
    if (end - start >= 2 && tail[start] == '0') return true;
    start = end + 1;
  }
  return false;
}

TEST(TryParseIPv6, AgreesWithThePlatformParserOnGeneratedTexts) {
  const auto probe = PlatformParseIPv6("::ffff:01.2.3.4");
  if (!probe) GTEST_SKIP() << "this platform offers the test no address parser";
  const bool platform_refuses_leading_zeros = !probe->has_value();

  const std::vector<std::string> texts = GeneratedIPv6Texts();
  int accepted = 0;
  int leading_zero = 0;
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const std::optional<IPv6Address> ours = TryParseIPv6(text);
    const std::optional<IPv6Address> platform = *PlatformParseIPv6(text);
    const bool leading_zero_tail = ours.has_value() && HasLeadingZeroTailOctet(text);
    const bool differs = leading_zero_tail && platform_refuses_leading_zeros;
    EXPECT_EQ(platform.has_value(), ours.has_value() && !differs);
    if (ours && platform) {
      EXPECT_EQ(HexOf(*ours), HexOf(*platform));
    }
    accepted += ours.has_value() ? 1 : 0;
    leading_zero += leading_zero_tail ? 1 : 0;
  }
  // The generated set must reach both sides of the rules and the leading-zero
  // case, or the comparison proves nothing.
  EXPECT_GT(accepted, 1000);
  EXPECT_GT(static_cast<int>(texts.size()) - accepted, 1000);
  EXPECT_GT(leading_zero, 10);
}

}  // namespace
}  // namespace corvane
