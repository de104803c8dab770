// Chooses the seeds of the key index (src/core/assets/key_index.h) so that
// every key has a slot of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dw::embed {

struct IndexTables {
  std::uint64_t seed = 0;
  std::vector<std::uint32_t> buckets;  // displacement per first-level bucket
  std::vector<std::uint32_t> slots;    // file index + 1, 0 when empty; power-of-two size
};

// Deterministic for the same keys. Keys must be distinct.
IndexTables build_key_index(const std::vector<std::string>& keys);

}  // namespace dw::embed
