/*
 * Checks and repairs UTF-8 and converts CP932 into it. utf8_sequence is the one rule for what is
 * well formed: valid_utf8 fails at the first 0 it returns, and repair_utf8 puts U+FFFD there.
 * cp932_to_utf8 relies on iconv and falls back on repair_utf8 when no converter can be opened.
 */
#include "proxy/engines/text_encoding.h"

#include <cerrno>
#include <iconv.h>

#include "proxy/engines/bytes.h"

namespace dw::proxy {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

}  // namespace

// i must be below s.size(). Lead bytes C0, C1 and F5 upward, stray continuation bytes and cut
// sequences all give 0.
std::size_t utf8_sequence(std::string_view s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) return 1;
  const std::size_t left = s.size() - i;
  const auto cont = [&](std::size_t k) { return (b(i + k) & 0xC0) == 0x80; };
  if (c >= 0xC2 && c <= 0xDF) return left >= 2 && cont(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (left < 3 || !cont(1) || !cont(2)) return 0;
    const unsigned char c1 = b(i + 1);
    if (c == 0xE0 && c1 < 0xA0) return 0;   // overlong
    if (c == 0xED && c1 >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (left < 4 || !cont(1) || !cont(2) || !cont(3)) return 0;
    const unsigned char c1 = b(i + 1);
    if (c == 0xF0 && c1 < 0x90) return 0;
    if (c == 0xF4 && c1 >= 0x90) return 0;
    return 4;
  }
  return 0;
}

bool valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    if (i + 8 <= s.size() && !bytes::any_high(bytes::load(s.data() + i))) {
      i += 8;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) { ++i; continue; }
    const std::size_t n = utf8_sequence(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string repair_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 16);
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = utf8_sequence(s, i);
    if (n == 0) {
      out += replacement;
      // Moves on by a single byte, so a cut "E3 81" at the end yields two U+FFFD.
      ++i;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string cp932_to_utf8(std::string_view s) {
  std::string out;
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) return repair_utf8(s);
  out.reserve(s.size() * 3 / 2 + 16);
  char buf[16384];
  char* in = const_cast<char*>(s.data());
  std::size_t in_left = s.size();
  while (in_left > 0) {
    char* o = buf;
    std::size_t o_left = sizeof buf;
    const std::size_t r = iconv(cd, &in, &in_left, &o, &o_left);
    out.append(buf, static_cast<std::size_t>(o - buf));
    if (r != static_cast<std::size_t>(-1)) continue;
    // The buffer is full but iconv has advanced `in`, so the next round goes on from there.
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL (a cut sequence at the end): one byte is unreadable.
    out += replacement;
    ++in;
    --in_left;
    // Puts the converter back in its initial state before it reads on after the skipped byte.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return out;
}

}  // namespace dw::proxy
