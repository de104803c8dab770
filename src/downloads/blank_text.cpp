#include "downloads/blank_text.h"

#include <cstdint>

namespace dw::downloads {
namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f ||
         c == 0x205f || c == 0x3000;
}

// Decodes one code point at s[i]; an invalid sequence counts as a non-blank
// character, so it can never make a text look blank.
char32_t next_code_point(std::string_view s, std::size_t& i) {
  const auto lead = static_cast<std::uint8_t>(s[i]);
  if (lead < 0x80) { ++i; return lead; }
  const int extra = (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xe ? 2 : (lead >> 3) == 0x1e ? 3 : -1;
  if (extra < 0 || i + extra >= s.size()) { ++i; return 0xfffd; }
  char32_t c = lead & (0x3f >> extra);
  for (int k = 1; k <= extra; ++k) {
    const auto cont = static_cast<std::uint8_t>(s[i + k]);
    if ((cont & 0xc0) != 0x80) { ++i; return 0xfffd; }
    c = (c << 6) | (cont & 0x3f);
  }
  i += 1 + extra;
  return c;
}

}  // namespace

bool is_blank(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    if (!is_white_space(next_code_point(utf8, i))) return false;
  }
  return true;
}

}  // namespace dw::downloads
