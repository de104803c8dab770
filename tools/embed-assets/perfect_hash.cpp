/*
 * Builds a two-level hash table in which no two keys share a slot. The upper half of a key's hash
 * picks a bucket, and that bucket's displacement, mixed with the hash, picks the slot.
 * build_key_index tries seeds upwards from 0 and takes the first for which try_seed places every
 * key, so the result depends only on the keys and their order.
 */
#include "perfect_hash.h"

#include <algorithm>
#include <bit>
#include <numeric>
#include <optional>
#include <stdexcept>

#include "core/assets/key_index.h"

namespace dw::embed {

namespace {

constexpr std::uint32_t kMaxDisplacement = 1u << 20;
constexpr std::uint64_t kMaxSeeds = 1000;

// One attempt with a given seed: hash-and-displace, the fullest buckets first.
std::optional<IndexTables> try_seed(const std::vector<std::string>& keys, std::uint64_t seed) {
  const std::size_t n = keys.size();
  IndexTables t;
  t.seed = seed;
  // Ten keys give 3 buckets and 32 slots. The minimum of 1 keeps the modulo and the mask valid
  // when there are no keys.
  t.buckets.assign(std::max<std::size_t>(1, (n + 3) / 4), 0);
  t.slots.assign(std::bit_ceil(std::max<std::size_t>(1, 2 * n)), 0);

  std::vector<std::uint64_t> hashes(n);
  for (std::size_t i = 0; i < n; ++i) hashes[i] = assets::key_hash(seed, keys[i]);
  std::vector<std::uint64_t> sorted = hashes;
  std::sort(sorted.begin(), sorted.end());
  // Keys with equal hashes would meet in the same slot under every displacement, so the seed is
  // given up at once. Duplicate keys therefore fail with every seed.
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return std::nullopt;

  std::vector<std::vector<std::size_t>> members(t.buckets.size());
  for (std::size_t i = 0; i < n; ++i) members[(hashes[i] >> 32) % t.buckets.size()].push_back(i);
  std::vector<std::size_t> order(members.size());
  std::iota(order.begin(), order.end(), 0);
  // Large buckets are the hardest to fit and go first, while most slots are free.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return members[a].size() > members[b].size(); });

  const std::uint64_t mask = t.slots.size() - 1;
  std::vector<std::uint64_t> placed;
  for (std::size_t b : order) {
    // The order is by falling size, so all remaining buckets are empty too and keep displacement
    // 0.
    if (members[b].empty()) break;
    bool done = false;
    for (std::uint32_t d = 0; d < kMaxDisplacement && !done; ++d) {
      placed.clear();
      done = true;
      for (std::size_t i : members[b]) {
        const std::uint64_t s = assets::key_slot_mix(hashes[i], d) & mask;
        // A slot may be held by an earlier bucket or by a key of this same bucket. The table is
        // written only after the whole bucket fits, so a failed displacement leaves nothing to
        // undo.
        if (t.slots[s] != 0 || std::find(placed.begin(), placed.end(), s) != placed.end()) {
          done = false;
          break;
        }
        placed.push_back(s);
      }
      if (done) {
        t.buckets[b] = d;
        for (std::size_t k = 0; k < placed.size(); ++k)
          t.slots[placed[k]] = static_cast<std::uint32_t>(members[b][k] + 1);
      }
    }
    if (!done) return std::nullopt;
  }
  return t;
}

}  // namespace

IndexTables build_key_index(const std::vector<std::string>& keys) {
  for (std::uint64_t seed = 0; seed < kMaxSeeds; ++seed)
    if (auto t = try_seed(keys, seed)) return *t;
  throw std::runtime_error("no perfect hash found for the page's keys");
}

}  // namespace dw::embed
