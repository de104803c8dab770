// The perfect hash that maps a file key to its slot in the embedded table.
// The generator (tools/embed-assets) picks the seeds at build time so that
// every key of the page lands in a slot of its own; a look-up then costs one
// hash of the key, two multiplications and one key comparison.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace dw::assets {

// One pass over the key: FNV-1a with a seed, then an avalanche step.
constexpr std::uint64_t key_hash(std::uint64_t seed, std::string_view key) {
  std::uint64_t h = 0xcbf29ce484222325ull ^ (seed * 0x9e3779b97f4a7c15ull);
  for (unsigned char c : key) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return h;
}

// Second level: places a key inside the slot array with its bucket's displacement.
constexpr std::uint64_t key_slot_mix(std::uint64_t hash, std::uint32_t displacement) {
  std::uint64_t h = hash ^ (std::uint64_t{displacement} * 0xc4ceb9fe1a85ec53ull);
  h ^= h >> 29;
  h *= 0xbf58476d1ce4e5b9ull;
  h ^= h >> 32;
  return h;
}

// Built by the generator. `slots.size()` is a power of two; a slot holds the
// file's index plus one, or 0 when empty. `buckets` holds one displacement per
// first-level bucket.
struct KeyIndex {
  std::uint64_t seed = 0;
  std::span<const std::uint32_t> buckets;
  std::span<const std::uint32_t> slots;

  constexpr bool empty() const { return slots.empty() || buckets.empty(); }

  // The candidate file index for `key` (compare the key before trusting it),
  // or SIZE_MAX when the slot is empty.
  constexpr std::size_t candidate(std::string_view key) const {
    const std::uint64_t h = key_hash(seed, key);
    const std::uint32_t d = buckets[(h >> 32) % buckets.size()];
    const std::uint32_t v = slots[key_slot_mix(h, d) & (slots.size() - 1)];
    return v == 0 ? SIZE_MAX : std::size_t{v - 1};
  }
};

}  // namespace dw::assets
