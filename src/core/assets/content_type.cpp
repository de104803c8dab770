/*
 * Picks a MIME type in two steps. The leading bytes are compared with fixed signatures, and only
 * when none fits does the extension of the name decide, so PNG bytes requested as "logo.txt" still
 * give "image/png". Script, style sheet and JSON types have no signature here and depend on the
 * name. Each returned view points at a string literal, so it stays valid without an owner.
 */
#include "core/assets/content_type.h"

#include <array>
#include <utility>

namespace dw::assets {

namespace {

using Bytes = std::span<const std::uint8_t>;

bool starts_with(Bytes b, std::string_view sig, std::size_t at = 0) {
  // The length test comes first so that b[at + i] stays in range: "WEBP" at 8 needs at least 12
  // bytes.
  if (b.size() < at + sig.size()) return false;
  // The cast matters for signature bytes such as 0x89, which would be negative where char is
  // signed and would then not equal the unsigned input byte.
  for (std::size_t i = 0; i < sig.size(); ++i)
    if (b[at + i] != static_cast<std::uint8_t>(sig[i])) return false;
  return true;
}

char upper(std::uint8_t c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); }

// The HTML patterns of the MIME sniffing standard: after optional whitespace,
// one of these tags (any case) followed by a space or ">".
bool looks_like_html(Bytes b) {
  static constexpr std::array<std::string_view, 17> kTags = {
      "<!DOCTYPE HTML", "<HTML", "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE",
      "<A", "<STYLE", "<TITLE", "<B", "<BODY", "<BR", "<P", "<!--"};
  std::size_t i = 0;
  if (starts_with(b, "\xEF\xBB\xBF")) i = 3;
  while (i < b.size() && (b[i] == 0x09 || b[i] == 0x0A || b[i] == 0x0C || b[i] == 0x0D || b[i] == 0x20)) ++i;
  for (std::string_view tag : kTags) {
    // The extra 1 is the byte that must follow the tag. It also keeps the read of `next` in range,
    // which happens even when the tag did not match.
    if (b.size() < i + tag.size() + 1) continue;
    bool match = true;
    for (std::size_t k = 0; k < tag.size() && match; ++k) match = upper(b[i + k]) == tag[k];
    const std::uint8_t next = b[i + tag.size()];
    // Checking the following byte separates tags that share a beginning: for "<br>" the tag "<B"
    // fits but is followed by "r", so the loop goes on until "<BR" followed by ">".
    if (match && (next == 0x20 || next == 0x3E)) return true;
  }
  return false;
}

std::string_view from_signature(Bytes b) {
  if (starts_with(b, "\x89PNG\r\n\x1A\n")) return "image/png";
  if (starts_with(b, "\xFF\xD8\xFF")) return "image/jpeg";
  if (starts_with(b, "GIF87a") || starts_with(b, "GIF89a")) return "image/gif";
  // Bytes 4 to 7 of a RIFF file hold its size, which varies, so they are skipped and the format
  // name is read at 8.
  if (starts_with(b, "RIFF") && starts_with(b, "WEBP", 8)) return "image/webp";
  if (starts_with(b, "wOF2")) return "font/woff2";
  if (starts_with(b, "wOFF")) return "font/woff";
  // The length is given because the literal begins with a NUL. Without it the view would be empty,
  // and an empty signature matches every input.
  if (starts_with(b, std::string_view("\0asm", 4))) return "application/wasm";
  if (starts_with(b, "%PDF-")) return "application/pdf";
  if (looks_like_html(b)) return "text/html";
  return {};
}

std::string_view from_extension(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kTypes = {{
      {"js", "text/javascript"}, {"mjs", "text/javascript"}, {"css", "text/css"},
      {"html", "text/html"}, {"htm", "text/html"}, {"json", "application/json"},
      {"txt", "text/plain"}, {"png", "image/png"}, {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"}, {"gif", "image/gif"}, {"webp", "image/webp"},
      {"svg", "image/svg+xml"}, {"ico", "image/vnd.microsoft.icon"}, {"woff", "font/woff"},
      {"woff2", "font/woff2"}, {"ttf", "font/ttf"}, {"otf", "font/otf"},
      {"wasm", "application/wasm"}, {"pdf", "application/pdf"},
  }};
  const std::size_t dot = name.rfind('.');
  // Without a dot the whole name is taken as the extension, so a file named "css" gives
  // "text/css". With several dots the last one counts: "app.min.js" gives "js".
  const std::string_view ext = dot == std::string_view::npos ? name : name.substr(dot + 1);
  for (auto& [e, type] : kTypes)
    if (e == ext) return type;
  return "text/html";
}

}  // namespace

std::string_view content_type_for(Bytes bytes, std::string_view name) {
  const std::string_view sniffed = from_signature(bytes);
  return sniffed.empty() ? from_extension(name) : sniffed;
}

}  // namespace dw::assets
