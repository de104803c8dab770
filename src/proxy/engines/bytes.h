// Eight bytes at a time: the scans over answers (JSON strings, UTF-8 checks,
// comment text) skip runs of plain bytes a word at a time and look at single
// bytes only where something may need them.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstddef>
#include <cstring>

namespace dw::proxy::bytes {

inline constexpr std::uint64_t ones = 0x0101010101010101ULL;
inline constexpr std::uint64_t highs = 0x8080808080808080ULL;

inline std::uint64_t load(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Non-zero when one of the eight bytes is zero (exact, whatever the others).
constexpr std::uint64_t any_zero(std::uint64_t v) { return (v - ones) & ~v & highs; }
// Non-zero when one of the bytes is `c`.
constexpr std::uint64_t any_byte(std::uint64_t v, unsigned char c) { return any_zero(v ^ (ones * c)); }
// Non-zero when one of the bytes is a control character (below 0x20).
constexpr std::uint64_t any_control(std::uint64_t v) { return any_zero(v & (ones * 0xE0)); }
// Non-zero when one of the bytes is past ASCII.
constexpr std::uint64_t any_high(std::uint64_t v) { return v & highs; }

// Bytes inside a JSON string: 1 for those that end a plain run ('"', '\\',
// control characters), 2 for those past ASCII (a UTF-8 sequence to judge).
inline constexpr std::array<std::uint8_t, 256> json_string_stops = [] {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = 1;
  t['"'] = 1;
  t['\\'] = 1;
  for (int c = 0x80; c < 0x100; ++c) t[c] = 2;
  return t;
}();

// How many bytes come before the first flagged one of a non-zero mask of
// the ones above (the lowest flag is exact; those above it may not be).
// Where words are not little-endian, 0: the caller looks byte by byte.
inline std::size_t before_first(std::uint64_t mask) {
  if constexpr (std::endian::native == std::endian::little) return static_cast<std::size_t>(std::countr_zero(mask)) / 8;
  return 0;
}

}  // namespace dw::proxy::bytes
