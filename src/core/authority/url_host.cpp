/*
 * Turns the host text of a special URL into one normalised spelling, or into an error text.
 * parse_host looks at the first character: bracketed text is read into eight 16-bit pieces and
 * written back in shortest form, and all other text is percent-decoded, checked and lower-cased
 * before it is classified. A name whose last label is numeric must then parse as IPv4, and what
 * remains is a domain. The helpers share no state and report failure through an empty optional or
 * a HostParse with `ok` false.
 */
#include "core/authority/url_host.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/authority/url_encoding.h"

namespace dw::authority {

namespace {

HostParse fail(std::string why) {
  HostParse r;
  r.error = std::move(why);
  return r;
}

HostParse done(std::string host, HostKind kind) {
  HostParse r;
  r.ok = true;
  r.host = std::move(host);
  r.kind = kind;
  return r;
}

// --- IPv6 -------------------------------------------------------------------

std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view in) {
  // Must start all zero: pieces that "::" skips are never written, and the final swaps move these
  // zeros into the gap.
  std::array<std::uint16_t, 8> address{};
  std::size_t piece = 0;
  // Index of the first piece after "::", which also records that one was seen, as a second is
  // refused.
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  // Reads -1 past the end, so the look-aheads below need no bounds checks.
  auto at = [&](std::size_t i) -> int { return i < in.size() ? static_cast<unsigned char>(in[i]) : -1; };
  auto hexv = [](int c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };

  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    // "::" takes up one zero piece here and grows at the end, so in "::1" the 1 is first stored at
    // index 1.
    compress = ++piece;
  }
  while (at(p) != -1) {
    if (piece == 8) return std::nullopt;
    if (at(p) == ':') {
      if (compress) return std::nullopt;
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && hexv(at(p)) >= 0) {
      value = value * 16 + static_cast<unsigned>(hexv(at(p)));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      if (length == 0) return std::nullopt;
      // The digits were read as hex but belong to a dotted IPv4 tail, so step back and read them
      // again as decimal.
      p -= length;
      // The tail fills two pieces, so it can start at index 6 at the latest.
      if (piece > 6) return std::nullopt;
      int numbers_seen = 0;
      while (at(p) != -1) {
        std::optional<unsigned> v4;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) ++p;
          else return std::nullopt;
        }
        if (!(at(p) >= '0' && at(p) <= '9')) return std::nullopt;
        while (at(p) >= '0' && at(p) <= '9') {
          unsigned digit = static_cast<unsigned>(at(p) - '0');
          if (!v4) v4 = digit;
          else if (*v4 == 0) return std::nullopt;
          else v4 = *v4 * 10 + digit;
          if (*v4 > 255) return std::nullopt;
          ++p;
        }
        // Two numbers share a piece: "1.2" gives 1 * 0x100 + 2 = 0x0102.
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *v4);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    } else if (at(p) == ':') {
      ++p;
      // A single ":" must be followed by something, so "1:" fails while "1::" passes through the
      // branch above.
      if (at(p) == -1) return std::nullopt;
    } else if (at(p) != -1) {
      return std::nullopt;
    }
    address[piece] = static_cast<std::uint16_t>(value);
    ++piece;
  }
  if (compress) {
    // Moves the pieces read after "::" to the end, last one first. For "1::2", the 2 sits at index
    // 2 with `compress` 2, so one swap exchanges it with the zero at index 7.
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& a) {
  // The first longest run of two or more zero pieces becomes "::".
  std::optional<std::size_t> compress;
  // Starting at 1 with a strict comparison leaves a lone zero as "0" and lets the earlier of two
  // equal runs win.
  std::size_t best = 1;
  for (std::size_t i = 0; i < 8;) {
    if (a[i] != 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < 8 && a[j] == 0) ++j;
    if (j - i > best) {
      best = j - i;
      compress = i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  bool ignore0 = false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (ignore0 && a[i] == 0) continue;
    ignore0 = false;
    if (compress && *compress == i) {
      // The piece before the run has already written its own ":", so one more completes "::"; at
      // index 0 there is none yet.
      out += (i == 0) ? "::" : ":";
      ignore0 = true;
      continue;
    }
    std::string piece;
    unsigned v = a[i];
    // Runs at least once so that a zero piece prints "0"; leading zeros never appear.
    do {
      piece.insert(piece.begin(), kHex[v & 0xF]);
      v >>= 4;
    } while (v != 0);
    out += piece;
    if (i != 7) out += ':';
  }
  out += ']';
  return out;
}

// --- IPv4 -------------------------------------------------------------------

std::vector<std::string_view> split_dots(std::string_view s) {
  // The parts are views into `s`, and there is always at least one: "a..b" gives "a", "" and "b",
  // and "" gives one empty part.
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    auto dot = s.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, dot - start));
    start = dot + 1;
  }
}

