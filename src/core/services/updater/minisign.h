// Minisign signatures (Ed25519, optionally over the BLAKE2b-512 digest of the
// file), checked with libsodium against the updater's configured public key.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dw::updater {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct Signature {
  bool prehashed = false;  // "ED": the signature covers BLAKE2b-512 of the file
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};
};

class VerifyError : public std::runtime_error {
 public:
  enum class Kind { MalformedKey, MalformedSignature, KeyIdMismatch, BadSignature, BadGlobalSignature };
  VerifyError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// Standard Base64 (with padding); nothing when the text is not that.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text);
std::string encode_base64(std::span<const std::uint8_t> bytes);

// The key id as minisign prints it: 16 upper-case hex digits.
std::string key_id_hex(const KeyId& id);

// Parses the public-key text: an optional "untrusted comment:" line, then the
// Base64 line of "Ed" + key id + Ed25519 key. Throws VerifyError(MalformedKey).
PublicKey parse_public_key(std::string_view text);
// The same from the Base64 of that text, as the build configuration holds it.
PublicKey parse_public_key_base64(std::string_view base64_text);

// Parses the four lines of a .minisig file. Throws VerifyError(MalformedSignature).
Signature parse_signature(std::string_view text);

// A field of a trusted comment written as tab-separated "<key>:<value>" pairs
// (minisign's own form: "timestamp:<t>\tfile:<name>"); nothing when absent.
std::optional<std::string> trusted_comment_field(std::string_view comment, std::string_view key);

// Checks the key id, the signature over the data and the global signature over
// the signature and its trusted comment. Throws VerifyError on any mismatch.
void verify(const PublicKey& key, const Signature& sig, std::span<const std::uint8_t> data);

}  // namespace dw::updater
