// Text encodings of the sources' answers: UTF-8 checked and repaired, and
// 2chan's Shift_JIS pages (read as Windows code page 932) decoded.
#pragma once

#include <string>
#include <string_view>

namespace dw::proxy {

// Length of the well-formed UTF-8 sequence at s[i] (1 for ASCII), or 0.
std::size_t utf8_sequence(std::string_view s, std::size_t i);

// Whether `s` is well-formed UTF-8 (no overlongs, surrogates or code points past U+10FFFF).
bool valid_utf8(std::string_view s);

// `s` with every ill-formed sequence replaced by U+FFFD.
std::string repair_utf8(std::string_view s);

// CP932 bytes as UTF-8; a byte iconv cannot read becomes U+FFFD. Linear in
// the input.
std::string cp932_to_utf8(std::string_view s);

}  // namespace dw::proxy
