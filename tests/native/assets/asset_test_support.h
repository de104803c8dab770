// Helpers shared by the asset tests: hand-made tables, the page build that the
// real table was generated from, and an independent SHA-256 hash source.
#pragma once

#include <brotli/encode.h>
#include <sodium.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dw_config.gen.h"
#include "core/assets/asset_table.h"

namespace dw::assets::testing {

inline std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }
inline std::string text_of(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

inline std::vector<std::uint8_t> brotli(std::string_view s) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(s.size()) + 64);
  std::size_t size = out.size();
  BrotliEncoderCompress(11, 22, BROTLI_MODE_GENERIC, s.size(), reinterpret_cast<const std::uint8_t*>(s.data()),
                        &size, out.data());
  out.resize(size);
  return out;
}

inline std::string sha256_source(std::string_view s) {
  unsigned char hash[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(s.data()), s.size());
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, hash, sizeof hash, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(b64) + "'";
}

// A small table without an index; the stored bytes are kept alive here.
class FakeTable {
 public:
  void add(std::string key, std::vector<std::uint8_t> stored) {
    keys_.push_back(std::move(key));
    data_.push_back(std::move(stored));
  }
  void add_file(std::string key, std::string_view content) { add(std::move(key), brotli(content)); }
  void add_script_digest(std::string value) { digests_.push_back(std::move(value)); }

  EmbeddedAssetTable table() {
    files_.clear();
    for (std::size_t i = 0; i < keys_.size(); ++i) files_.push_back({keys_[i], data_[i].data(), data_[i].size()});
    common_.clear();
    for (const std::string& d : digests_) common_.push_back({CspDigest::Kind::Script, d});
    return EmbeddedAssetTable(files_, common_, {});
  }

 private:
  std::deque<std::string> keys_;
  std::deque<std::vector<std::uint8_t>> data_;
  std::deque<std::string> digests_;
  std::vector<StoredFile> files_;
  std::vector<CspDigest> common_;
};

inline constexpr std::string_view kOrigin = dw::config::kAppOrigin;

inline std::string url(std::string_view path) { return std::string(kOrigin) + std::string(path); }

// The page build that the real table of this build was generated from.
inline std::filesystem::path page_dist_dir() {
  const std::string profile(dw::config::kProfile);
  return std::filesystem::path(DW_SOURCE_DIR) / "ui" / (profile == "product" ? "dist" : "dist-" + profile);
}

inline std::optional<std::string> read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The real table's keys ending in `suffix`, in table order.
inline std::vector<std::string> real_keys_ending(std::string_view suffix) {
  std::vector<std::string> out;
  for (const StoredFile& f : embedded_assets().files())
    if (f.key.ends_with(suffix)) out.emplace_back(f.key);
  return out;
}

}  // namespace dw::assets::testing
