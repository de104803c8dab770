// The page's build output compiled into the executable, and the function that
// answers the web view's requests for the app's own origin from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/assets/key_index.h"

namespace dw::assets {

struct CspDigest {
  enum class Kind { Script, Style };
  Kind kind;
  std::string_view value;  // 'sha256-<base64>'
};

struct StoredFile {
  std::string_view key;        // "/index.html", "/assets/index-abc.js"
  const std::uint8_t* data;    // one Brotli stream
  std::size_t size;
  std::size_t original_size = 0;  // bytes once decompressed; 0 when not known
};

struct DocumentDigests {
  std::string_view key;
  std::span<const CspDigest> digests;
};

class EmbeddedAssetTable {
 public:
  constexpr EmbeddedAssetTable() = default;
  // Without an index a look-up scans the files (small hand-made tables).
  constexpr EmbeddedAssetTable(std::span<const StoredFile> files, std::span<const CspDigest> common,
                               std::span<const DocumentDigests> documents)
      : files_(files), common_(common), documents_(documents) {}
  // With the perfect-hash index built by the generator for exactly these files.
  constexpr EmbeddedAssetTable(std::span<const StoredFile> files, std::span<const CspDigest> common,
                               std::span<const DocumentDigests> documents, KeyIndex index)
      : files_(files), common_(common), documents_(documents), index_(index) {}

  // The stored entry under `key` (compared byte for byte), or nullptr.
  const StoredFile* find(std::string_view key) const;
  // The file's bytes, decompressed; nothing when absent or undecodable.
  std::optional<std::vector<std::uint8_t>> get(std::string_view key) const;
  // Every stored file, in table order.
  std::span<const StoredFile> files() const { return files_; }
  // Common digests followed by the document's own.
  std::vector<CspDigest> digests_for(std::string_view document_key) const;

 private:
  std::span<const StoredFile> files_;
  std::span<const CspDigest> common_;
  std::span<const DocumentDigests> documents_;
  KeyIndex index_;
};

// Decompresses one complete Brotli stream; nothing when it does not decode.
// `expected_size` (0: unknown) only sizes the first allocation of the result.
std::optional<std::vector<std::uint8_t>> decompress_stream(const std::uint8_t* data, std::size_t size,
                                                           std::size_t expected_size = 0);

// Defined by the generated table compiled into the executable.
const EmbeddedAssetTable& embedded_assets();

struct AssetResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // in order sent
  std::vector<std::uint8_t> body;
  std::string header(std::string_view name) const {
    for (auto& [k, v] : headers) if (k == name) return v;
    return {};
  }
};

// Answers one request URL of the web view. `app_origin` is "<scheme>://<host>"
// of the app's own origin; `policy` is the stored content security policy.
AssetResponse serve_asset(const EmbeddedAssetTable& table, std::string_view url,
                          std::string_view policy, std::string_view app_origin);

}  // namespace dw::assets
