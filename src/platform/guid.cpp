/*
 * Writes a GUID as text by appending each field as a fixed number of hexadecimal digits, high
 * digit first, whatever the machine's byte order.
 */
#include "platform/guid.h"

namespace corvane::platform {

namespace {

void AppendHex(std::string& text, std::uint64_t value, int digits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Leading zeros are kept: 0xEF with 4 digits takes shifts 12, 8, 4 and 0 and gives 00EF.
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
    text.push_back(kHex[(value >> shift) & 0xF]);
}

}  // namespace

std::string GuidText(const Guid& guid) {
  std::string text;
  AppendHex(text, guid.data1, 8);
  text.push_back('-');
  AppendHex(text, guid.data2, 4);
  text.push_back('-');
  AppendHex(text, guid.data3, 4);
  text.push_back('-');
  for (int i = 0; i < 8; ++i) {
    // The fourth group is the first two bytes of data4, the fifth the other six.
    if (i == 2) text.push_back('-');
    AppendHex(text, guid.data4[i], 2);
  }
  return text;
}

}  // namespace corvane::platform
