/*
 * Parses semantic versions and ranks them by precedence. parse_version() cuts the text from the
 * right, build metadata first and then the pre-release, and leaves three numbers; one bad piece
 * rejects the whole text. The comparison relies on the parser's rule against leading zeros, so a
 * Version filled in by hand must keep it too.
 */
#include "core/services/updater/version.h"

#include <algorithm>
#include <limits>

namespace dw::updater {
namespace {

bool is_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_ident(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

std::optional<std::uint64_t> parse_number(std::string_view s) {
  if (!is_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    // Checks that v * 10 + d fits before computing it: 18446744073709551615 is accepted, and the
    // same number ending in 6 is refused.
    if (v > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

// Keeps empty parts, so "1..2" gives "1", "" and "2" and an empty text gives one empty part; the
// callers' checks then reject them.
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = s.find('.', start);
    parts.push_back(s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

// Numbers rank below words and are compared as strings, so their length has no limit: "9" comes
// before "10" by size, and "10" before "beta".
std::strong_ordering compare_ident(const std::string& a, const std::string& b) {
  bool an = is_digits(a), bn = is_digits(b);
  if (an && bn) {
    // Numeric identifiers have no leading zeros, so length orders them first.
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
  }
  if (an != bn) return an ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

std::strong_ordering Version::operator<=>(const Version& o) const {
  if (auto c = major <=> o.major; c != 0) return c;
  if (auto c = minor <=> o.minor; c != 0) return c;
  if (auto c = patch <=> o.patch; c != 0) return c;
  if (pre.empty() || o.pre.empty()) {
    if (pre.empty() && o.pre.empty()) return std::strong_ordering::equal;
    return pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  std::size_t n = std::min(pre.size(), o.pre.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (auto c = compare_ident(pre[i], o.pre[i]); c != 0) return c;
  }
  // With all shared identifiers equal, the longer list ranks higher: 1.0.0-beta is below
  // 1.0.0-beta.1.
  return pre.size() <=> o.pre.size();
}

std::string Version::to_string() const {
  std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  for (std::size_t i = 0; i < pre.size(); ++i) s += (i == 0 ? "-" : ".") + pre[i];
  return s;
}

std::optional<Version> parse_version(std::string_view text) {
  std::string_view rest = text;
  // The build part goes first because it may contain hyphens: in "1.2.3+a-b" the dash must not
  // start a pre-release.
  if (auto plus = rest.find('+'); plus != std::string_view::npos) {
    for (auto id : split_dots(rest.substr(plus + 1))) {
      if (!is_ident(id)) return std::nullopt;
    }
    rest = rest.substr(0, plus);
  }
  std::string_view pre_text;
  bool has_pre = false;
  if (auto dash = rest.find('-'); dash != std::string_view::npos) {
    pre_text = rest.substr(dash + 1);
    rest = rest.substr(0, dash);
    has_pre = true;
  }
  auto core = split_dots(rest);
  if (core.size() != 3) return std::nullopt;
  Version v;
  auto ma = parse_number(core[0]), mi = parse_number(core[1]), pa = parse_number(core[2]);
  if (!ma || !mi || !pa) return std::nullopt;
  v.major = *ma;
  v.minor = *mi;
  v.patch = *pa;
  // Tests the flag rather than pre_text, so "1.2.3-" is rejected for its empty identifier instead
  // of passing as a release.
  if (has_pre) {
    for (auto id : split_dots(pre_text)) {
      if (!is_ident(id)) return std::nullopt;
      if (is_digits(id) && id.size() > 1 && id[0] == '0') return std::nullopt;
      v.pre.emplace_back(id);
    }
  }
  return v;
}

}  // namespace dw::updater
