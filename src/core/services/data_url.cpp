/*
 * Splits a data: URL at its first comma into media type and content. The content is
 * percent-decoded first, and base64-decoded only when the last parameter of the media type says
 * so; then a missing type is filled in. A failed step gives no result rather than part of one.
 */
#include "core/services/data_url.h"

#include "core/authority/url_encoding.h"

namespace dw::services {

namespace {

bool is_ascii_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

std::string trim(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && is_ascii_ws(s[a])) ++a;
  while (b > a && is_ascii_ws(s[b - 1])) --b;
  return std::string(s.substr(a, b - a));
}

// The 6-bit value of a base64 digit, or -1 for any other character, '=' included.
int b64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// The forgiving base64 decode of the web: white space is dropped, padding is
// optional, anything else that is not base64 fails.
std::optional<ipc::Bytes> forgiving_base64(std::string_view in) {
  std::string s;
  for (char c : in)
    if (!is_ascii_ws(c)) s.push_back(c);
  // Padding counts only when it fills the text to a multiple of four, and at most two signs go. An
  // '=' left anywhere else fails in the loop below.
  if (s.size() % 4 == 0 && !s.empty()) {
    if (s.back() == '=') s.pop_back();
    if (!s.empty() && s.back() == '=') s.pop_back();
  }
  // One digit left over holds 6 bits, too few for a byte.
  if (s.size() % 4 == 1) return std::nullopt;
  ipc::Bytes out;
  out.reserve(s.size() * 3 / 4);
  unsigned buffer = 0;
  int bits = 0;
  for (char c : s) {
    int v = b64_value(c);
    if (v < 0) return std::nullopt;
    // Older bits shift out at the top of the unsigned buffer; just the lowest `bits` are still to
    // be written. "QQ" gives 12 bits: one byte, 0x41, and 4 bits that are dropped.
    buffer = (buffer << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xFF));
    }
  }
  return out;
}

}  // namespace

std::optional<DataUrlContent> decode_data_url(const authority::Url& url) {
  std::string text = url.serialize_without_fragment();
  if (text.rfind("data:", 0) != 0) return std::nullopt;
  std::string_view rest(text);
  rest.remove_prefix(5);
  auto comma = rest.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  std::string mime = trim(rest.substr(0, comma));
  // Decoding here lets base64 text carry its padding as %3D.
  std::string body = authority::percent_decode(rest.substr(comma + 1));

  bool base64 = false;
  // Only the last parameter can mark base64: in "text/plain;base64;charset=x" the word has no
  // effect.
  auto semi = mime.rfind(';');
  if (semi != std::string::npos) {
    std::string tail = authority::ascii_lower(trim(std::string_view(mime).substr(semi + 1)));
    if (tail == "base64") {
      base64 = true;
      mime = trim(std::string_view(mime).substr(0, semi));
    }
  }
  DataUrlContent out;
  if (base64) {
    auto decoded = forgiving_base64(body);
    if (!decoded) return std::nullopt;
    out.body = std::move(*decoded);
  } else {
    out.body.assign(body.begin(), body.end());
  }
  // This follows the removal of ";base64", so "data:;base64,QQ==" gets the full default, while
  // ";charset=utf-8" becomes "text/plain;charset=utf-8".
  if (mime.empty()) mime = "text/plain;charset=US-ASCII";
  else if (mime[0] == ';') mime = "text/plain" + mime;
  out.mime_type = mime;
  return out;
}

}  // namespace dw::services
