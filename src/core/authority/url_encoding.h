// Percent-encoding sets of the WHATWG URL standard and the small text checks
// the URL parser and the URL patterns share.
#pragma once

#include <string>
#include <string_view>

namespace dw::authority {

enum class EncodeSet {
  C0Control,     // controls and everything above '~'
  Fragment,      // C0Control + space " < > `
  Query,         // C0Control + space " # < >
  SpecialQuery,  // Query + '
  Path,          // Query + ? ^ ` { }
  Userinfo,      // Path + / : ; = @ [ \ ] |
};

// Appends `text` to `out`, writing each byte of the set as "%XX" (upper-case
// hex). Existing "%" sequences are left as they are.
void percent_encode_into(std::string& out, std::string_view text, EncodeSet set);
std::string percent_encode(std::string_view text, EncodeSet set);

// Decodes every "%XX" with two hex digits; any other "%" stays.
std::string percent_decode(std::string_view text);

bool is_valid_utf8(std::string_view text);
// A byte below 0x20 or 0x7F.
bool has_control_char(std::string_view text);

bool is_ascii_alpha(char c);
bool is_ascii_digit(char c);
bool is_ascii_hex(char c);
char ascii_lower(char c);
std::string ascii_lower(std::string_view text);

}  // namespace dw::authority