// The standard's IPv4 number: decimal, "0x" hex or leading-zero octal.
// Values beyond 2^32 saturate, which every caller treats as too large.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  unsigned radix = 10;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    radix = 16;
    // A bare "0x" leaves no digits and so counts as 0.
    s.remove_prefix(2);
  } else if (s.size() >= 2 && s[0] == '0') {
    // A single "0" stays decimal; "010" is 8, and "08" fails because 8 is no octal digit.
    radix = 8;
    s.remove_prefix(1);
  }
  std::uint64_t v = 0;
  for (char c : s) {
    unsigned d;
    if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
    else return std::nullopt;
    if (d >= radix) return std::nullopt;
    v = v * radix + d;
    // Capping in each round also keeps `v` from overflowing, since the next step starts from at
    // most 2^32.
    if (v > 0xFFFFFFFFull) v = 0x100000000ull;  // saturate
  }
  return v;
}

// Decides whether a name has to be an IPv4 address; one trailing dot is ignored.
bool ends_in_number(std::string_view domain) {
  auto parts = split_dots(domain);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  if (!last.empty()) {
    bool digits = true;
    for (char c : last) digits = digits && is_ascii_digit(c);
    if (digits) return true;
  }
  return parse_ipv4_number(last).has_value();
}

HostParse parse_ipv4(std::string_view domain) {
  auto parts = split_dots(domain);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return fail("invalid IPv4 address");
  std::vector<std::uint64_t> numbers;
  for (auto part : parts) {
    auto n = parse_ipv4_number(part);
    if (!n) return fail("invalid IPv4 address");
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return fail("invalid IPv4 address");
  // The last number covers all the bytes that the earlier ones leave over. In "127.1" it may use
  // three bytes (limit 256^3), and the sum 127 * 2^24 + 1 is written as 127.0.0.1.
  std::uint64_t limit = 1;
  for (std::size_t i = 0; i < 5 - numbers.size(); ++i) limit *= 256;
  if (numbers.back() >= limit) return fail("invalid IPv4 address");
  std::uint64_t ipv4 = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    std::uint64_t weight = 1;
    for (std::size_t k = 0; k < 3 - i; ++k) weight *= 256;
    ipv4 += numbers[i] * weight;
  }
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    if (!out.empty()) out += '.';
    out += std::to_string((ipv4 >> shift) & 0xFF);
  }
  return done(std::move(out), HostKind::Ipv4);
}

// Applied to decoded text, so an encoded delimiter is caught as well: "a%2Fb" becomes "a/b" and is
// refused. "%" is in the list, so "%25" cannot leave a second layer of encoding behind.
bool is_forbidden_domain_byte(unsigned char b) {
  if (b <= 0x20 || b == 0x7F) return true;
  switch (b) {
    case '#': case '%': case '/': case ':': case '<': case '>': case '?':
    case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

}  // namespace

HostParse parse_host(std::string_view text) {
  if (text.empty()) return fail("empty host");
  // Tested before decoding, so "%5B" cannot open an IPv6 address.
  if (text.front() == '[') {
    if (text.size() < 2 || text.back() != ']') return fail("invalid IPv6 address");
    auto address = parse_ipv6(text.substr(1, text.size() - 2));
    if (!address) return fail("invalid IPv6 address");
    return done(serialize_ipv6(*address), HostKind::Ipv6);
  }
  std::string domain = percent_decode(text);
  if (!is_valid_utf8(domain)) return fail("invalid domain character");
  for (char c : domain)
    if (static_cast<unsigned char>(c) >= 0x80)
      return fail("non-ASCII host names are not supported (no IDNA processing)");
  // Must come before the "xn--" test, which compares lower case only.
  domain = ascii_lower(domain);
  for (char c : domain)
    if (is_forbidden_domain_byte(static_cast<unsigned char>(c))) return fail("invalid domain character");
  if (domain.empty()) return fail("empty host");
  for (auto label : split_dots(domain))
    if (label.substr(0, 4) == "xn--")
      return fail("internationalised host names (\"xn--\") are not supported (no IDNA processing)");
  if (ends_in_number(domain)) return parse_ipv4(domain);
  return done(std::move(domain), HostKind::Domain);
}

}  // namespace dw::authority
