/*
 * Two string conversions that are used one after the other: a URL is reduced to a readable name,
 * and a name is normalised to a table key. Neither looks at the table, so a result may name a file
 * that does not exist.
 */
#include "core/assets/request_name.h"

#include "core/assets/utf8_lossy.h"

namespace dw::assets {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%" with two hexadecimal digits becomes that byte; any other "%" stays.
std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Both digits must lie inside the string, so a "%4" at the end is copied as it is.
    if (s[i] == '%' && i + 2 < s.size()) {
      const int hi = hex_value(s[i + 1]);
      const int lo = hex_value(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        // "%2F" gives 2 * 16 + 15 = 47, which is "/". Output is not scanned again, so "%2541"
        // becomes "%41" and stops there.
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

}  // namespace

std::string request_name(std::string_view url, std::string_view app_origin) {
  url = url.substr(0, url.find_first_of("?#"));
  std::string_view path;
  if (url.starts_with(app_origin)) path = url.substr(app_origin.size());
  // The trailing slash goes before decoding, so one written as "%2F" is kept.
  if (path.ends_with('/')) path.remove_suffix(1);
  // UTF-8 is checked only after decoding, because a multi-byte character arrives as several
  // escapes of one byte each.
  std::string name = utf8_lossy(percent_decode(path));
  if (name.empty()) return "index.html";
  if (name.front() == '/') name.erase(0, 1);
  return name;
}

std::string name_to_key(std::string_view name) {
  std::string key;
  key.reserve(name.size() + 1);
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    // For example "a//./b\c" gives "/a/b/c".
    if (!part.empty() && part != ".") {
      key.push_back('/');
      key.append(part);
    }
    start = end + 1;
  }
  if (key.empty()) key.push_back('/');
  return key;
}

}  // namespace dw::assets
