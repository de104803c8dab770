/*
 * Computes a SHA-256 source expression for each script and lists the results in a stable order.
 * script_digests selects files by key, hashes them through sha256_source and sorts with a
 * comparison that folds ASCII letters only.
 */
#include "script_digest.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

namespace dw::embed {

namespace {

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool less_ignoring_case(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Unsigned values make bytes above 127 sort after ASCII, whether or not char is signed.
    const auto x = static_cast<unsigned char>(fold(a[i]));
    const auto y = static_cast<unsigned char>(fold(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  // Exact bytes settle keys that differ only in case, so /App.js comes before /app.js.
  return a < b;
}

}  // namespace

std::string sha256_source(std::span<const std::uint8_t> bytes) {
  // Repeated calls are harmless, as libsodium returns 1 when already initialised.
  if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
  unsigned char hash[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(hash, bytes.data(), bytes.size());
  // The 32 hash bytes take 44 characters plus the terminating zero.
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, hash, sizeof hash, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(b64) + "'";
}

std::vector<ScriptDigest> script_digests(const std::vector<PageFile>& files) {
  std::vector<ScriptDigest> out;
  // The digest covers the uncompressed bytes, since a browser checks a script after decoding it.
  for (const PageFile& f : files)
    if (f.key.ends_with(".js")) out.push_back({f.key, sha256_source(f.bytes)});
  std::sort(out.begin(), out.end(),
            [](const ScriptDigest& a, const ScriptDigest& b) { return less_ignoring_case(a.key, b.key); });
  return out;
}

}  // namespace dw::embed
